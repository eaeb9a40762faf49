#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

// Colour constants of the windows are written $BBGGRR: red in the low byte, blue in the high byte.
inline QColor ColorFromBGR(uint32_t blueGreenRed)
{
    return QColor(static_cast<int>(blueGreenRed & 0xFF), static_cast<int>((blueGreenRed >> 8) & 0xFF),
                  static_cast<int>((blueGreenRed >> 16) & 0xFF));
}

inline uint32_t BGRFromColor(const QColor &colour)
{
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

// A colour of the configuration file: $BBGGRR, or a system colour ($80000000 + the system's colour index)
// taken from the palette.
QColor ColorFromStoredValue(int32_t value, const QPalette &palette);
