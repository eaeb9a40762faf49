#pragma once

#include <QString>

// Whether a translation takes the same arguments as its source text and so can stand in for it: where the
// source is a Format pattern with specifiers (the metadata messages), the same arguments in the same types;
// otherwise the same %1 to %99 and %n markers, which QString::arg and tr fill.
bool SamePlaceholders(const QString &source, const QString &translation);
