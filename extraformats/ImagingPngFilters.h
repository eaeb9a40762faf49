#pragma once

#include <cstdint>
#include <cstdlib>

namespace Imaging {

// The PNG standard's Paeth predictor: of left, up and up-left, the one closest to left + up - up-left.
inline uint8_t PaethPredictor(int left, int up, int upLeft)
{
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(pb <= pc ? up : upLeft);
}

} // namespace Imaging
