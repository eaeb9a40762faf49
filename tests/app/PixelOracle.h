#pragma once

#include "BGRABitmap.h"

#include <QByteArray>
#include <QString>

// Pixels of the loaders' pictures and of ImageMagick's reading, as RGBA bytes top row first.
namespace pixeloracle {

inline const QString Convert = QStringLiteral("/usr/bin/convert");

QByteArray BitmapRgba(const TBGRABitmap &bitmap);
QByteArray ImageMagickRgba(const QString &path);

// Fails the running test when sizes differ or any byte differs by more than `tolerance`.
void ExpectSameBytes(const QByteArray &actual, const QByteArray &expected, int tolerance);

} // namespace pixeloracle
