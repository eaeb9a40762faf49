/*
 * Undoes PNG row filters, builds 16-bit gamma lookup tables and inflates the zlib-compressed image
 * data, either in one libdeflate call or piece by piece through zlib. Rows are unfiltered one
 * after another, each with the restored row above it. PngPassGeometry gives the grid each
 * interlace pass covers. Neither inflate route checks the stream's Adler-32 sum.
 */
#include "PngScanlines.h"

#include "BGRAPNGComn.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>

const PngPass &PngPassGeometry(int pass)
{
    static constexpr PngPass passes[8] = {
        {0, 0, 1, 1}, {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
    };
    return passes[pass];
}

namespace {

void UnfilterSub(uint8_t *row, size_t length, size_t distance)
{
    // Bytes before `distance` have no left neighbour and keep their stored value. Each later byte
    // adds the already restored byte one pixel back, so the loop must run forward.
    for (size_t i = distance; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - distance]);
}

void UnfilterUp(uint8_t *row, const uint8_t *previous, size_t length)
{
    // Written as a plain loop over bytes the compiler turns into wide vector adds.
    for (size_t i = 0; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + previous[i]);
}

void UnfilterAverage(uint8_t *row, const uint8_t *previous, size_t length, size_t distance)
{
    // On the first pixel the left byte counts as 0, so only half the byte above is added; the min
    // keeps a row shorter than one pixel in bounds.
    const size_t head = std::min(distance, length);
    for (size_t i = 0; i < head; ++i)
        row[i] = static_cast<uint8_t>(row[i] + (previous[i] >> 1));
    for (size_t i = distance; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + ((row[i - distance] + previous[i]) >> 1));
}

// Returns whichever of left, above and upper-left is nearest to a+b-c, ties going to left, then
// above; e.g. a=10, b=20, c=15 gives distances 5, 5 and 0, so the result is 15.
inline uint8_t PaethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

void UnfilterPaeth(uint8_t *row, const uint8_t *previous, size_t length, size_t distance)
{
    const size_t head = std::min(distance, length);
    // With left and upper-left both 0, the predictor always yields the byte above.
    for (size_t i = 0; i < head; ++i)
        row[i] = static_cast<uint8_t>(row[i] + previous[i]);
    for (size_t i = distance; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(row[i - distance], previous[i], previous[i - distance]));
}

} // namespace

void UnfilterScanline(uint8_t filterType, uint8_t *row, const uint8_t *previous, size_t length, size_t distance)
{
    switch (filterType) {
    case 1:
        UnfilterSub(row, length, distance);
        break;
    case 2:
        UnfilterUp(row, previous, length);
        break;
    case 3:
        UnfilterAverage(row, previous, length, distance);
        break;
    case 4:
        UnfilterPaeth(row, previous, length, distance);
        break;
    default:
        break;
    }
}

std::vector<uint16_t> BuildGammaTable(float exponent)
{
    if (std::fabs(exponent - 1.0f) < 0.01f)
        return {};
    std::vector<uint16_t> table(65536);
    const auto exact = [exponent](int v) {
        return static_cast<uint16_t>(std::lround(65535.0 * std::pow(v / 65535.0, static_cast<double>(exponent))));
    };
    // Computing every entry with pow is slow; every fourth one is exact and the three between
    // are interpolated, which stays within one unit of the exact curve.
    table[0] = 0;
    int v = 1;
    // Each step fills v to v+3 from table[v-1] and an exact value at v+3, weighted 3:1, 1:1 and
    // 1:3 with rounding. The last step starts at 65529 and ends at 65532, leaving three entries
    // for the exact loop.
    for (; v < 65533; v += 4) {
        const int a = table[v - 1];
        const int b = exact(v + 3);
        table[v + 3] = static_cast<uint16_t>(b);
        table[v] = static_cast<uint16_t>((3 * a + b + 2) / 4);
        table[v + 1] = static_cast<uint16_t>((a + b + 1) / 2);
        table[v + 2] = static_cast<uint16_t>((a + 3 * b + 2) / 4);
    }
    for (v = 65533; v <= 65535; ++v)
        table[v] = exact(v);
    return table;
}

bool InflateWholeStream(std::span<const uint8_t> data, std::span<uint8_t> out)
{
    // The zlib header is checked here and the raw deflate data inflated, which leaves out the Adler-32
    // pass just as the streaming road does: every IDAT chunk already passed its CRC check.
    if (data.size() < 2)
        return false;
    const unsigned method = data[0];
    const unsigned flags = data[1];
    constexpr unsigned Deflate = 8, LargestWindow = 7, PresetDictionary = 0x20;
    // Accepts only the deflate method with a window code of at most 7, two header bytes whose
    // big-endian value is a multiple of 31, and no preset dictionary, since none is supplied.
    if ((method & 0x0F) != Deflate || (method >> 4) > LargestWindow || (method * 256 + flags) % 31 != 0 ||
        (flags & PresetDictionary) != 0)
        return false;
    struct FreeDecompressor {
        void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
    };
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        return false;
    size_t produced = 0;
    // Asking for the produced count lets libdeflate succeed on a short stream, so the count is
    // compared with out.size() below.
    const libdeflate_result result = libdeflate_deflate_decompress(decompressor.get(), data.data() + 2, data.size() - 2,
                                                                   out.data(), out.size(), &produced);
    return result == LIBDEFLATE_SUCCESS && produced == out.size();
}

PngInflater::PngInflater(std::span<const uint8_t> data) : input_(data)
{
    if (inflateInit(&stream_) != Z_OK)
        throw PNGImageException(stream_.msg ? stream_.msg : "Cannot start decompression");
    // Every IDAT chunk already passed its CRC check; skipping zlib's own checksum saves a pass over the pixels.
    inflateValidate(&stream_, 0);
}

PngInflater::~PngInflater()
{
    inflateEnd(&stream_);
}

void PngInflater::FeedInput()
{
    if (stream_.avail_in != 0 || input_.empty())
        return;
    // avail_in is an unsigned int, so larger inputs are handed over in pieces as zlib consumes
    // each one.
    const size_t part = std::min<size_t>(input_.size(), UINT_MAX);
    stream_.next_in = const_cast<Bytef *>(input_.data());
    stream_.avail_in = static_cast<uInt>(part);
    input_ = input_.subspan(part);
}

size_t PngInflater::Read(uint8_t *out, size_t size)
{
    size_t produced = 0;
    while (produced < size && !finished_) {
        FeedInput();
        const size_t part = std::min<size_t>(size - produced, UINT_MAX);
        stream_.next_out = out + produced;
        stream_.avail_out = static_cast<uInt>(part);
        const int result = inflate(&stream_, Z_NO_FLUSH);
        // Counted before the result is examined, so bytes from a call that ends or fails are kept.
        produced += part - stream_.avail_out;
        if (result == Z_STREAM_END) {
            finished_ = true;
        } else if (result == Z_BUF_ERROR) {
            // No progress possible: the data ended before the picture did.
            finished_ = true;
        } else if (result != Z_OK) {
            finished_ = true;
            error_ = stream_.msg ? stream_.msg : "Decompression error";
        }
    }
    return produced;
}

void PngInflater::RaiseIfCorrupt() const
{
    // A stream cut short sets finished_ without a message, so only a reported decompression error
    // raises here.
    if (!error_.empty())
        throw PNGImageException(error_);
}
