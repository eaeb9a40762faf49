/*
 * Paints decoded TIFF strip or tile bytes into a target picture. Paint walks the chunk row by row
 * and sends subsampled YCbCr data to PaintYCbCrUnits. Every other row goes through PaintRow, which
 * first undoes horizontal differencing for 8- and 16-bit samples. It then uses the row mode chosen
 * once in the constructor: Lab conversion, writes straight into TBGRABitmap scan lines, per-pixel
 * SetColor calls, or a bit-level reader for other sample sizes. Place turns a chunk position and
 * the Orientation tag into a Walk of start point and steps. The scratch rows and per-sample arrays
 * are members reused from row to row and chunk to chunk.
 */
#include "TiffPixels.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "PixelRows.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Chunks larger than the largest picture at 64 bits per pixel cannot be meant seriously.
uint64_t MaxChunkBytes()
{
    // RowBytes passes this times 8 as its limit, since it counts bits.
    return CheckedSize::MaxPixelCount() * 8;
}

// Scales a sample of `bits` bits to the full 16-bit range. For example, 4 bits of 0xF times 0x1111
// give 0xFFFF, 255 times 257 gives 65535, and 12 bits of 4095 give 65520 + 15 = 65535. Any nonzero
// single bit becomes 0xFFFF. Other sizes, 16 among them, are returned unscaled.
uint16_t Widened(uint32_t value, unsigned bits)
{
    switch (bits) {
    case 1:
        return value ? 0xFFFF : 0;
    case 4:
        return static_cast<uint16_t>(value * 0x1111);
    case 8:
        return static_cast<uint16_t>(value * 257);
    case 12:
        return static_cast<uint16_t>(value * 16 + value / 256);
    default:
        return static_cast<uint16_t>(value);
    }
}

// The rounding of 16-bit colour channels to 8 bits.
uint8_t R8(uint32_t v)
{
    // The value is cut to 16 bits before rounding, so callers pass sums that are already reduced.
    return ColorChannel16To8(static_cast<uint16_t>(v));
}

// Samples of any size, read bit by bit from the start of a row.
class BitSampleReader {
public:
    // The bit cursor starts at the first bit of `row`. `accumulators` holds one running sum per
    // sample and belongs to the painter, which clears it at the start of every row.
    BitSampleReader(const uint8_t *row, const TiffSampleLayout &layout, const TiffPixelFormat &format,
                    uint32_t *accumulators)
        : row_(row), layout_(layout), format_(format), accumulators_(accumulators)
    {
    }

    uint16_t Next(size_t sample)
    {
        const unsigned bits = layout_.Bits[sample];
        uint32_t v = Take(bits);
        // Differencing on samples of any size: each sample adds the previous pixel's sample of the
        // same index and keeps only `bits` bits. For example, with 4 bits, a previous 14 plus 3
        // gives 17 & 15 = 1.
        if (format_.HorizontalPredictor) {
            v = (accumulators_[sample] + v) & ((uint32_t{1} << bits) - 1);
            accumulators_[sample] = v;
        }
        return Widened(v, bits);
    }

    // Reads `bits` bits, most significant first, without touching the predictor. Single bits and
    // byte-aligned 16-bit words have shortcuts; the aligned word follows the file's byte order.
    uint32_t Take(unsigned bits)
    {
        if (bits == 1) {
            const uint8_t byte = row_[bit_ >> 3];
            const unsigned b = bit_ & 7;
            ++bit_;
            return (byte >> (7 - b)) & 1;
        }
        if (bits == 16 && (bit_ & 7) == 0) {
            const uint8_t *p = row_ + (bit_ >> 3);
            bit_ += 16;
            return format_.BigEndian ? LoadU16BE(p) : LoadU16LE(p);
        }
        // General case: each pass takes as many bits as remain in the current byte or as are still
        // needed. For example, at bit 5 with 6 bits wanted, it takes the low 3 bits of this byte
        // and then the top 3 of the next, giving (first << 3) | second.
        uint32_t v = 0;
        for (unsigned taken = 0; taken < bits;) {
            const unsigned available = 8 - (bit_ & 7);
            const unsigned take = std::min(available, bits - taken);
            const uint32_t byte = row_[bit_ >> 3];
            v = (v << take) | ((byte >> (available - take)) & ((1u << take) - 1));
            bit_ += take;
            taken += take;
        }
        return v;
    }

private:
    const uint8_t *row_;
    size_t bit_ = 0;
    const TiffSampleLayout &layout_;
    const TiffPixelFormat &format_;
    uint32_t *accumulators_;
};

// Rows of 8-bit samples reach it with the predictor already undone.
class Byte8Reader {
public:
    // The sample index is ignored. Each byte is widened by 257, as Widened does for 8 bits, so 200
    // becomes 51400 and `>> 8` gives 200 back.
    explicit Byte8Reader(const uint8_t *row) : p_(row) {}
    uint16_t Next(size_t) { return static_cast<uint16_t>(*p_++ * 257); }

private:
    const uint8_t *p_;
};

// The same for 16-bit samples.
class Word16Reader {
public:
    // Words are read in the file's byte order and passed on unscaled.
    Word16Reader(const uint8_t *row, bool bigEndian) : p_(row), bigEndian_(bigEndian) {}
    uint16_t Next(size_t)
    {
        const uint16_t v = bigEndian_ ? LoadU16BE(p_) : LoadU16LE(p_);
        p_ += 2;
        return v;
    }

private:
    const uint8_t *p_;
    bool bigEndian_;
};

// 16-bit samples in a file's byte order, each moved as one word: a sample stored and soon read back, as
// the predictor does, is then forwarded from the store instead of waiting for memory.
template <bool BigEndian> uint16_t InFileOrder(uint16_t v)
{
    // The word is unchanged when the file's order matches the machine's, and byte-swapped
    // otherwise.
    return BigEndian == (std::endian::native == std::endian::big) ? v : __builtin_bswap16(v);
}

template <bool BigEndian> uint16_t LoadWord(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return InFileOrder<BigEndian>(v);
}

template <bool BigEndian> void StoreWord(uint8_t *p, uint16_t v)
{
    const uint16_t stored = InFileOrder<BigEndian>(v);
    std::memcpy(p, &stored, 2);
}

// Horizontal differencing undone over a whole row of 16-bit samples, kept in the file's byte order.
template <bool BigEndian>
void UndoWordDifferences(const uint8_t *row, uint8_t *out, size_t sampleCount, size_t samplesPerPixel)
{
    // The first pixel's samples have no predecessor and are copied as stored; the min covers rows
    // shorter than one pixel. Each later sample adds the already restored sample one pixel back
    // (read from `out`, so sums build up) to its stored difference, wrapping modulo 65536.
    const size_t first = std::min(samplesPerPixel, sampleCount);
    std::copy_n(row, first * 2, out);
    for (size_t i = first; i < sampleCount; ++i)
        StoreWord<BigEndian>(out + 2 * i, static_cast<uint16_t>(LoadWord<BigEndian>(out + 2 * (i - samplesPerPixel)) +
                                                                LoadWord<BigEndian>(row + 2 * i)));
}

// `invert` is 0xFFFF for photometric 0 and flips the word before rounding. `step` moves `out` by
// one target pixel, which may be negative or a whole scan line for turned orientations.
template <bool BigEndian>
void GreyWordsToPixels(const uint8_t *row, TBGRAPixel *out, ptrdiff_t step, uint32_t width, uint16_t invert)
{
    for (uint32_t i = 0; i < width; ++i, out += step, row += 2) {
        const uint8_t grey = R8(LoadWord<BigEndian>(row) ^ invert);
        *out = {grey, grey, grey, 255};
    }
}

// Each pixel takes 6 bytes: three words in sample order.
template <bool BigEndian> void RgbWordsToPixels(const uint8_t *row, TBGRAPixel *out, ptrdiff_t step, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i, out += step, row += 6)
        *out = {R8(LoadWord<BigEndian>(row)), R8(LoadWord<BigEndian>(row + 2)), R8(LoadWord<BigEndian>(row + 4)), 255};
}

// Horizontal differencing undone and the samples rounded in one pass: the running sums stay in registers
// instead of going through a row of their own.
template <bool BigEndian>
void PredictedRgbWordsToPixels(const uint8_t *row, TBGRAPixel *out, ptrdiff_t step, uint32_t width)
{
    // The sums start at 0, so the first pixel's stored words are used as they are. Each addition
    // wraps modulo 65536, as the differencing requires.
    uint16_t red = 0, green = 0, blue = 0;
    for (uint32_t i = 0; i < width; ++i, out += step, row += 6) {
        red = static_cast<uint16_t>(red + LoadWord<BigEndian>(row));
        green = static_cast<uint16_t>(green + LoadWord<BigEndian>(row + 2));
        blue = static_cast<uint16_t>(blue + LoadWord<BigEndian>(row + 4));
        *out = {R8(red), R8(green), R8(blue), 255};
    }
}

// Subsampling of more than 1 in either direction means the data comes in units of several lumas
// plus one Cb and one Cr.
bool IsSubsampled(const TiffSampleLayout &layout)
{
    return layout.SubsamplingX > 1 || layout.SubsamplingY > 1;
}

} // namespace

// `bitmap_` is non-null only when the target is a TBGRABitmap, and only then can the Lab and
// Direct modes write scan lines. `values_` and `accumulators_` hold one entry per sample.
// Photometric 8 and above without a bitmap falls through to the setter or generic modes, where
// ColorOf converts it through LabOf.
TiffChunkPainter::TiffChunkPainter(const TiffSampleLayout &layout, const TiffPixelFormat &format,
                                   TFPCustomImage &target)
    : layout_(layout), format_(format), target_(target), bitmap_(dynamic_cast<TBGRABitmap *>(&target)),
      values_(layout.Bits.size()), accumulators_(layout.Bits.size())
{
    if (format.Photometric >= 8 && bitmap_)
        mode_ = RowMode::Lab;
    // Predicted 16-bit pictures with alpha have always gone through the setter, which keeps alpha's high byte;
    // the direct road rounds alpha like a colour, so they stay where they were.
    else if (layout.All16 && bitmap_ && (!format.HorizontalPredictor || layout.AlphaIndex < 0))
        mode_ = RowMode::Direct16;
    else if (layout.All16)
        mode_ = RowMode::Setter16;
    else if (layout.All8 && bitmap_)
        mode_ = RowMode::Direct8;
    else if (layout.All8)
        mode_ = RowMode::Setter8;
    else
        mode_ = RowMode::Generic;
    // The YCbCr converter is built only for photometric 6, and ColorOf's case 6 relies on it.
    if (format.Photometric == 6)
        ycbcr_.emplace(layout.LumaWeights, layout.ReferenceBlackWhite, layout.Bits[0]);
}

// Without subsampling, a stored row is strideWidth × BitsPerPixel bits rounded up to whole bytes;
// for example, 10 pixels of 1 bit take 2 bytes. Each row starts on a byte boundary.
uint64_t TiffChunkPainter::RowBytes(uint64_t strideWidth) const
{
    if (!IsSubsampled(layout_))
        return CeilDiv(CheckedSize::Multiply(strideWidth, layout_.BitsPerPixel, MaxChunkBytes() * 8), 8);
    // A row of data units: each holds the lumas of its pixels, then one Cb and one Cr.
    const uint64_t unitSamples = layout_.SubsamplingX * layout_.SubsamplingY + 2;
    const uint64_t units = CeilDiv(strideWidth, layout_.SubsamplingX);
    return CeilDiv(CheckedSize::Multiply(units, unitSamples, layout_.Bits[0], MaxChunkBytes() * 8), 8);
}

uint64_t TiffChunkPainter::RequiredBytes(uint64_t strideWidth, uint64_t height) const
{
    // Subsampled chunks count rows of units. For example, height 5 with vertical subsampling 2
    // gives 3 unit rows.
    return CheckedSize::Multiply(RowBytes(strideWidth), CeilDiv(height, layout_.SubsamplingY), MaxChunkBytes());
}

// Maps the stored pixel (left, top) to its target position. The Walk holds x, y, the step to the
// next pixel in the row, and the step to the next stored row. For example, orientation 3 in a
// 100-pixel-wide image with left 0 starts at x 99 and steps left. Orientations 5 to 8 take the
// target x from the stored row and y from the stored column. Arithmetic is in int64.
TiffChunkPainter::Walk TiffChunkPainter::Place(uint32_t left, uint32_t top) const
{
    const int64_t right = int64_t{format_.ImageWidth} - 1 - left;
    const int64_t bottom = int64_t{format_.ImageHeight} - 1 - top;
    switch (format_.Orientation) {
    case 2:
        return {right, top, -1, 0, 0, 1};
    case 3:
        return {right, bottom, -1, 0, 0, -1};
    case 4:
        return {left, bottom, 1, 0, 0, -1};
    case 5:
        return {top, left, 0, 1, 1, 0};
    case 6:
        return {bottom, left, 0, 1, -1, 0};
    case 7:
        return {bottom, right, 0, -1, -1, 0};
    case 8:
        return {top, right, 0, -1, 1, 0};
    default:
        return {left, top, 1, 0, 0, 1};
    }
}

// `width` and `height` are the pixels to paint, while `strideWidth` is the stored row width that
// sets the byte spacing. A 16-pixel tile with only 5 pixels inside the image paints 5 but skips 16
// pixels' worth of bytes per row.
void TiffChunkPainter::Paint(std::span<const uint8_t> bytes, uint32_t left, uint32_t top, uint32_t width,
                             uint32_t height, uint32_t strideWidth)
{
    if (IsSubsampled(layout_)) {
        PaintYCbCrUnits(bytes, left, top, width, height, strideWidth);
        return;
    }
    const uint64_t rowBytes = RowBytes(strideWidth);
    Walk walk = Place(left, top);
    for (uint32_t r = 0; r < height; ++r) {
        Walk pixel = walk;
        // The predictor restarts at every row, so the running sums are cleared before each one.
        // Each row gets a copy of the walk, because painting advances it pixel by pixel.
        std::fill(accumulators_.begin(), accumulators_.end(), 0);
        PaintRow(bytes.data() + r * rowBytes, width, pixel);
        walk.x += walk.rowDx;
        walk.y += walk.rowDy;
    }
}

TBGRAPixel *TiffChunkPainter::PixelAt(const Walk &walk) const
{
    // Only used in Lab and Direct modes, which the constructor picks only when `bitmap_` is set.
    return bitmap_->ScanLine(static_cast<int>(walk.y)) + walk.x;
}

ptrdiff_t TiffChunkPainter::PixelStep(const Walk &walk) const
{
    // Scan lines are taken as Width() pixels apart, so a step of one row down is Width() pixels.
    // Orientation 6 has pixelDy 1 and gives a step of Width().
    return static_cast<ptrdiff_t>(walk.pixelDy) * bitmap_->Width() + walk.pixelDx;
}

template <class Reader, class Store> void TiffChunkPainter::PaintPixels(Reader &reader, uint32_t width, Store store)
{
    // Reads every sample of a pixel in order into `values_`, turns them into a colour with
    // ColorOf, and hands it to `store`.
    for (uint32_t i = 0; i < width; ++i) {
        for (size_t s = 0; s < values_.size(); ++s)
            values_[s] = reader.Next(s);
        store(ColorOf(values_.data()));
    }
}

template <class Reader> void TiffChunkPainter::PaintThroughSetter(Reader &reader, uint32_t width, Walk &walk)
{
    // Moves the walk after each pixel, so the caller's copy ends just past the row.
    PaintPixels(reader, width, [&](const TFPColor &color) {
        target_.SetColor(static_cast<int>(walk.x), static_cast<int>(walk.y), color);
        walk.x += walk.pixelDx;
        walk.y += walk.pixelDy;
    });
}

template <class Reader> void TiffChunkPainter::PaintLab(Reader &reader, uint32_t width, Walk &walk)
{
    // `labRow_` only grows. The whole row is converted to TLabA first, then written in one call
    // from the row's first target pixel with the same step.
    if (labRow_.size() < width)
        labRow_.resize(width);
    for (uint32_t i = 0; i < width; ++i) {
        for (size_t s = 0; s < values_.size(); ++s)
            values_[s] = reader.Next(s);
        labRow_[i] = LabOf(values_.data());
    }
    LabAToBGRA(labRow_.data(), width, PixelAt(walk), PixelStep(walk));
}

void TiffChunkPainter::PaintRow(const uint8_t *row, uint32_t width, Walk &walk)
{
    // Predicted plain 16-bit RGB takes the fused path before the differencing below, since it
    // undoes the differences itself.
    if (mode_ == RowMode::Direct16 && format_.HorizontalPredictor && IsPlainRgb()) {
        PaintPredictedRgb16(row, width, walk);
        return;
    }
    // Other predicted 8- or 16-bit rows are restored into `predictedRow_`, so the readers below
    // see plain values. Other sample sizes reach BitSampleReader still differenced, and its Next
    // undoes them through the accumulators.
    if (format_.HorizontalPredictor && layout_.All8)
        row = UndoPredictor8(row, size_t{width} * layout_.Bits.size(), layout_.Bits.size());
    else if (format_.HorizontalPredictor && layout_.All16)
        row = UndoPredictor16(row, size_t{width} * layout_.Bits.size(), layout_.Bits.size());
    switch (mode_) {
    case RowMode::Lab:
        if (layout_.All16) {
            Word16Reader reader(row, format_.BigEndian);
            PaintLab(reader, width, walk);
        } else if (layout_.All8) {
            Byte8Reader reader(row);
            PaintLab(reader, width, walk);
        } else {
            BitSampleReader reader(row, layout_, format_, accumulators_.data());
            PaintLab(reader, width, walk);
        }
        break;
    case RowMode::Direct16:
        PaintDirect16(row, width, walk);
        break;
    case RowMode::Direct8:
        PaintDirect8(row, width, walk);
        break;
    case RowMode::Setter16: {
        Word16Reader reader(row, format_.BigEndian);
        PaintThroughSetter(reader, width, walk);
        break;
    }
    case RowMode::Setter8: {
        Byte8Reader reader(row);
        PaintThroughSetter(reader, width, walk);
        break;
    }
    case RowMode::Generic: {
        BitSampleReader reader(row, layout_, format_, accumulators_.data());
        PaintThroughSetter(reader, width, walk);
        break;
    }
    }
}

// Horizontal differencing undone over a whole row of 8-bit samples: each sample adds the one a pixel
// before it.
const uint8_t *TiffChunkPainter::UndoPredictor8(const uint8_t *row, size_t sampleCount, size_t samplesPerPixel)
{
    // Wraps modulo 256. For example, with 3 samples per pixel, [10,20,30,1,2,3] becomes
    // [10,20,30,11,22,33]. `predictedRow_` only grows and is shared with UndoPredictor16.
    if (predictedRow_.size() < sampleCount)
        predictedRow_.resize(sampleCount);
    uint8_t *out = predictedRow_.data();
    std::copy_n(row, std::min(samplesPerPixel, sampleCount), out);
    for (size_t i = samplesPerPixel; i < sampleCount; ++i)
        out[i] = static_cast<uint8_t>(out[i - samplesPerPixel] + row[i]);
    return out;
}

// The same for 16-bit samples.
const uint8_t *TiffChunkPainter::UndoPredictor16(const uint8_t *row, size_t sampleCount, size_t samplesPerPixel)
{
    // The size is counted in bytes, two per sample.
    if (predictedRow_.size() < sampleCount * 2)
        predictedRow_.resize(sampleCount * 2);
    uint8_t *out = predictedRow_.data();
    if (format_.BigEndian)
        UndoWordDifferences<true>(row, out, sampleCount, samplesPerPixel);
    else
        UndoWordDifferences<false>(row, out, sampleCount, samplesPerPixel);
    return out;
}

void TiffChunkPainter::PaintDirect8(const uint8_t *row, uint32_t width, Walk &walk)
{
    TBGRAPixel *out = PixelAt(walk);
    const ptrdiff_t step = PixelStep(walk);
    const size_t samples = layout_.Bits.size();
    const uint32_t photometric = format_.Photometric;
    // A single grey byte is painted as is, after inversion for photometric 0. Contiguous RGB (step
    // 1) goes through ExpandRgbToPixels, and turned RGB is written byte by byte.
    if ((photometric == 0 || photometric == 1) && samples == 1) {
        const uint8_t invert = photometric == 0 ? 0xFF : 0;
        for (uint32_t i = 0; i < width; ++i, out += step) {
            const uint8_t grey = row[i] ^ invert;
            *out = {grey, grey, grey, 255};
        }
    } else if (photometric == 2 && samples == 3 && step == 1) {
        ExpandRgbToPixels(row, out, width);
    } else if (photometric == 2 && samples == 3) {
        for (uint32_t i = 0; i < width; ++i, out += step, row += 3)
            *out = {row[0], row[1], row[2], 255};
    } else {
        // Other layouts go through ColorOf. Because the bytes were widened by 257, taking the high
        // byte gives back the stored value exactly.
        Byte8Reader reader(row);
        PaintPixels(reader, width, [&](const TFPColor &c) {
            *out = {static_cast<uint8_t>(c.red >> 8), static_cast<uint8_t>(c.green >> 8),
                    static_cast<uint8_t>(c.blue >> 8), static_cast<uint8_t>(c.alpha >> 8)};
            out += step;
        });
    }
}

bool TiffChunkPainter::IsPlainRgb() const
{
    // Three samples and nothing else, so no alpha.
    return format_.Photometric == 2 && layout_.Bits.size() == 3;
}

void TiffChunkPainter::PaintPredictedRgb16(const uint8_t *row, uint32_t width, Walk &walk)
{
    TBGRAPixel *out = PixelAt(walk);
    const ptrdiff_t step = PixelStep(walk);
    format_.BigEndian ? PredictedRgbWordsToPixels<true>(row, out, step, width)
                      : PredictedRgbWordsToPixels<false>(row, out, step, width);
}

void TiffChunkPainter::PaintDirect16(const uint8_t *row, uint32_t width, Walk &walk)
{
    TBGRAPixel *out = PixelAt(walk);
    const ptrdiff_t step = PixelStep(walk);
    const size_t samples = layout_.Bits.size();
    const uint32_t photometric = format_.Photometric;
    const bool big = format_.BigEndian;
    // Grey and plain RGB words are rounded with R8. Any other layout goes through ColorOf, and all
    // four channels, alpha among them, are rounded the same way.
    if ((photometric == 0 || photometric == 1) && samples == 1) {
        const uint16_t invert = photometric == 0 ? 0xFFFF : 0;
        big ? GreyWordsToPixels<true>(row, out, step, width, invert)
            : GreyWordsToPixels<false>(row, out, step, width, invert);
    } else if (IsPlainRgb()) {
        big ? RgbWordsToPixels<true>(row, out, step, width) : RgbWordsToPixels<false>(row, out, step, width);
    } else {
        Word16Reader reader(row, big);
        PaintPixels(reader, width, [&](const TFPColor &c) {
            *out = {R8(c.red), R8(c.green), R8(c.blue), R8(c.alpha)};
            out += step;
        });
    }
}

// Each unit holds sx×sy lumas in row order, then Cb, then Cr. One BitSampleReader per unit row
// reads the units in sequence. Every pixel goes through SetColor, and Take is used instead of
// Next, so no differencing is undone here.
void TiffChunkPainter::PaintYCbCrUnits(std::span<const uint8_t> bytes, uint32_t left, uint32_t top, uint32_t width,
                                       uint32_t height, uint32_t strideWidth)
{
    const uint32_t sx = layout_.SubsamplingX;
    const uint32_t sy = layout_.SubsamplingY;
    const uint64_t rowBytes = RowBytes(strideWidth);
    const uint64_t unitsAcross = CeilDiv(strideWidth, sx);
    const uint64_t unitRows = CeilDiv(height, sy);
    const unsigned bits = layout_.Bits[0];
    const Walk walk = Place(left, top);
    std::vector<uint32_t> lumas(sx * sy);
    for (uint64_t u = 0; u < unitRows; ++u) {
        BitSampleReader reader(bytes.data() + u * rowBytes, layout_, format_, accumulators_.data());
        for (uint64_t i = 0; i < unitsAcross; ++i) {
            for (uint32_t &luma : lumas)
                luma = reader.Take(bits);
            const uint32_t cb = reader.Take(bits);
            const uint32_t cr = reader.Take(bits);
            for (uint32_t dy = 0; dy < sy; ++dy) {
                const uint64_t storedY = u * sy + dy;
                for (uint32_t dx = 0; dx < sx; ++dx) {
                    const uint64_t storedX = i * sx + dx;
                    // Padding pixels past `width` or `height` are skipped, but their samples have
                    // already been read, which keeps the reader aligned with the next unit.
                    if (storedX >= width || storedY >= height)
                        continue;
                    const TFPColor color = ycbcr_->ToFPColor(lumas[dy * sx + dx], cb, cr);
                    // storedX follows the pixel step and storedY the row step. For example, with
                    // 2×1 units, unit row 1, unit 2 and dx 1 give storedX 5 and storedY 1, so
                    // orientation 1 paints (left+5, top+1).
                    const int64_t x = walk.x + static_cast<int64_t>(storedX) * walk.pixelDx +
                                      static_cast<int64_t>(storedY) * walk.rowDx;
                    const int64_t y = walk.y + static_cast<int64_t>(storedX) * walk.pixelDy +
                                      static_cast<int64_t>(storedY) * walk.rowDy;
                    target_.SetColor(static_cast<int>(x), static_cast<int>(y), color);
                }
            }
        }
    }
}

// Samples arrive widened to 16 bits. L runs from 0 to 100, with 65280 as the top value for
// photometric 9 with 16-bit L and 65535 otherwise.
TLabA TiffChunkPainter::LabOf(const uint16_t *c) const
{
    TLabA lab;
    const bool icc = format_.Photometric == 9;
    const bool sixteenBitL = layout_.Bits[0] == 16;
    lab.L = static_cast<float>(c[0]) * 100.0f / (icc && sixteenBitL ? 65280.0f : 65535.0f);
    // Without three regular samples, a and b stay as TLabA sets them.
    if (layout_.RegularCount == 3) {
        const auto chroma = [&](size_t sample) {
            const uint16_t v = c[sample];
            if (layout_.Bits[sample] == 16)
                return icc ? (static_cast<float>(v) - 32768.0f) / 256.0f : static_cast<int16_t>(v) / 256.0f;
            return icc ? static_cast<float>(v / 256) - 128.0f : static_cast<float>(static_cast<int8_t>(v >> 8));
        };
        lab.a = chroma(1);
        lab.b = chroma(2);
    }
    if (layout_.AlphaIndex >= 0)
        lab.alpha = static_cast<float>(c[layout_.AlphaIndex]) / 65535.0f;
    return lab;
}

TFPColor TiffChunkPainter::ColorOf(const uint16_t *c) const
{
    // Alpha defaults to opaque.
    TFPColor color{0, 0, 0, 0xFFFF};
    switch (format_.Photometric) {
    case 0: {
        const uint16_t grey = static_cast<uint16_t>(0xFFFF - c[0]);
        color = {grey, grey, grey, 0xFFFF};
        break;
    }
    case 1:
        color = {c[0], c[0], c[0], 0xFFFF};
        break;
    case 2:
        color = {c[0], c[1], c[2], 0xFFFF};
        break;
    case 3: {
        // Shifting the widened sample back recovers the stored index. For example, 4 bits of 5
        // widened to 0x5555 give 0x5555 >> 12 = 5. The palette holds all reds, then all greens,
        // then all blues, each PaletteStride long.
        const size_t index = c[0] >> (16 - layout_.Bits[0]);
        const size_t stride = layout_.PaletteStride;
        color = {layout_.Palette[index], layout_.Palette[stride + index], layout_.Palette[2 * stride + index], 0xFFFF};
        break;
    }
    case 5:
        color = CMYKToFPColor(c[0] / 65535.0f, c[1] / 65535.0f, c[2] / 65535.0f, c[3] / 65535.0f);
        break;
    case 6:
        // Samples are shifted back to their stored sizes before the YCbCr conversion.
        color = ycbcr_->ToFPColor(c[0] >> (16 - layout_.Bits[0]), c[1] >> (16 - layout_.Bits[1]),
                                  c[2] >> (16 - layout_.Bits[2]));
        break;
    default:
        // Every other value, the Lab kinds among them, is treated as Lab. It returns here, so
        // alpha comes only from LabOf.
        return LabAToFPColor(LabOf(c));
    }
    if (layout_.AlphaIndex >= 0) {
        const uint32_t alpha = c[layout_.AlphaIndex];
        color.alpha = static_cast<uint16_t>(alpha);
        // Premultiplied colour is made straight again with rounding: alpha 0x8000 and colour
        // 0x4000 give (16384×65535 + 16384) / 32768 = 0x8000. Alpha 0 is skipped to avoid dividing
        // by zero, and full alpha would leave colours unchanged. v × 0xFFFF plus alpha/2 stays
        // below 2^32.
        if (layout_.Premultiplied && alpha != 0 && alpha != 0xFFFF) {
            // Damaged files store colours above their alpha; they saturate.
            const auto straight = [alpha](uint32_t v) {
                return static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, (v * 0xFFFF + alpha / 2) / alpha));
            };
            color.red = straight(color.red);
            color.green = straight(color.green);
            color.blue = straight(color.blue);
        }
    }
    return color;
}
