/*
 * Writes an animated PNG by hand. WriteAnimation stores the frames and repeat count and calls the
 * public write, which InternalWrite routes to WritePendingAnimation. That checks every frame
 * against the default image and picks one colour type for all of them. It writes the signature,
 * IHDR, acTL, optional PLTE and tRNS, and the default image as IDAT. Each other frame follows as
 * fcTL plus fdAT, then IEND. Rows are filtered, deflated by zlib and cut into chunks of at most 1
 * MiB, and one counter numbers the fcTL and fdAT chunks in writing order.
 */
#include "FPWritePNG.h"

#include "BGRABitmap.h"
#include "BGRAPalette.h"
#include "ByteWriter.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageRows.h"
#include "PngChunks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <zlib.h>

namespace {

constexpr std::array<uint8_t, 8> Signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Image data is split into chunks of this size, far below PNG's 2^31 - 1 limit.
constexpr size_t MaxChunkData = size_t{1} << 20;

enum : uint8_t { ColorTypeRGB = 2, ColorTypePalette = 3, ColorTypeRGBA = 6 };

std::vector<uint8_t> Deflate(const std::vector<uint8_t> &raw)
{
    // compressBound gives zlib's largest possible output, so one call always has room; the vector
    // is then cut to the real size.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw FPImageException("PNG error: compression failed");
    out.resize(size);
    return out;
}

// Returns whichever of left, up and upper-left is closest to left + up - upper-left, ties going to
// left, then up. For a=10, b=20, c=5: p=25, pa=15, pb=5, pc=20, so b.
uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Appends one row with the filter that gives the smallest sum of absolute values, the usual
// heuristic for colour pictures. Palette rows are better left unfiltered.
void AppendFilteredRow(std::vector<uint8_t> &out, const std::vector<uint8_t> &row, const std::vector<uint8_t> &above,
                       int bytesPerPixel, bool allowFilters)
{
    const size_t n = row.size();
    // Every filter's output is kept, so the winner is copied without filtering again.
    std::array<std::vector<uint8_t>, 5> candidates;
    const int filterCount = allowFilters ? 5 : 1;
    long best = -1;
    int bestFilter = 0;
    for (int f = 0; f < filterCount; ++f) {
        auto &c = candidates[static_cast<size_t>(f)];
        c.resize(n);
        long sum = 0;
        for (size_t i = 0; i < n; ++i) {
            // Bytes before the first pixel count as zero; bytesPerPixel is the step back, 4 for
            // RGBA and 1 for palette indices.
            const uint8_t left = i >= static_cast<size_t>(bytesPerPixel) ? row[i - bytesPerPixel] : 0;
            // For the first row, above is all zeros.
            const uint8_t up = above[i];
            const uint8_t upLeft = i >= static_cast<size_t>(bytesPerPixel) ? above[i - bytesPerPixel] : 0;
            uint8_t predictor = 0;
            switch (f) {
            case 1:
                predictor = left;
                break;
            case 2:
                predictor = up;
                break;
            case 3:
                // Summed as int, so 200 and 100 average to 150 without wrapping.
                predictor = static_cast<uint8_t>((left + up) / 2);
                break;
            case 4:
                predictor = Paeth(left, up, upLeft);
                break;
            default:
                break;
            }
            c[i] = static_cast<uint8_t>(row[i] - predictor);
            // Each filtered byte counts by its signed magnitude: 250 adds 6, 3 adds 3.
            sum += c[i] < 128 ? c[i] : 256 - c[i];
        }
        // Only a strictly smaller sum wins, so ties keep the lower filter number; with filters
        // off, filter 0 is the only candidate.
        if (best < 0 || sum < best) {
            best = sum;
            bestFilter = f;
        }
    }
    // The filter type byte precedes the row's filtered bytes.
    out.push_back(static_cast<uint8_t>(bestFilter));
    const auto &chosen = candidates[static_cast<size_t>(bestFilter)];
    out.insert(out.end(), chosen.begin(), chosen.end());
}

struct Layout {
    uint8_t colorType;
    int bytesPerPixel;
};

// Palette indices of 8-bit pixels: exact entries first, the nearest entry for any other colour.
class PaletteIndexer {
public:
    // palette_ serves the nearest-colour search, while entries_ keeps the palette's own order for
    // the index.
    explicit PaletteIndexer(const TFPPalette &palette)
    {
        for (const TFPColor &c : palette.Colors())
            palette_.AddColor(FPColorToBGRA(c));
        // AddColor merges equal entries; keep the file's own positions for the lookup.
        for (int i = 0; i < palette.Count(); ++i)
            entries_.push_back(FPColorToBGRA(palette.Color(i)));
    }
    uint8_t IndexOf(TBGRAPixel p) const
    {
        const auto exact = std::find(entries_.begin(), entries_.end(), p);
        // With duplicate entries, the first position is returned.
        if (exact != entries_.end())
            return static_cast<uint8_t>(exact - entries_.begin());
        // The nearest colour is looked up again among the palette's positions, returning its first
        // occurrence.
        const TBGRAPixel nearest = palette_.Color(palette_.FindNearestColorIndex(p));
        return static_cast<uint8_t>(std::find(entries_.begin(), entries_.end(), nearest) - entries_.begin());
    }

private:
    TBGRAPalette palette_;
    std::vector<TBGRAPixel> entries_;
};

std::vector<uint8_t> CompressedImage(const TFPCustomImage &image, const Layout &layout, const PaletteIndexer *indexer)
{
    const uint64_t rowBytes =
        CheckedSize::Multiply(static_cast<uint64_t>(image.Width()), static_cast<uint64_t>(layout.bytesPerPixel));
    // The output buffer is reserved only after the image size passes this check, with one filter
    // byte per row plus the row's bytes.
    CheckedSize::RequireImageSize(image.Width(), image.Height());
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>((rowBytes + 1) * static_cast<uint64_t>(image.Height())));
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes)), above(static_cast<size_t>(rowBytes), 0);
    SourceRows rows(image);
    for (int y = 0; y < image.Height(); ++y) {
        const TBGRAPixel *pixels = rows.Row(y);
        if (indexer) {
            for (int x = 0; x < image.Width(); ++x)
                row[static_cast<size_t>(x)] = indexer->IndexOf(pixels[x]);
        } else {
            PackRedGreenBlue(pixels, image.Width(), layout.colorType == ColorTypeRGBA, row.data());
        }
        // Palette rows stay unfiltered; colour rows try all five filters.
        AppendFilteredRow(raw, row, above, layout.bytesPerPixel, indexer == nullptr);
        // The current row becomes the next row's above, and the old above buffer is overwritten on
        // the next pass.
        row.swap(above);
    }
    return Deflate(raw);
}

void WriteImageDataChunks(TStream &stream, const std::vector<uint8_t> &data)
{
    size_t offset = 0;
    // do-while writes at least one IDAT chunk even for empty data.
    do {
        const size_t length = std::min(MaxChunkData, data.size() - offset);
        WritePngChunk(stream, "IDAT", std::span(data).subspan(offset, length));
        offset += length;
    } while (offset < data.size());
}

// Each fdAT starts with the next sequence number: 2.5 MiB of data gives three chunks, taking three
// numbers.
void WriteFrameDataChunks(TStream &stream, const std::vector<uint8_t> &data, uint32_t &sequence)
{
    for (size_t offset = 0; offset < data.size(); offset += MaxChunkData) {
        const size_t length = std::min(MaxChunkData, data.size() - offset);
        std::vector<uint8_t> chunk;
        chunk.reserve(length + 4);
        AppendU32BE(chunk, sequence++);
        chunk.insert(chunk.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                     data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        WritePngChunk(stream, "fdAT", chunk);
    }
}

void WriteFrameControl(TStream &stream, const TPNGFrameToWrite &frame, uint32_t &sequence)
{
    std::vector<uint8_t> data;
    // fcTL is 26 bytes: sequence, size and offset, then delay numerator and denominator, then the
    // dispose and blend bytes.
    for (uint32_t v : {sequence++, frame.Width, frame.Height, frame.XOffset, frame.YOffset})
        AppendU32BE(data, v);
    AppendU16BE(data, frame.DelayNum);
    AppendU16BE(data, frame.DelayDen);
    data.push_back(frame.DisposeOp);
    data.push_back(frame.BlendOp);
    WritePngChunk(stream, "fcTL", data);
}

void RequireFrameFits(const TPNGFrameToWrite &frame, size_t index, const TFPCustomImage &defaultImage)
{
    // Refuses a null image, a zero size, or a declared size that differs from the frame's picture.
    const bool sized = frame.Image && frame.Width > 0 && frame.Height > 0 &&
                       frame.Width == static_cast<uint32_t>(frame.Image->Width()) &&
                       frame.Height == static_cast<uint32_t>(frame.Image->Height());
    // Sums in 64 bits so that a large offset plus width cannot wrap past the check.
    const bool inside = uint64_t{frame.XOffset} + frame.Width <= static_cast<uint64_t>(defaultImage.Width()) &&
                        uint64_t{frame.YOffset} + frame.Height <= static_cast<uint64_t>(defaultImage.Height());
    if (!sized || !inside)
        throw FPImageException("PNG error: frame " + std::to_string(index) + " does not fit the image");
}

// IHDR sets one colour type for all frames, so a single non-opaque pixel anywhere makes the whole
// animation RGBA.
bool AnyTransparentPixel(TFPCustomImage &defaultImage, const std::vector<TPNGFrameToWrite> &frames)
{
    if (SourceRows(defaultImage).HasTransparentPixels())
        return true;
    return std::any_of(frames.begin(), frames.end(),
                       [](const TPNGFrameToWrite &f) { return SourceRows(*f.Image).HasTransparentPixels(); });
}

} // namespace

void TFPWriterPNG::WriteAnimation(TStream *stream, TFPCustomImage *defaultImage,
                                  const std::vector<TPNGFrameToWrite> &frames, int repeatCount)
{
    // 0 is accepted and means play endlessly.
    if (repeatCount < 0)
        throw FPImageException("Repeat count must be positive");
    if (Indexed && !Palette)
        throw FPImageException("Palette must be specified for indexed color");
    pendingFrames_ = &frames;
    pendingRepeatCount_ = static_cast<uint32_t>(repeatCount);
    // Clears pendingFrames_ when this method leaves, even by exception, so a later plain write
    // gives a still picture again. The frames are held by pointer and must live until WriteImage
    // returns.
    struct Reset {
        const std::vector<TPNGFrameToWrite> *&frames;
        ~Reset() { frames = nullptr; }
    } reset{pendingFrames_};
    WriteImage(stream, defaultImage);
}

void TFPWriterPNG::WritePendingAnimation(TStream &stream, TFPCustomImage &defaultImage)
{
    RequireWritableImage(defaultImage, "PNG");
    const auto &frames = *pendingFrames_;
    if (frames.empty())
        throw FPImageException("PNG error: an animation needs at least one frame");
    for (size_t i = 0; i < frames.size(); ++i)
        RequireFrameFits(frames[i], i, defaultImage);
    // A palette that is set selects indexed output even when Indexed is off.
    const bool indexed = Indexed || Palette.has_value();
    // An 8-bit index reaches at most 256 entries.
    if (indexed && (Palette->Count() == 0 || Palette->Count() > 256))
        throw FPImageException("PNG error: a palette holds 1 to 256 colours");

    Layout layout{ColorTypeRGB, 3};
    if (indexed)
        layout = {ColorTypePalette, 1};
    else if (UseAlpha && AnyTransparentPixel(defaultImage, frames))
        layout = {ColorTypeRGBA, 4};
    std::optional<PaletteIndexer> indexer;
    if (indexed)
        indexer.emplace(*Palette);

    stream.WriteBuffer(Signature.data(), Signature.size());
    std::vector<uint8_t> header;
    AppendU32BE(header, static_cast<uint32_t>(defaultImage.Width()));
    AppendU32BE(header, static_cast<uint32_t>(defaultImage.Height()));
    // Bit depth 8, then compression, filter method and interlace all zero.
    header.insert(header.end(), {8, layout.colorType, 0, 0, 0});
    WritePngChunk(stream, "IHDR", header);

    std::vector<uint8_t> animationControl;
    AppendU32BE(animationControl, static_cast<uint32_t>(frames.size()));
    AppendU32BE(animationControl, pendingRepeatCount_);
    WritePngChunk(stream, "acTL", animationControl);

    if (indexed) {
        std::vector<uint8_t> colors, alphas;
        for (const TFPColor &c : Palette->Colors()) {
            const TBGRAPixel p = FPColorToBGRA(c);
            colors.insert(colors.end(), {p.red, p.green, p.blue});
            alphas.push_back(p.alpha);
        }
        WritePngChunk(stream, "PLTE", colors);
        // Trailing opaque entries are left out of tRNS; an all-opaque palette writes no tRNS at
        // all.
        while (!alphas.empty() && alphas.back() == 255)
            alphas.pop_back();
        if (!alphas.empty())
            WritePngChunk(stream, "tRNS", alphas);
    }

    uint32_t sequence = 0;
    const PaletteIndexer *lookup = indexer ? &*indexer : nullptr;
    // The default image is the first frame only when the first record points to that same object;
    // its fcTL then precedes IDAT with sequence 0.
    const bool defaultIsFirstFrame = frames.front().Image == &defaultImage;
    if (defaultIsFirstFrame)
        WriteFrameControl(stream, frames.front(), sequence);
    // IDAT chunks take no sequence number; the counter advances only for fcTL and fdAT.
    WriteImageDataChunks(stream, CompressedImage(defaultImage, layout, lookup));
    for (size_t i = defaultIsFirstFrame ? 1 : 0; i < frames.size(); ++i) {
        WriteFrameControl(stream, frames[i], sequence);
        WriteFrameDataChunks(stream, CompressedImage(*frames[i].Image, layout, lookup), sequence);
    }
    WritePngChunk(stream, "IEND", {});
}
