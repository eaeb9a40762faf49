#pragma once

#include "BGRABitmap.h"

#include <string>
#include <vector>

namespace testsupport {

// One drawing of the canvas case table: a picture size and a list of canvas operations, each
// an operation name followed by its arguments. The same table drives our canvas here and a
// browser's canvas in the page that makes the reference pictures (canvas_page.py).
struct CanvasCase {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::vector<std::string>> operations;
};

inline void PrintTo(const CanvasCase &c, std::ostream *os)
{
    *os << c.name;
}

// Reads the table: one case per line, "name width height: operation; operation; ...";
// blank lines and lines starting with '#' are skipped.
std::vector<CanvasCase> LoadCanvasCases(const std::string &path);

// Draws a case with our canvas on a transparent bitmap. Throws std::runtime_error naming the
// operation it does not know.
TBGRABitmap DrawCanvasCase(const CanvasCase &c);

} // namespace testsupport
