#include "CheckedSize.h"
#include "Format.h"
#include "ImagingCanvas.h"
#include "ImagingConversion.h"
#include "ImagingJpeg.h"
#include "ImagingNetworkGraphics.h"
#include "ImagingPngFilters.h"
#include "ImagingResize.h"
#include "ImagingZLib.h"
#include "PixelBytes.h"
#include "RedBlueSwap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace Imaging {

namespace {

constexpr int Adam7StartRow[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int Adam7StartColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int Adam7RowStep[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr int Adam7ColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

bool IsBlackThenWhite(const std::vector<uint8_t> &palette)
{
    static const std::vector<uint8_t> blackWhite = {0, 0, 0, 255, 255, 255};
    return palette == blackWhite;
}

int SamplesPerPixel(uint8_t colorType)
{
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The kit format of a colour type and bit depth; Unknown outside the table.
TImageFormat PngPixelFormat(const TIHDR &header, const std::vector<uint8_t> &lastPalette)
{
    const uint8_t depth = header.BitDepth;
    switch (header.ColorType) {
    case 0:
        return depth == 1                               ? ifBinary
               : depth == 2 || depth == 4 || depth == 8 ? ifGray8
               : depth == 16                            ? ifGray16
                                                        : ifUnknown;
    case 2:
        return depth == 8 ? ifR8G8B8 : depth == 16 ? ifR16G16B16 : ifUnknown;
    case 3:
        if (depth == 1 && IsBlackThenWhite(lastPalette))
            return ifBinary;
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 ? ifIndex8 : ifUnknown;
    case 4:
        return depth == 8 ? ifA8Gray8 : depth == 16 ? ifA16Gray16 : ifUnknown;
    case 6:
        return depth == 8 ? ifA8R8G8B8 : depth == 16 ? ifA16R16G16B16 : ifUnknown;
    default:
        return ifUnknown;
    }
}

// Undoes one row's filter into `target`; `prior` is the unfiltered row above (zeros for the first).
void UnfilterRow(uint8_t filter, const uint8_t *row, const uint8_t *prior, uint8_t *target, size_t bytes, size_t bpp)
{
    switch (filter) {
    case 0:
        std::memcpy(target, row, bytes);
        break;
    case 1:
        for (size_t i = 0; i < bytes; ++i)
            target[i] = static_cast<uint8_t>(row[i] + (i >= bpp ? target[i - bpp] : 0));
        break;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            target[i] = static_cast<uint8_t>(row[i] + prior[i]);
        break;
    case 3:
        for (size_t i = 0; i < bytes; ++i)
            target[i] = static_cast<uint8_t>(row[i] + ((i >= bpp ? target[i - bpp] : 0) + prior[i]) / 2);
        break;
    case 4:
        for (size_t i = 0; i < bytes; ++i)
            target[i] = static_cast<uint8_t>(
                row[i] + PaethPredictor(i >= bpp ? target[i - bpp] : 0, prior[i], i >= bpp ? prior[i - bpp] : 0));
        break;
    default:
        // An unknown filter leaves the target row as it is.
        break;
    }
}

// Bytes of one stored row of `width` pixels.
uint64_t RowBytes(uint64_t width, int bitsPerPixel)
{
    return (width * static_cast<uint64_t>(bitsPerPixel) + 7) / 8;
}

uint64_t PassWidth(int pass, int64_t width)
{
    if (Adam7StartColumn[pass] >= width)
        return 0;
    return static_cast<uint64_t>((width + Adam7ColumnStep[pass] - Adam7StartColumn[pass] - 1) / Adam7ColumnStep[pass]);
}

uint64_t PassHeight(int pass, int64_t height)
{
    if (Adam7StartRow[pass] >= height)
        return 0;
    return static_cast<uint64_t>((height + Adam7RowStep[pass] - Adam7StartRow[pass] - 1) / Adam7RowStep[pass]);
}

// The geometry of one frame's stored data.
struct StoredLayout {
    int64_t width, height;
    int bitsPerPixel;
    size_t filterBpp;
    size_t rowBytes;
    bool interlaced;

    uint64_t InflatedSize() const
    {
        if (!interlaced)
            return static_cast<uint64_t>(height) * (rowBytes + 1);
        uint64_t total = 0;
        for (int pass = 0; pass < 7; ++pass) {
            const uint64_t passWidth = PassWidth(pass, width);
            if (passWidth > 0)
                total += PassHeight(pass, height) * (RowBytes(passWidth, bitsPerPixel) + 1);
        }
        return total;
    }
};

// Hands out the stored rows of the inflated data one after another. Data that ends inside a row
// gives that row zero-padded; after it there are no more rows, and the picture keeps its zeros.
class StoredRows {
public:
    explicit StoredRows(const std::vector<uint8_t> &data) : data_(data) {}

    const uint8_t *Next(size_t bytes)
    {
        if (at_ >= data_.size())
            return nullptr;
        const uint8_t *row = data_.data() + at_;
        const size_t left = data_.size() - at_;
        at_ += std::min(bytes, left);
        if (left >= bytes)
            return row;
        at_ = data_.size();
        padded_.assign(bytes, 0);
        std::copy_n(row, left, padded_.begin());
        return padded_.data();
    }

private:
    const std::vector<uint8_t> &data_;
    size_t at_ = 0;
    std::vector<uint8_t> padded_;
};

// Both unfilter the rows the data holds and give how many picture rows, from the top, they reach.
int64_t UnfilterProgressive(const StoredLayout &layout, const std::vector<uint8_t> &data, uint8_t *picture)
{
    StoredRows rows(data);
    std::vector<uint8_t> zero(layout.rowBytes, 0);
    const uint8_t *prior = zero.data();
    for (int64_t y = 0; y < layout.height; ++y) {
        const uint8_t *row = rows.Next(layout.rowBytes + 1);
        if (!row)
            return y;
        uint8_t *target = picture + static_cast<size_t>(y) * layout.rowBytes;
        UnfilterRow(row[0], row + 1, prior, target, layout.rowBytes, layout.filterBpp);
        prior = target;
    }
    return layout.height;
}

int64_t UnfilterInterlaced(const StoredLayout &layout, const std::vector<uint8_t> &data, uint8_t *picture)
{
    StoredRows stored(data);
    std::vector<uint8_t> rows[2] = {std::vector<uint8_t>(layout.rowBytes + 1),
                                    std::vector<uint8_t>(layout.rowBytes + 1)};
    const int bits = layout.bitsPerPixel;
    int64_t reached = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t passWidth = PassWidth(pass, layout.width);
        if (passWidth == 0)
            continue;
        const size_t passBytes = RowBytes(passWidth, bits);
        std::fill(rows[0].begin(), rows[0].end(), 0);
        std::fill(rows[1].begin(), rows[1].end(), 0);
        int current = 0;
        for (int64_t y = Adam7StartRow[pass]; y < layout.height; y += Adam7RowStep[pass]) {
            const uint8_t *data = stored.Next(passBytes + 1);
            if (!data)
                return reached;
            reached = std::max(reached, y + 1);
            uint8_t *row = rows[current].data();
            UnfilterRow(data[0], data + 1, rows[1 - current].data(), row, passBytes, layout.filterBpp);
            uint8_t *target = picture + static_cast<size_t>(y) * layout.rowBytes;
            for (uint64_t i = 0; i < passWidth; ++i) {
                const uint64_t column = Adam7StartColumn[pass] + i * Adam7ColumnStep[pass];
                if (bits >= 8) {
                    const size_t bpp = static_cast<size_t>(bits / 8);
                    std::memcpy(target + column * bpp, row + i * bpp, bpp);
                } else {
                    // Sub-byte samples, most significant bits first, are OR-ed into place.
                    const uint64_t from = i * bits, to = column * bits;
                    const int sample = (row[from / 8] >> (8 - bits - from % 8)) & ((1 << bits) - 1);
                    target[to / 8] |= static_cast<uint8_t>(sample << (8 - bits - to % 8));
                }
            }
            current = 1 - current;
        }
    }
    return reached;
}

// Sub-byte rows to one byte per pixel; grey samples scaled to the full 8-bit range.
void UnpackSamples(const StoredLayout &layout, const std::vector<uint8_t> &picture, bool grey, int64_t rows,
                   TImageData &image)
{
    const int bits = layout.bitsPerPixel;
    const int scale = !grey ? 1 : bits == 1 ? 255 : bits == 2 ? 85 : 17;
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t *row = picture.data() + static_cast<size_t>(y) * layout.rowBytes;
        uint8_t *target = image.Row(static_cast<int>(y));
        for (int64_t x = 0; x < layout.width; ++x) {
            const uint64_t at = static_cast<uint64_t>(x) * bits;
            const int sample = (row[at / 8] >> (8 - bits - at % 8)) & ((1 << bits) - 1);
            target[x] = static_cast<uint8_t>(sample * scale);
        }
    }
}

// The helpers below change the first `bytes` of the picture: the rows the data reached. The rows
// below stay zero, which each of them would leave as it is.

// MNG's intrapixel differencing: red and blue were stored minus green.
void UndoIntrapixelFilter(TImageData &image, size_t bytes, int sampleBytes, int samples)
{
    const size_t bpp = static_cast<size_t>(sampleBytes * samples);
    uint8_t *pixel = image.Bits.data();
    for (uint64_t i = 0; i < bytes / bpp; ++i, pixel += bpp) {
        if (sampleBytes == 1) {
            pixel[0] = static_cast<uint8_t>(pixel[0] + pixel[1]);
            pixel[2] = static_cast<uint8_t>(pixel[2] + pixel[1]);
        } else {
            uint16_t s[3];
            std::memcpy(s, pixel, 6);
            s[0] = static_cast<uint16_t>(s[0] + s[1]);
            s[2] = static_cast<uint16_t>(s[2] + s[1]);
            std::memcpy(pixel, s, 6);
        }
    }
}

// Decodes PNG-coded data of a frame; a size or a colour type and bit depth outside the table
// leave the image empty, so the load reports the file.
void DecodePNGFrame(int32_t width, int32_t height, const TIHDR &header, const std::vector<uint8_t> &data,
                    const std::vector<uint8_t> &lastPalette, TImageData &image)
{
    ReleaseImage(image);
    const TImageFormat format = PngPixelFormat(header, lastPalette);
    if (width <= 0 || height <= 0 || format == ifUnknown)
        return;
    // The picture is allocated first: its size bounds every buffer below, and the kit's limits
    // refuse forged sizes before anything else is allocated.
    if (!AllocateImage(width, height, format, image))
        return;
    const int samples = SamplesPerPixel(header.ColorType);
    StoredLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerPixel = header.BitDepth * samples;
    layout.filterBpp = static_cast<size_t>((layout.bitsPerPixel + 7) / 8);
    layout.rowBytes = RowBytes(static_cast<uint64_t>(width), layout.bitsPerPixel);
    layout.interlaced = header.InterlaceMethod == 1;

    const std::vector<uint8_t> inflated = DecompressBuf(data.data(), data.size(), layout.InflatedSize());
    const bool unpack = header.BitDepth < 8 && format != ifBinary;
    std::vector<uint8_t> packed;
    uint8_t *picture = image.Bits.data();
    if (unpack) {
        packed.assign(layout.rowBytes * static_cast<size_t>(height), 0);
        picture = packed.data();
    }
    const int64_t rows = layout.interlaced ? UnfilterInterlaced(layout, inflated, picture)
                                           : UnfilterProgressive(layout, inflated, picture);
    if (unpack)
        UnpackSamples(layout, packed, header.ColorType == 0, rows, image);

    const size_t bytes = static_cast<size_t>(rows) * image.RowBytes();
    const int sampleBytes = header.BitDepth == 16 ? 2 : 1;
    if (header.BitDepth == 16)
        SwapSampleBytes16(image.Bits.data(), bytes);
    if (header.ColorType == 2 || header.ColorType == 6) {
        SwapRedAndBlue(image.Bits.data(), bytes, static_cast<size_t>(sampleBytes * samples), sampleBytes);
        if (header.FilterMethod == 64)
            UndoIntrapixelFilter(image, bytes, sampleBytes, samples);
    }
}

// Which stored pixels of a larger picture a smaller one keeps: each kept pixel is the stored pixel
// its left or top edge falls in, as the nearest-neighbour resize picks them.
class NearestSampling {
public:
    NearestSampling(int64_t storedSide, int64_t keptSide) : stored_(storedSide), kept_(keptSide) {}
    // The kept lines [first, end) that stored line `line` gives.
    int64_t First(int64_t line) const { return (line * kept_ + stored_ - 1) / stored_; }
    int64_t End(int64_t line) const { return First(line + 1); }
    int64_t StoredOf(int64_t kept) const { return kept * stored_ / kept_; }

private:
    int64_t stored_, kept_;
};

// Decodes grey PNG-coded data of `width` x `height` pixels straight into a picture of `keptWidth`
// x `keptHeight`, as decoding it whole and resizing it with nearest-neighbour sampling would: the
// data is inflated a row at a time and only the kept pixels are stored, so a stored size far
// larger than the picture costs two rows. The picture gets the format decoding it whole gives.
void DecodeGreySampled(int32_t width, int32_t height, const TIHDR &header, const std::vector<uint8_t> &data,
                       int32_t keptWidth, int32_t keptHeight, TImageData &image)
{
    ReleaseImage(image);
    const TImageFormat format = PngPixelFormat(header, {});
    if (width <= 0 || height <= 0 || format == ifUnknown)
        return;
    // Two rows of the stored width are kept: a width no picture may have is refused.
    if (width > CheckedSize::MaxDimension)
        throw EImagingError(Format("Image too large: %d x %d", {width, height}));
    if (!AllocateImage(keptWidth, keptHeight, format, image))
        return;
    const int bits = header.BitDepth;
    const int scale = bits == 1 ? 1 : bits == 2 ? 85 : bits == 4 ? 17 : 1;
    const NearestSampling rows(height, keptHeight), columns(width, keptWidth);
    std::vector<int64_t> storedColumns(static_cast<size_t>(keptWidth));
    for (int32_t x = 0; x < keptWidth; ++x)
        storedColumns[static_cast<size_t>(x)] = columns.StoredOf(x);
    // Stores the kept pixels of stored row `y`, whose pixel `i` lies in column start + i * step.
    // Binary rows are whole bytes of eight pixels each.
    const size_t keptRowBytes = format == ifBinary ? static_cast<size_t>(keptWidth + 7) / 8 : image.RowBytes();
    const auto keep = [&](int64_t y, const uint8_t *row, int64_t start, int64_t step, uint64_t count) {
        for (int64_t t = rows.First(y); t < rows.End(y) && t < keptHeight; ++t) {
            uint8_t *target = image.Bits.data() + static_cast<size_t>(t) * keptRowBytes;
            for (int32_t x = 0; x < keptWidth; ++x) {
                const int64_t column = storedColumns[static_cast<size_t>(x)] - start;
                if (column < 0 || column % step != 0 || static_cast<uint64_t>(column / step) >= count)
                    continue;
                const uint64_t i = static_cast<uint64_t>(column / step);
                if (bits == 16) {
                    const auto value = static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
                    std::memcpy(target + 2 * static_cast<size_t>(x), &value, 2);
                } else if (bits == 8) {
                    target[x] = row[i];
                } else {
                    const uint64_t at = i * static_cast<uint64_t>(bits);
                    const int sample = (row[at / 8] >> (8 - bits - at % 8)) & ((1 << bits) - 1);
                    if (format == ifBinary)
                        target[x / 8] |= static_cast<uint8_t>(sample << (7 - x % 8));
                    else
                        target[x] = static_cast<uint8_t>(sample * scale);
                }
            }
        }
    };

    TInflater inflater(data.data(), data.size());
    const size_t filterBpp = static_cast<size_t>((bits + 7) / 8);
    const size_t fullRowBytes = RowBytes(static_cast<uint64_t>(width), bits);
    std::vector<uint8_t> stored(fullRowBytes + 1),
        rowsOfPass[2] = {std::vector<uint8_t>(fullRowBytes), std::vector<uint8_t>(fullRowBytes)};
    // The next stored row of `bytes` bytes; zero-padded where the data ends inside it, and after
    // that there is none, as when the whole data is inflated first.
    bool ended = false;
    const auto next = [&](size_t bytes) -> const uint8_t * {
        if (ended)
            return nullptr;
        const size_t got = inflater.Read(stored.data(), bytes);
        if (got == 0 || got < bytes)
            ended = true;
        if (got == 0)
            return nullptr;
        std::fill(stored.begin() + static_cast<std::ptrdiff_t>(got),
                  stored.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
        return stored.data();
    };
    const bool interlaced = header.InterlaceMethod == 1;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int64_t startRow = interlaced ? Adam7StartRow[pass] : 0;
        const int64_t rowStep = interlaced ? Adam7RowStep[pass] : 1;
        const int64_t startColumn = interlaced ? Adam7StartColumn[pass] : 0;
        const int64_t columnStep = interlaced ? Adam7ColumnStep[pass] : 1;
        const uint64_t passWidth = interlaced ? PassWidth(pass, width) : static_cast<uint64_t>(width);
        if (passWidth == 0)
            continue;
        const size_t passBytes = RowBytes(passWidth, bits);
        std::fill(rowsOfPass[0].begin(), rowsOfPass[0].end(), 0);
        std::fill(rowsOfPass[1].begin(), rowsOfPass[1].end(), 0);
        int current = 0;
        for (int64_t y = startRow; y < height; y += rowStep) {
            const uint8_t *row = next(passBytes + 1);
            if (!row)
                return;
            uint8_t *unfiltered = rowsOfPass[current].data();
            UnfilterRow(row[0], row + 1, rowsOfPass[1 - current].data(), unfiltered, passBytes, filterBpp);
            keep(y, unfiltered, startColumn, columnStep, passWidth);
            current = 1 - current;
        }
    }
}

// A tRNS or bKGD colour as four 16-bit values in blue, green, red, alpha order.
using ColorRecord = std::array<uint16_t, 4>;

ColorRecord ReadColorRecord(const std::vector<uint8_t> &bytes, bool colourFrame, int greyScale)
{
    uint8_t raw[8] = {};
    std::memcpy(raw, bytes.data(), std::min<size_t>(bytes.size(), 8));
    ColorRecord record{};
    for (int i = 0; i < 4; ++i)
        record[static_cast<size_t>(i)] = static_cast<uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
    if (colourFrame)
        std::swap(record[0], record[2]);
    record[0] = static_cast<uint16_t>(record[0] * greyScale);
    return record;
}

// The key's pixel with full alpha and the background's with none, in the keyed format.
void KeyPixels(TImageFormat format, const ColorRecord &key, const ColorRecord &background, uint8_t *keyed,
               uint8_t *cleared)
{
    const int channels = format == ifA8Gray8 || format == ifA16Gray16 ? 1 : 3;
    if (format == ifA8Gray8 || format == ifA8R8G8B8) {
        for (int c = 0; c < channels; ++c) {
            keyed[c] = static_cast<uint8_t>(key[static_cast<size_t>(c)]);
            cleared[c] = static_cast<uint8_t>(background[static_cast<size_t>(c)]);
        }
        keyed[channels] = 255;
        cleared[channels] = 0;
        return;
    }
    uint16_t key16[4], cleared16[4];
    for (int c = 0; c < channels; ++c) {
        key16[c] = key[static_cast<size_t>(c)];
        cleared16[c] = background[static_cast<size_t>(c)];
    }
    key16[channels] = 65535;
    cleared16[channels] = 0;
    std::memcpy(keyed, key16, static_cast<size_t>(channels + 1) * 2);
    std::memcpy(cleared, cleared16, static_cast<size_t>(channels + 1) * 2);
}

TImageFormat KeyedFormat(TImageFormat format)
{
    switch (format) {
    case ifGray8:
        return ifA8Gray8;
    case ifGray16:
        return ifA16Gray16;
    case ifR8G8B8:
        return ifA8R8G8B8;
    case ifR16G16B16:
        return ifA16R16G16B16;
    default:
        return ifUnknown;
    }
}

// Palette, transparency and background of the frame's chunks applied to its decoded image.
void ApplyChunkSettings(const TFrameInfo &frame, TImageData &image)
{
    if (!TestImage(image))
        return;
    const bool colourFrame = frame.IsJpegFrame ? frame.JHDR.ColorType == 10 || frame.JHDR.ColorType == 14
                                               : frame.IHDR.ColorType == 2 || frame.IHDR.ColorType == 6;
    const bool lowBitGrey =
        !frame.IsJpegFrame && (frame.IHDR.ColorType == 0 || frame.IHDR.ColorType == 4) && frame.IHDR.BitDepth < 8;
    const int greyScale = !lowBitGrey ? 1 : frame.IHDR.BitDepth == 1 ? 255 : frame.IHDR.BitDepth == 2 ? 85 : 17;
    const TImageFormatInfo &info = PixelFormatInfo(image.Format);

    if (info.IsIndexed) {
        image.Palette.assign(256, 0xFFFFFFFFu);
        const std::vector<uint8_t> &rgb = frame.Palette.Bytes();
        for (size_t i = 0; i < std::min<size_t>(frame.PaletteEntries(), 256); ++i)
            image.Palette[i] =
                0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        for (size_t i = 0; i < std::min<size_t>(frame.Transparency.size(), 256); ++i)
            image.Palette[i] = (image.Palette[i] & 0x00FFFFFFu) | uint32_t(frame.Transparency[i]) << 24;
        return;
    }
    // Transparency bytes mean nothing to a picture with its own alpha, and a colour key
    // cannot be shown in formats the key gives no alpha (Binary).
    const TImageFormat keyed = KeyedFormat(image.Format);
    if (frame.Transparency.empty() || info.HasAlphaChannel || keyed == ifUnknown)
        return;
    const ColorRecord key = ReadColorRecord(frame.Transparency.Bytes(), colourFrame, greyScale);
    const ColorRecord background =
        frame.Background.empty() ? key : ReadColorRecord(frame.Background, colourFrame, greyScale);
    ConvertPixelFormat(image, keyed);
    uint8_t keyPixel[8], clearedPixel[8];
    KeyPixels(keyed, key, background, keyPixel, clearedPixel);
    ReplaceColor(image, WholeImage(image), keyPixel, clearedPixel);
}

// The first image of JPEG data held in a frame's buffer; empty when the data has none.
TImageData DecodeJpegData(const std::vector<uint8_t> &data)
{
    TMetadata ownMetadata;
    auto jpeg = TImageFileFormat::CreateFileFormat<TCustomIOJpegFileFormat>(&ownMetadata);
    TMemoryStream stream(data);
    jpeg->SetIOStream(&stream);
    TDynImageDataArray images;
    if (!jpeg->DecodeImages(stream, images, true) || images.empty())
        return {};
    return std::move(images[0]);
}

void DecodeJNGFrame(const TFrameInfo &frame, TImageData &image)
{
    ReleaseImage(image);
    const TJHDR &header = frame.JHDR;
    if (header.SampleDepth == 12)
        // 12-bit samples are beyond the 8-bit decoder: the frame shows black, with its alpha.
        AllocateImage(frame.FrameWidth, frame.FrameHeight, ifR8G8B8, image);
    else
        image = DecodeJpegData(frame.JDATMemory);
    const bool wantsAlpha = header.ColorType == 12 || header.ColorType == 14;
    if (!wantsAlpha || !TestImage(image) || (image.Format != ifGray8 && image.Format != ifR8G8B8))
        return;

    TImageData alpha;
    if (header.AlphaCompressionMethod != 0) {
        alpha = DecodeJpegData(frame.JDAAMemory);
    } else {
        TIHDR alphaHeader;
        alphaHeader.BitDepth = header.AlphaSampleDepth;
        alphaHeader.ColorType = 0;
        alphaHeader.FilterMethod = header.AlphaFilterMethod;
        alphaHeader.InterlaceMethod = header.AlphaInterlaceMethod;
        // An alpha picture larger than the colour picture is shrunk to it while it is decoded.
        if (frame.FrameWidth > image.Width || frame.FrameHeight > image.Height)
            DecodeGreySampled(frame.FrameWidth, frame.FrameHeight, alphaHeader, frame.IDATMemory, image.Width,
                              image.Height, alpha);
        else
            DecodePNGFrame(frame.FrameWidth, frame.FrameHeight, alphaHeader, frame.IDATMemory, {}, alpha);
    }
    if (!TestImage(alpha))
        return;
    // Binary (1-bit alpha), wider grey and colour alpha all become one grey byte per pixel.
    if (alpha.Format != ifGray8)
        ConvertPixelFormat(alpha, ifGray8);
    if (alpha.Width != image.Width || alpha.Height != image.Height)
        ResizeImage(alpha, image.Width, image.Height, rfNearest);
    const bool grey = image.Format == ifGray8;
    ConvertPixelFormat(image, grey ? ifA8Gray8 : ifA8R8G8B8);
    const size_t bpp = grey ? 2 : 4;
    for (size_t i = 0; i < alpha.Bits.size() && (i + 1) * bpp <= image.Bits.size(); ++i)
        image.Bits[i * bpp + bpp - 1] = alpha.Bits[i];
}

// Decodes frame `index` of the reader's list into `image`, with its chunk settings.
void DecodeFrame(const TNGFileLoader &loader, size_t index, TImageData &image, bool jpegFramesToo)
{
    const TFrameInfo &frame = loader.Frames[index];
    // A frame without data would be a picture of nothing but zeros, however large it claims to be.
    if (!frame.IsJpegFrame && frame.IDATMemory.empty())
        RaiseImaging(Format(SErrorLoadingChunk, {std::string("IDAT")}));
    if (!frame.IsJpegFrame)
        DecodePNGFrame(frame.FrameWidth, frame.FrameHeight, frame.IHDR, frame.IDATMemory,
                       loader.Frames.back().Palette.Bytes(), image);
    else if (jpegFramesToo)
        DecodeJNGFrame(frame, image);
    ApplyChunkSettings(frame, image);
}

// Reads the chunk stream and always stores the file's metadata, also when the read fails.
template <class Decode> bool ReadAndDecode(TNGFileLoader &loader, TStream &stream, Decode decode)
{
    try {
        const bool result = loader.LoadFile(stream) && decode();
        loader.StoreFileMetadata();
        return result;
    } catch (...) {
        loader.StoreFileMetadata();
        throw;
    }
}

} // namespace

bool TPNGFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    TNGFileLoader loader(*this);
    return ReadAndDecode(loader, stream, [&] {
        const size_t count = loader.Frames.size();
        if (count == 0)
            return false;
        // An animation control declaring no frames leaves a file that is not animated.
        const bool animate = loader.FileType == ngAPNG && loader.acTL.NumFrames > 0 && LoadAnimated();
        images.assign(count, TImageData());
        if (onlyFirstImage) {
            // Only the frame the first picture is made of: the default image, or the first
            // animation frame when the default image stands outside the animation.
            const size_t first = animate ? TAPNGAnimator::FirstShownFrame(loader.acTL, loader.Frames) : 0;
            DecodeFrame(loader, first, images[first], false);
            const bool composed = animate && TAPNGAnimator::Compose(images, loader.acTL, loader.Frames, 1);
            if (composed && images.empty())
                return false;
            TImageData shown = std::move(composed ? images[0] : images[first]);
            // assign() would copy the picture; it is moved.
            images.clear();
            images.push_back(std::move(shown));
            return true;
        }
        for (size_t i = 0; i < count; ++i)
            DecodeFrame(loader, i, images[i], false);
        if (animate)
            TAPNGAnimator::Compose(images, loader.acTL, loader.Frames);
        return true;
    });
}

bool TMNGFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    TNGFileLoader loader(*this);
    return ReadAndDecode(loader, stream, [&] {
        if (loader.Frames.empty()) {
            // Nothing to show: one transparent picture of the animation's size.
            images.assign(1, TImageData());
            const uint32_t width = loader.MHDR.FrameWidth, height = loader.MHDR.FrameHeight;
            if (width <= INT32_MAX && height <= INT32_MAX)
                AllocateImage(width, height, ifDefault, images[0]);
            return true;
        }
        const size_t count = onlyFirstImage ? 1 : loader.Frames.size();
        images.assign(count, TImageData());
        for (size_t i = 0; i < count; ++i)
            DecodeFrame(loader, i, images[i], true);
        return true;
    });
}

bool TJNGFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    (void)onlyFirstImage;
    TNGFileLoader loader(*this);
    return ReadAndDecode(loader, stream, [&] {
        if (loader.Frames.empty())
            return false;
        images.assign(1, TImageData());
        DecodeFrame(loader, 0, images[0], true);
        return true;
    });
}

} // namespace Imaging
