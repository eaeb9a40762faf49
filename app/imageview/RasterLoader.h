#pragma once

#include "AnimatedPicture.h"
#include "BGRABitmap.h"

#include <QSize>
#include <QString>
#include <memory>
#include <optional>

// Decodes a file the way the raster loader chooses by its extension: GIF and PNG through the animation
// reader, TIFF with the TIFF reader, WMF through the own renderer, the imaging kit's extensions through the kit,
// every other extension by content. Nothing for a file it loads nothing from (".EMF", a WMF that cannot be
// rendered). Raises the reader's error.
std::optional<TRasterPicture> DecodeRasterFile(const QString &path);
// Whether the raster loader loads nothing from the file whatever it holds (".EMF"), so that nothing is decoded.
bool RasterLoaderSkips(const QString &path);

// As DecodeRasterFile, for a preview fitted into `box`: a JPEG read by content is decoded at the smallest of
// libjpeg's reduced sizes that still covers the box; every other file is decoded whole.
std::optional<TRasterPicture> DecodeRasterPreview(const QString &path, QSize box);

// Loads a file through the imaging kit's picture class, which decides the format by content. Raises the
// kit's error for content no kit format accepts or cannot read.
TBGRABitmap LoadImagingImage(const QString &path);
