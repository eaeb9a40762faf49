#pragma once

#include "BGRABitmap.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace animtest {

// A picture as an outside program or file shows it, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<TBGRAPixel> pixels;
};

// A PNG file decoded by Qt (a test oracle only).
Picture ReadPngFile(const QString &path);
Picture PictureOf(const TBGRABitmap &bitmap);

// The first difference as text, empty when every channel is within `tolerance`; pixels that
// are fully transparent on either side compare by alpha only.
std::string ComparePictures(const TBGRABitmap &ours, const Picture &theirs, int tolerance = 0);

// The composed frames apngdis extracts from an APNG file, in order.
std::vector<Picture> ApngdisFrames(const QString &path);

// Frame values as apngdis's description files give them.
struct ApngdisDelay {
    int numerator = 0;
    int denominator = 0;
};
std::vector<ApngdisDelay> ApngdisDelays(const QString &path);

// One frame of an APNG made by ApngBytes: its rectangle, pixels (x, y) -> 0xRRGGBBAA,
// delay and dispose and blend operations.
struct ApngFrameSpec {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t (*pixel)(int x, int y) = nullptr;
    uint8_t disposeOp = 0;
    uint8_t blendOp = 0;
    uint16_t delayNum = 1;
    uint16_t delayDen = 10;
};

// An RGBA animated PNG whose default image is the first frame.
std::vector<uint8_t> ApngBytes(uint32_t width, uint32_t height, const std::vector<ApngFrameSpec> &frames,
                               uint32_t loops = 0);

// The Qt log lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    const std::vector<std::string> &Lines() const;
};

} // namespace animtest
