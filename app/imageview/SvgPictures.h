#pragma once

#include "BGRABitmap.h"

#include <string>

// SVG drawings as the viewer and the main window show them: the whole drawing scaled to fit a
// bitmap of the given size, its proportions kept, centred both ways on a ground colour.

// The ground of SVG files in the viewer.
inline constexpr TBGRAPixel SvgViewerGround{192, 192, 192, 255};
// The size SVG files are drawn at when no preview box tells another: the preview's designed size.
inline constexpr int SvgViewerWidth = 264;
inline constexpr int SvgViewerHeight = 200;

// Raises the document's errors ("Root node not found", the XML parser's message, file errors) and
// EImageTooLarge for a size no bitmap can hold.
TBGRABitmap RenderSvgFile(const std::string &path, int width, int height, TBGRAPixel ground = SvgViewerGround);
// A button picture from SVG source text.
TBGRABitmap SvgIconToBitmap(const std::string &source, int width, int height, TBGRAPixel ground);
