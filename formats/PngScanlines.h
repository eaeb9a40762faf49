#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <zlib.h>

// One interlace pass: which columns and rows of the picture it carries.
struct PngPass {
    int StartX = 0, StartY = 0, StepX = 1, StepY = 1;

    // Pixels of a dimension of size `size` that the pass visits from `start` in steps of `step`.
    static int CountIn(int size, int start, int step) { return size / step + (start < size % step ? 1 : 0); }
    int Columns(int width) const { return CountIn(width, StartX, StepX); }
    int Rows(int height) const { return CountIn(height, StartY, StepY); }
};

// Pass 0 covers every pixel of a non-interlaced picture; passes 1 to 7 are Adam7's.
const PngPass &PngPassGeometry(int pass);

// Undoes one scanline filter in place. `previous` is the unfiltered row above (zeros for the first);
// `distance` is the byte distance to the corresponding byte of the pixel to the left.
// Filter types above 4 leave the row as read.
void UnfilterScanline(uint8_t filterType, uint8_t *row, const uint8_t *previous, size_t length, size_t distance);

// 65536 corrected 16-bit values for a gamma exponent; empty when the exponent is within 0.01 of 1,
// where correcting would change nothing visible.
std::vector<uint16_t> BuildGammaTable(float exponent);

// Inflates a whole zlib stream in one call into `out`. True only when the stream is sound and gives
// exactly `out.size()` bytes; otherwise the caller takes the streaming road, which keeps what a short
// or damaged stream holds and gives the library's message.
bool InflateWholeStream(std::span<const uint8_t> data, std::span<uint8_t> out);

// Inflates a zlib stream held in memory in as few calls as the output buffers allow.
class PngInflater {
public:
    explicit PngInflater(std::span<const uint8_t> data);
    ~PngInflater();
    PngInflater(const PngInflater &) = delete;
    PngInflater &operator=(const PngInflater &) = delete;

    // Fills `out` as far as the data goes; returns the number of bytes written. Fewer than asked
    // means the stream ended, the data ran out or it was corrupt (see RaiseIfCorrupt).
    size_t Read(uint8_t *out, size_t size);
    // Raises the decompression library's message when the data turned out corrupt.
    void RaiseIfCorrupt() const;

private:
    void FeedInput();

    z_stream stream_{};
    std::span<const uint8_t> input_;
    bool finished_ = false;
    std::string error_;
};
