// The image-data half of the PNG reader: inflating, unfiltering, interlace passes and pixel storage.
#include "BGRAReadPng.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "PixelRows.h"
#include "PngScanlines.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Scanlines are inflated in blocks of about this many bytes: large enough that zlib works in long
// uninterrupted runs, small enough that the rows are still in cache when they are unfiltered and stored.
constexpr size_t InflateBlockBytes = size_t{1} << 18;
// Filtered data up to this size is inflated in one call, which is much faster than streaming; past
// it the memory for a second copy of the picture is not worth the time.
constexpr uint64_t WholePictureInflateLimit = uint64_t{256} << 20;

// Samples per pixel for each colour type; grey, palette and any other type count one.
int ChannelCount(uint8_t colorType)
{
    switch (colorType) {
    case pcRGB:
        return 3;
    case pcGreyAlpha:
        return 2;
    case pcRGBA:
        return 4;
    default:
        return 1;
    }
}

constexpr TBGRAPixel Opaque(uint8_t r, uint8_t g, uint8_t b)
{
    return {r, g, b, 255};
}

// Undoes the bindings of one decode on every way out.
struct TargetBinding {
    TFPCustomImage *&target;
    TBGRABitmap *&bitmap;
    ~TargetBinding()
    {
        target = nullptr;
        bitmap = nullptr;
    }
};

} // namespace

void TBGRAReaderPNG::DecodeImageData(TFPCustomImage &image, const TPNGImageData *data, uint32_t width, uint32_t height)
{
    if (!data)
        throw PNGImageException("Image data not present");
    // Rows are rounded up to whole steps of the reduction: height 1000 at level 3 gives (1000 + 7)
    // >> 3 = 125 stored rows, which are rows 0, 8, ..., 992.
    const int64_t storedRows = (int64_t{height} + rowReductionMask_) >> rowReductionLevel_;
    // A reduced preview allocates only the rows it keeps; the full height still has to fit the row arithmetic.
    CheckedSize::RequireImageSize(width, storedRows);
    if (height > INT32_MAX)
        CheckedSize::RequireImageSize(width, height);
    // Set up before the pointers are bound, so they are cleared again whichever way the decode
    // leaves.
    TargetBinding binding{target_, bitmapTarget_};
    target_ = &image;
    // Non-null only for a TBGRABitmap, which opens the direct scanline paths; other images go
    // through SetPixel and SetColor.
    bitmapTarget_ = dynamic_cast<TBGRABitmap *>(&image);
    SetupSampleLayout();
    const PictureBuffer<uint8_t> wholePicture =
        rowReductionLevel_ == 0 ? InflateWholePicture(*data, width, height) : nullptr;
    if (bitmapTarget_ && wholePicture) {
        // Every row is there, so every pixel gets written.
        bitmapTarget_->SetSizeUninitialized(static_cast<int>(width), static_cast<int>(storedRows));
    } else {
        const bool sizeKept = image.Width() == static_cast<int>(width) && image.Height() == storedRows;
        image.SetSize(static_cast<int>(width), static_cast<int>(storedRows));
        // Rows that short data leaves uncovered must show nothing, not an earlier picture.
        if (bitmapTarget_ && sizeKept)
            bitmapTarget_->Fill(BGRAPixelTransparent);
    }
    if (bitmapTarget_) {
        bitmapTarget_->ResolutionUnit = resolutionUnit_;
        bitmapTarget_->ResolutionX = densityX_;
        bitmapTarget_->ResolutionY = densityY_;
    }
    // The palette reaches the image only when it stores indexes, which WritePaletteIndex then
    // writes raw.
    if (image.UsePalette() && palette_)
        image.Palette() = *palette_;
    // Must follow the binding and the palette copy, since it reads bitmapTarget_, the image's
    // palette use and palette_.
    PrepareRowStorage();
    if (wholePicture)
        StoreInflatedPicture(wholePicture.get(), static_cast<int>(width), static_cast<int>(height));
    else
        InflateScanlines(*data, static_cast<int>(width), static_cast<int>(height));
}

void TBGRAReaderPNG::SetupSampleLayout()
{
    // Bits for one pixel: 16-bit RGBA gives 64, and a 4-bit palette index gives 4.
    bitsPerPixel_ = ChannelCount(header_.ColorType) * header_.BitDepth;
}

uint64_t TBGRAReaderPNG::WholeInflateLimit() const
{
    return WholePictureInflateLimit;
}

size_t TBGRAReaderPNG::FilteredRowBytes(int columns) const
{
    // Rounded up to whole bytes: 10 columns at 1 bit take 2 bytes, and 10 columns of 8-bit RGB
    // take 30.
    return (static_cast<uint64_t>(columns) * bitsPerPixel_ + 7) / 8;
}

PictureBuffer<uint8_t> TBGRAReaderPNG::InflateWholePicture(std::span<const uint8_t> data, uint32_t width,
                                                           uint32_t height) const
{
    // Sums each pass's rows times its row bytes plus one filter byte, so a plain 100 by 50 picture
    // in 8-bit RGB needs 50 x 301 = 15050 bytes. Passes without columns add nothing.
    uint64_t size = 0;
    for (int p = FirstPass(); p <= LastPass(); ++p) {
        const PngPass &pass = PngPassGeometry(p);
        const int columns = pass.Columns(static_cast<int>(width));
        if (columns != 0)
            size += static_cast<uint64_t>(pass.Rows(static_cast<int>(height))) * (FilteredRowBytes(columns) + 1);
    }
    if (size == 0 || size > WholeInflateLimit())
        return nullptr;
    // Left uninitialised: the inflate writes every byte, or the buffer is dropped.
    PictureBuffer<uint8_t> filtered = AllocatePictureMemory<uint8_t>(size, false);
    if (!InflateWholeStream(data, {filtered.get(), size}))
        return nullptr;
    return filtered;
}

void TBGRAReaderPNG::PrepareRowStorage()
{
    const bool isPalette = header_.ColorType == pcPalette;
    // The direct path serves bitmap targets of non-palette pictures when no gamma table is active;
    // everything else goes through the chosen pixel writer.
    useDirectHandler_ = !isPalette && bitmapTarget_ && GammaTable().empty();
    if (!useDirectHandler_)
        pixelWriter_ = ChoosePixelWriter();
    if (isPalette && bitmapTarget_ && palette_) {
        paletteBitmapPixels_.clear();
        // Palette colours are converted to BGRA once, so WritePaletteColor only looks them up.
        for (const TFPColor &color : palette_->Colors())
            paletteBitmapPixels_.push_back(FPColorToBGRA(color));
    }
}

void TBGRAReaderPNG::DecodeRow(uint8_t *row, const uint8_t *above, size_t rowBytes, int y)
{
    // The filter distance is the bytes of one whole pixel, at least 1: 8 for 16-bit RGBA, and 1
    // for any depth below 8 bits.
    const size_t distance = static_cast<size_t>(std::max(1, bitsPerPixel_ / 8));
    UnfilterScanline(row[0], row + 1, above, rowBytes, distance);
    // Every row is unfiltered even when dropped, since the next row's filter reads it; kept rows
    // are stored at y >> level.
    if ((y & rowReductionMask_) != 0)
        return;
    if (useDirectHandler_)
        StoreScanlineDirect(y >> rowReductionLevel_, row + 1);
    else
        StoreScanline(y >> rowReductionLevel_, row + 1);
}

void TBGRAReaderPNG::StoreInflatedPicture(uint8_t *filtered, int width, int height)
{
    std::vector<uint8_t> zeroRow;
    // Walks the buffer pass by pass in the order InflateWholePicture sized it. Each pass starts
    // against a zero row, and since rows are unfiltered in place, the previous row's bytes serve
    // as the row above.
    for (pass_ = FirstPass(); pass_ <= LastPass(); ++pass_) {
        const PngPass &pass = PngPassGeometry(pass_);
        passColumns_ = pass.Columns(width);
        const int rows = pass.Rows(height);
        if (passColumns_ == 0 || rows == 0)
            continue;
        const size_t rowBytes = FilteredRowBytes(passColumns_);
        zeroRow.assign(rowBytes, 0);
        const uint8_t *above = zeroRow.data();
        for (int j = 0; j < rows; ++j, filtered += rowBytes + 1) {
            DecodeRow(filtered, above, rowBytes, pass.StartY + j * pass.StepY);
            above = filtered + 1;
        }
    }
}

void TBGRAReaderPNG::InflateScanlines(std::span<const uint8_t> data, int width, int height)
{
    PngInflater inflater(data);
    std::vector<uint8_t> block;
    std::vector<uint8_t> previous;
    for (pass_ = FirstPass(); pass_ <= LastPass(); ++pass_) {
        const PngPass &pass = PngPassGeometry(pass_);
        passColumns_ = pass.Columns(width);
        const int rows = pass.Rows(height);
        if (passColumns_ == 0 || rows == 0)
            continue;
        const size_t rowBytes = FilteredRowBytes(passColumns_);
        const size_t stride = rowBytes + 1;
        // Blocks hold whole rows. A 1000-pixel 8-bit RGB row has stride 3001, so 262144 / 3001
        // gives 87 rows per block, clamped to at least 1 and at most the pass's rows.
        const size_t rowsPerBlock = std::clamp<size_t>(InflateBlockBytes / stride, 1, static_cast<size_t>(rows));
        block.resize(CheckedSize::Multiply(rowsPerBlock, stride));
        previous.assign(rowBytes, 0);
        const uint8_t *above = previous.data();
        for (int j = 0; j < rows;) {
            const size_t wanted = std::min(rowsPerBlock, static_cast<size_t>(rows - j));
            // Only complete rows are decoded; a partial row at the end of the data is dropped.
            const size_t complete = inflater.Read(block.data(), wanted * stride) / stride;
            for (size_t r = 0; r < complete; ++r) {
                uint8_t *row = block.data() + r * stride;
                DecodeRow(row, above, rowBytes, pass.StartY + (j + static_cast<int>(r)) * pass.StepY);
                above = row + 1;
            }
            if (complete < wanted) {
                // Short data leaves the rest of the picture transparent; corrupt data is an error.
                inflater.RaiseIfCorrupt();
                return;
            }
            // The last unfiltered row is copied out before the block is refilled, so the next
            // block's first row still has its row above.
            std::memcpy(previous.data(), above, rowBytes);
            above = previous.data();
            j += static_cast<int>(wanted);
        }
    }
}

uint64_t TBGRAReaderPNG::RawValue(const uint8_t *row, int i) const
{
    const int depth = header_.BitDepth;
    // Sub-byte pixels are packed from the high bits: at depth 2, pixel 5 sits in byte 1 at shift
    // 4.
    if (depth < 8) {
        const int perByte = 8 / depth;
        const int shift = (perByte - 1 - i % perByte) * depth;
        return (row[i / perByte] >> shift) & ((1u << depth) - 1);
    }
    const int channels = bitsPerPixel_ / depth;
    uint64_t raw = 0;
    // Whole-byte samples are packed with the first channel lowest, 8 or 16 bits apart; 16-bit
    // samples are read big-endian.
    if (depth == 8) {
        const uint8_t *p = row + static_cast<size_t>(i) * channels;
        for (int c = 0; c < channels; ++c)
            raw |= uint64_t{p[c]} << (8 * c);
    } else {
        const uint8_t *p = row + static_cast<size_t>(i) * channels * 2;
        for (int c = 0; c < channels; ++c)
            raw |= uint64_t{LoadU16BE(p + 2 * c)} << (16 * c);
    }
    return raw;
}

TFPColor TBGRAReaderPNG::RawToColor(uint64_t raw) const
{
    const bool wide = header_.BitDepth == 16;
    const int bits = wide ? 16 : 8;
    const uint64_t mask = wide ? 0xFFFF : 0xFF;
    // An 8-bit sample is widened by 257, so 0x80 becomes 0x8080.
    const auto sample = [&](int index) {
        const auto v = static_cast<uint16_t>((raw >> (bits * index)) & mask);
        return wide ? v : static_cast<uint16_t>(v * 257);
    };
    switch (header_.ColorType) {
    case pcGrey: {
        uint16_t grey = 0;
        // Low grey depths are stretched to 16 bits: the top values 1 at depth 1, 3 at depth 2 and
        // 15 at depth 4 all become 0xFFFF.
        switch (header_.BitDepth) {
        case 1:
            grey = raw ? 0xFFFF : 0;
            break;
        case 2:
            grey = static_cast<uint16_t>(raw * 0x5555);
            break;
        case 4:
            grey = static_cast<uint16_t>(raw * 0x1111);
            break;
        default:
            grey = sample(0);
            break;
        }
        return FPColor(grey, grey, grey);
    }
    case pcRGB:
        return FPColor(sample(0), sample(1), sample(2));
    case pcGreyAlpha:
        return FPColor(sample(0), sample(0), sample(0), sample(1));
    case pcRGBA:
        return FPColor(sample(0), sample(1), sample(2), sample(3));
    default:
        return colTransparent;
    }
}

TBGRAPixel TBGRAReaderPNG::RawToBitmapPixel(uint64_t raw) const
{
    const TFPColor color = RawToColor(raw);
    // Keeps the high byte of each 16-bit channel, so 0x8080 becomes 0x80.
    return {static_cast<uint8_t>(color.red >> 8), static_cast<uint8_t>(color.green >> 8),
            static_cast<uint8_t>(color.blue >> 8), static_cast<uint8_t>(color.alpha >> 8)};
}

void TBGRAReaderPNG::StoreScanlineDirect(int rowIndex, const uint8_t *row)
{
    const PngPass &pass = PngPassGeometry(pass_);
    // Interlaced passes write every StepX-th pixel from StartX; plain pictures use step 1.
    TBGRAPixel *out = bitmapTarget_->ScanLine(rowIndex) + pass.StartX;
    const int step = pass.StepX;
    const int count = passColumns_;
    // The fast paths need 8-bit samples and no tRNS colour; contiguous RGB and RGBA rows go to the
    // bulk helpers. In the RGBA loop below, a zero alpha becomes BGRAPixelTransparent whatever the
    // colour samples were.
    const bool plain8 = header_.BitDepth == 8 && !hasTransparentColor_;
    if (plain8 && step == 1 && header_.ColorType == pcRGB) {
        ExpandRgbToPixels(row, out, static_cast<size_t>(count));
    } else if (plain8 && step == 1 && header_.ColorType == pcRGBA) {
        CopyRgbaToPixels(row, out, static_cast<size_t>(count));
    } else if (plain8 && header_.ColorType == pcRGB) {
        for (int i = 0; i < count; ++i, row += 3, out += step)
            *out = Opaque(row[0], row[1], row[2]);
    } else if (plain8 && header_.ColorType == pcRGBA) {
        for (int i = 0; i < count; ++i, row += 4, out += step)
            *out = row[3] == 0 ? BGRAPixelTransparent : TBGRAPixel{row[0], row[1], row[2], row[3]};
    } else if (plain8 && header_.ColorType == pcGrey) {
        for (int i = 0; i < count; ++i, ++row, out += step)
            *out = Opaque(row[0], row[0], row[0]);
    } else {
        // Other depths, grey with alpha and pictures with a tRNS colour go sample by sample; a
        // tRNS match or a zero alpha gives the transparent pixel.
        for (int i = 0; i < count; ++i, out += step) {
            const uint64_t raw = RawValue(row, i);
            const TBGRAPixel pixel = RawToBitmapPixel(raw);
            *out = IsTransparentSample(raw) || pixel.alpha == 0 ? BGRAPixelTransparent : pixel;
        }
    }
}

void TBGRAReaderPNG::StoreScanline(int rowIndex, const uint8_t *row)
{
    const PngPass &pass = PngPassGeometry(pass_);
    // One writer call per pixel, at x = StartX + i x StepX.
    for (int i = 0; i < passColumns_; ++i)
        (this->*pixelWriter_)(pass.StartX + i * pass.StepX, rowIndex, RawValue(row, i));
}

TBGRAReaderPNG::TPixelWriter TBGRAReaderPNG::ChoosePixelWriter()
{
    // Non-palette pictures are converted to colours. Palette pictures store raw indexes when the
    // image keeps a palette, and looked-up colours otherwise.
    if (header_.ColorType != pcPalette)
        return &TBGRAReaderPNG::WriteConvertedColor;
    if (target_->UsePalette())
        return &TBGRAReaderPNG::WritePaletteIndex;
    return &TBGRAReaderPNG::WritePaletteColor;
}

void TBGRAReaderPNG::WritePaletteIndex(int x, int y, uint64_t raw)
{
    target_->SetPixel(x, y, static_cast<int>(raw));
}

void TBGRAReaderPNG::WritePaletteColor(int x, int y, uint64_t raw)
{
    // A missing palette or an index past its end is an error, so a 4-bit index 12 with 10 entries
    // raises. The same bound covers paletteBitmapPixels_, which was built from that palette.
    if (!palette_ || raw >= static_cast<uint64_t>(palette_->Count()))
        throw FPImageException("Invalid palette index " + std::to_string(raw));
    if (bitmapTarget_)
        bitmapTarget_->ScanLine(y)[x] = paletteBitmapPixels_[raw];
    else
        target_->SetColor(x, y, palette_->Color(static_cast<int>(raw)));
}

void TBGRAReaderPNG::WriteConvertedColor(int x, int y, uint64_t raw)
{
    TFPColor color = RawToColor(raw);
    // Gamma applies to the colour channels only, and the table is indexed by 16-bit channel
    // values.
    if (!gammaTable_.empty()) {
        color.red = gammaTable_[color.red];
        color.green = gammaTable_[color.green];
        color.blue = gammaTable_[color.blue];
    }
    // A tRNS match forces alpha 0. For a bitmap, a zero alpha becomes BGRAPixelTransparent, and
    // any other pixel keeps the high byte of each channel.
    if (IsTransparentSample(raw))
        color.alpha = 0;
    if (!bitmapTarget_) {
        target_->SetColor(x, y, color);
        return;
    }
    bitmapTarget_->ScanLine(y)[x] =
        color.alpha == 0 ? BGRAPixelTransparent
                         : TBGRAPixel{static_cast<uint8_t>(color.red >> 8), static_cast<uint8_t>(color.green >> 8),
                                      static_cast<uint8_t>(color.blue >> 8), static_cast<uint8_t>(color.alpha >> 8)};
}
