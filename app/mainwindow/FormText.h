#pragma once

#include <QCoreApplication>

// A caption, hint or label of the main window in the interface language.
inline QString FormText(const char *source)
{
    return QCoreApplication::translate("TAppFrm", source);
}
