#pragma once

#include "BGRABitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// A small Windows metafile renderer: window origin and extent, pens, solid and hatched brushes, lines,
// rectangles, rounded rectangles, ellipses, polylines and polygons, drawn over white. Every other record
// (text, bitmaps, regions, clipping) is passed over.
//
// The page is the placeable header's frame at 96 pixels per inch, otherwise the window set by the file,
// otherwise the bounds of what is drawn. A page wider or higher than 4096 pixels is drawn scaled down to
// fit, so a file can never ask for a huge bitmap.
//
// Nothing for a file that is not a metafile, is cut short or has an empty page.
std::optional<TBGRABitmap> RenderWmf(std::span<const uint8_t> bytes);
std::optional<TBGRABitmap> RenderWmfFile(const std::string &fileName);
