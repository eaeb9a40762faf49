#pragma once

#include "BGRASVG.h"

#include <QString>
#include <QStringList>
#include <string>

// Pictures of one drawing by our reader and by rsvg-convert, for comparing the two.
namespace svgreference {

// The drawing stretched into a transparent picture of the given size.
TBGRABitmap DrawOurs(TBGRASVG &svg, int width, int height);
// The drawing at its own size, rounded up to whole pixels.
TBGRABitmap DrawOurs(TBGRASVG &svg);
// rsvg-convert's picture of the file, made in `folder`; `arguments` come before the file name.
TBGRABitmap DrawWithRsvg(const std::string &svgPath, const QString &folder, const QStringList &arguments = {});
// Writes both pictures and their difference for a look after a failure; returns their names.
std::string KeepPictures(const std::string &name, const TBGRABitmap &ours, const TBGRABitmap &reference);

} // namespace svgreference
