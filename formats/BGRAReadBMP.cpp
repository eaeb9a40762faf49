/*
 * Decodes Windows and OS/2 bitmaps in several steps. It parses the info header, checks the layout,
 * loads the palette or bit-field masks, seeks to the pixel rows, and then converts them row by
 * row, either raw or RLE-decoded, into a TBGRABitmap or a generic image. ReadImageData sets the
 * member fields in order: width_, bitsPerPixel_ and compression_ before PrepareRowReading, and the
 * masks before alphaStored_. Preview loads sample evenly spaced stored rows. Icon data then
 * applies the AND mask, and BuildBmpFileHeader synthesises the 14-byte header that headerless data
 * lacks.
 */
#include "BGRAReadBMP.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ReadAheadBuffer.h"
#include "UniversalDrawer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The file header layout is 'BM', the file size, two 16-bit reserved fields at 6 and 8, and the
// pixel offset at 10.
constexpr int FileHeaderSize = 14;
// These are the compression codes of the info header. RequireSupportedLayout refuses anything
// above 3.
constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionRle8 = 1;
constexpr uint32_t CompressionRle4 = 2;
constexpr uint32_t CompressionBitFields = 3;

int PaletteSizeForDepth(int bitsPerPixel)
{
    // Depths 16, 24 and 32 carry their colours directly. Any depth not listed, such as 2, throws.
    switch (bitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    case 16:
    case 24:
    case 32:
        return 0;
    default:
        throw Exception("Invalid bit depth (" + std::to_string(bitsPerPixel) + ")");
    }
}

// Index of the pixel at x in a packed row of 1, 4 or 8 bits, most significant bits first.
int PackedIndex(const uint8_t *row, int x, int bitsPerPixel)
{
    // For example, at 1 bit x=10 gives bit 5 of row[1], and at 4 bits x=3 gives the low nibble of
    // row[1].
    switch (bitsPerPixel) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

void SetPackedIndex(uint8_t *row, int x, int bitsPerPixel, int index)
{
    // Only the RLE depths 4 and 8 reach this. At 4 bits the other nibble of the byte is kept, so
    // x=3 rewrites only the low nibble of row[1].
    if (bitsPerPixel == 4) {
        uint8_t &byte = row[x >> 1];
        byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (index & 15))
                       : static_cast<uint8_t>((byte & 0x0F) | ((index & 15) << 4));
    } else {
        row[x] = static_cast<uint8_t>(index);
    }
}

// A mask's channel lands in a byte through its top 8 bits; narrower fields fill the top of the byte.
int ShiftForMask(uint32_t mask)
{
    if (mask == 0)
        return 0;
    // Take mask 0x7C00: there are 10 trailing zeros and the field is 5 wide, so the shift is 7 and
    // 0x7C00>>7 gives 0xF8. For 0xFF0000 the shift is 16. A negative shift means a left shift in
    // Extract.
    const int trailingZeros = std::countr_zero(mask);
    const int width = std::countr_one(mask >> trailingZeros);
    return trailingZeros + width - 8;
}

} // namespace

// RLE input past the end of the stream reads as 0, which decodes as end-of-row codes, so a
// truncated file cannot make the decoder loop.
class TBGRAReaderBMP::RleInput : public ReadAheadBuffer {
public:
    using ReadAheadBuffer::ReadAheadBuffer;

    // These are the rows still to pass after a delta code. The row where the count reaches zero
    // resumes decoding at ResumeColumn.
    int SkipRows = 0;
    int ResumeColumn = 0;
    // Set by end-of-bitmap, or by a delta past the last row. Every later row then stays index 0.
    bool PictureEnded = false;
};

TBGRAReaderBMP::TBGRAReaderBMP() = default;
TBGRAReaderBMP::~TBGRAReaderBMP() = default;

uint8_t TBGRAReaderBMP::ChannelMask::Extract(uint32_t pixel) const
{
    // A field narrower than 8 bits keeps zeros in its low bits, so a 5-bit field of all ones gives
    // 248, not 255.
    const uint32_t value = pixel & mask;
    return static_cast<uint8_t>((shift >= 0 ? value >> shift : value << -shift) & 255);
}

uint8_t TBGRAReaderBMP::ChannelMask::ExtractScaled(uint32_t pixel) const
{
    if (mask == 0)
        return 0;
    // The arithmetic is 64-bit so that value*255 cannot overflow for a 32-bit mask. For example,
    // mask 0xF000 with field value 8 gives (2040+7)/15 = 136.
    const int lowBit = std::countr_zero(mask);
    const uint64_t range = mask >> lowBit;
    const uint64_t value = (pixel & mask) >> lowBit;
    if (range == 255)
        return static_cast<uint8_t>(value);
    // The field's bits are among the mask's, so the value never passes the range.
    return static_cast<uint8_t>((value * 255 + range / 2) / range);
}

bool TBGRAReaderBMP::ProbeImageData(TStream &stream)
{
    // Headerless layouts have no magic to check, so they are accepted and have no hot spot.
    if (HeaderLayout != bsfWithFileHeader) {
        cursorHotSpot_ = {};
        return true;
    }
    const int64_t fileStart = stream.Position();
    uint8_t header[FileHeaderSize];
    if (stream.Read(header, FileHeaderSize) != FileHeaderSize)
        return false;
    // The offset in the file header counts from the file's start, not from the current position.
    cursorHotSpot_ = {LoadU16LE(header + 6), LoadU16LE(header + 8)};
    pixelDataPosition_ = fileStart + LoadU32LE(header + 10);
    return header[0] == 'B' && header[1] == 'M';
}

TBGRAReaderBMP::InfoHeader TBGRAReaderBMP::ReadInfoHeader(TStream &stream)
{
    const int64_t start = stream.Position();
    uint8_t sizeBytes[4] = {};
    stream.Read(sizeBytes, 4);
    InfoHeader header;
    header.size = LoadU32LE(sizeBytes);
    // A 12-byte header is the OS/2 core form, with 16-bit sizes and no compression, resolution,
    // colour count or masks.
    if (header.size == 12) {
        uint8_t core[8] = {};
        stream.Read(core, 8);
        header.width = LoadU16LE(core);
        header.height = LoadU16LE(core + 2);
        header.bitsPerPixel = LoadU16LE(core + 6);
    } else {
        std::array<uint8_t, 52> fields{};
        // Only the first 52 bytes after the size field are read, and fields past a short header
        // stay zero. For example, size 40 reads 36 bytes and leaves the masks at 0, while size 108
        // reads 52.
        const int64_t stored = std::min<int64_t>(header.size, 56) - 4;
        if (stored > 0)
            stream.Read(fields.data(), stored);
        header.width = static_cast<int32_t>(LoadU32LE(&fields[0]));
        header.height = static_cast<int32_t>(LoadU32LE(&fields[4]));
        header.bitsPerPixel = LoadU16LE(&fields[10]);
        header.compression = LoadU32LE(&fields[12]);
        header.pixelsPerMetreX = LoadU32LE(&fields[20]);
        header.pixelsPerMetreY = LoadU32LE(&fields[24]);
        header.coloursUsed = LoadU32LE(&fields[28]);
        for (int i = 0; i < 4; ++i)
            header.headerMasks[i] = LoadU32LE(&fields[36 + 4 * i]);
    }
    // Jumping to start+size skips any header bytes beyond the fields decoded here.
    stream.SetPosition(start + header.size);
    return header;
}

void TBGRAReaderBMP::RequireSupportedLayout(const InfoHeader &header, bool topDown) const
{
    const uint32_t c = header.compression;
    const int bits = header.bitsPerPixel;
    // RLE8 requires 8 bits, RLE4 requires 4, and bit fields require 16 or 32.
    if (c > CompressionBitFields || (c == CompressionRle8 && bits != 8) || (c == CompressionRle4 && bits != 4) ||
        (c == CompressionBitFields && bits != 16 && bits != 32))
        throw FPImageException("Bad BMP compression mode");
    if (topDown && c != CompressionNone && c != CompressionBitFields)
        throw FPImageException("Top-down bitmaps cannot be compressed");
}

void TBGRAReaderBMP::PrepareRowReading(TStream &stream, const InfoHeader &header, int paletteSize)
{
    // 16-bit pixels always go through masks. Without bit-field compression they use the 5-5-5
    // defaults below.
    bitFields_ = bitsPerPixel_ == 16 || (bitsPerPixel_ == 32 && compression_ == CompressionBitFields);
    if (bitFields_) {
        // Red, green, blue and alpha; only headers of 56 bytes or more hold an alpha mask.
        std::array<uint32_t, 4> values{0x7C00, 0x03E0, 0x001F, 0};
        if (compression_ == CompressionBitFields) {
            if (header.size >= 52) {
                values = header.headerMasks;
                if (header.size < 56)
                    values[3] = 0;
            } else {
                uint8_t bytes[12] = {};
                stream.Read(bytes, 12);
                for (int i = 0; i < 3; ++i)
                    values[i] = LoadU32LE(bytes + 4 * i);
            }
        }
        for (int i = 0; i < 4; ++i)
            masks_[i] = {values[i], ShiftForMask(values[i])};
    } else if (paletteSize > 0) {
        // A smaller coloursUsed loads only that many entries; the rest stay black. Zero, or a
        // count at or above the depth's size, loads the full table.
        const int count = header.coloursUsed > 0 && header.coloursUsed < static_cast<uint32_t>(paletteSize)
                              ? static_cast<int>(header.coloursUsed)
                              : paletteSize;
        // Core headers store 3-byte BGR entries, and the others store BGR plus one unused byte.
        const int entrySize = header.size == 12 ? 3 : 4;
        std::vector<uint8_t> entries(static_cast<size_t>(count) * entrySize, 0);
        stream.Read(entries.data(), static_cast<int64_t>(entries.size()));
        paletteColours_.assign(static_cast<size_t>(paletteSize), colBlack);
        palettePixels_.assign(static_cast<size_t>(paletteSize), BGRA(0, 0, 0));
        for (int i = 0; i < count; ++i) {
            const uint8_t *e = &entries[static_cast<size_t>(i) * entrySize];
            paletteColours_[i] = FPColor8(e[2], e[1], e[0]);
            palettePixels_[i] = BGRA(e[2], e[1], e[0]);
        }
    } else if (header.coloursUsed > 0) {
        // Direct-colour pixels do not index this table, so its bytes are passed over.
        stream.Seek(static_cast<int64_t>(header.coloursUsed) * 4);
    }
    // Rows are padded to 4 bytes. For example, width 3 at 24 bits is 72 bits, and (72+31)/32*4
    // gives 12. CheckedSize guards the product.
    rowSize_ =
        (CheckedSize::Multiply(static_cast<uint64_t>(width_), static_cast<uint64_t>(bitsPerPixel_)) + 31) / 32 * 4;
    row_.assign(static_cast<size_t>(rowSize_), 0);
}

void TBGRAReaderBMP::ReadBmpRow(TStream &stream, int imageRow)
{
    if (rle_) {
        DecodeRleRow(imageRow);
        return;
    }
    // Zero-filling first means a short read leaves zeros rather than the previous row's bytes.
    std::fill(row_.begin(), row_.end(), 0);
    stream.Read(row_.data(), static_cast<int64_t>(rowSize_));
}

void TBGRAReaderBMP::SkipBmpRow(TStream &stream, int imageRow)
{
    // RLE rows must still be decoded, because the codes of skipped rows decide where the next row
    // starts. Uncompressed rows can simply be seeked over.
    if (rle_)
        DecodeRleRow(imageRow);
    else
        stream.Seek(static_cast<int64_t>(rowSize_));
}

void TBGRAReaderBMP::RaiseRleError(int imageRow, int column) const
{
    char offset[17];
    // The stream position is printed as 16 hex digits after "$".
    std::snprintf(offset, sizeof offset, "%016llX", static_cast<unsigned long long>(rle_->StreamPosition()));
    throw FPImageException("Bad BMP RLE chunk at row " + std::to_string(imageRow) + ", col " + std::to_string(column) +
                           ", file offset $" + offset);
}

// Decodes one stored row of RLE8 or RLE4 into the packed row buffer; pixels the codes pass over are index 0.
void TBGRAReaderBMP::DecodeRleRow(int imageRow)
{
    std::fill(row_.begin(), row_.end(), 0);
    RleInput &in = *rle_;
    if (in.PictureEnded)
        return;
    int x = 0;
    // For example, a delta with dy=2 makes the next row blank, with the count at 1. The row after
    // that brings the count to 0 and starts at ResumeColumn.
    if (in.SkipRows > 0) {
        if (--in.SkipRows > 0)
            return;
        x = in.ResumeColumn;
    }
    const int bits = bitsPerPixel_;
    // This is the number of stored rows after this one. For bottom-up files it equals imageRow,
    // because ImageRowOf maps stored index s to fullHeight_-1-s.
    const int rowsAfterThis = bottomUp_ ? imageRow : fullHeight_ - 1 - imageRow;
    // Encoders such as ImageMagick's also encode the padding that rounds a stored row up to
    // 4 bytes; such runs are clipped at the picture's edge, longer ones are refused.
    const int storedWidth = static_cast<int>(rowSize_ * 8 / static_cast<uint64_t>(bits));
    const auto put = [&](int column, int index) {
        if (column < width_)
            SetPackedIndex(row_.data(), column, bits, index);
    };
    for (;;) {
        const int count = in.Next();
        const int value = in.Next();
        // An encoded run repeats value. At 4 bits it alternates the high and low nibbles, so count
        // 5 with 0x12 gives 1,2,1,2,1.
        if (count > 0) {
            if (x + count > storedWidth)
                RaiseRleError(imageRow, x);
            for (int i = 0; i < count; ++i, ++x)
                put(x, bits == 4 ? ((i & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            return;
        } else if (value == 1) {
            in.PictureEnded = true;
            return;
        } else if (value == 2) {
            const int dx = in.Next();
            const int dy = in.Next();
            if (x + dx > storedWidth)
                RaiseRleError(imageRow, x);
            if (dy == 0) {
                x += dx;
                continue;
            }
            // A vertical jump beyond the last stored row leaves every remaining row blank.
            if (dy > rowsAfterThis) {
                in.PictureEnded = true;
                return;
            }
            in.SkipRows = dy;
            in.ResumeColumn = x + dx;
            return;
        } else {
            if (x + value > storedWidth)
                RaiseRleError(imageRow, x);
            // Absolute data is padded to 16 bits. At 4 bits, value 5 needs 3 bytes, so one padding
            // byte is read after them. Both counts stay at or below 255, within data.
            const int byteCount = bits == 4 ? (value + 1) / 2 : value;
            uint8_t data[256];
            for (int i = 0; i < byteCount; ++i)
                data[i] = in.Next();
            for (int i = 0; i < value; ++i, ++x)
                put(x, bits == 4 ? PackedIndex(data, i, 4) : data[i]);
            if (byteCount & 1)
                in.Next();
        }
    }
}

void TBGRAReaderBMP::StoreRowAsPixels(TBGRABitmap &bitmap, int y)
{
    TBGRAPixel *out = bitmap.ScanLine(y);
    const uint8_t *in = row_.data();
    // For 24 and 32 bits the stored byte order is blue, green, red.
    switch (bitsPerPixel_) {
    case 1:
    case 4:
    case 8:
        for (int x = 0; x < width_; ++x)
            out[x] = palettePixels_[PackedIndex(in, x, bitsPerPixel_)];
        break;
    case 16:
        for (int x = 0; x < width_; ++x)
            out[x] = MaskedPixel(LoadU16LE(in + 2 * x));
        break;
    case 24:
        for (int x = 0; x < width_; ++x, in += 3)
            out[x] = BGRA(in[2], in[1], in[0]);
        break;
    case 32:
        for (int x = 0; x < width_; ++x, in += 4) {
            if (bitFields_) {
                out[x] = MaskedPixel(LoadU32LE(in));
            } else if (TransparencyMode == toOpaque) {
                out[x] = BGRA(in[2], in[1], in[0]);
            } else {
                out[x] = BGRA(in[2], in[1], in[0], in[3]);
                nonZeroAlphaSeen_ |= in[3] != 0;
            }
        }
        break;
    }
}

TBGRAPixel TBGRAReaderBMP::MaskedPixel(uint32_t value)
{
    // Colour channels take the field's top bits, while alpha is scaled, so a 1-bit alpha field
    // gives 0 or 255.
    if (!alphaStored_)
        return BGRA(masks_[0].Extract(value), masks_[1].Extract(value), masks_[2].Extract(value));
    const uint8_t alpha = masks_[3].ExtractScaled(value);
    nonZeroAlphaSeen_ |= alpha != 0;
    return BGRA(masks_[0].Extract(value), masks_[1].Extract(value), masks_[2].Extract(value), alpha);
}

void TBGRAReaderBMP::StoreRowAsColours(TFPCustomImage &image, int y)
{
    // Palette images receive the raw index, and other images receive the palette colour.
    if (bitsPerPixel_ <= 8) {
        for (int x = 0; x < width_; ++x) {
            const int index = PackedIndex(row_.data(), x, bitsPerPixel_);
            if (image.UsePalette())
                image.SetPixel(x, y, index);
            else
                image.SetColor(x, y, paletteColours_[index]);
        }
        return;
    }
    // The same channel rules as the direct path, widened to 16 bits.
    TBGRABitmap rowBitmap(width_, 1);
    StoreRowAsPixels(rowBitmap, 0);
    const TBGRAPixel *pixels = rowBitmap.ScanLine(0);
    for (int x = 0; x < width_; ++x)
        image.SetColor(x, y, BGRAToFPColor(pixels[x]));
}

void TBGRAReaderBMP::ApplyBmpResolution(TFPCustomImage &image, const InfoHeader &header) const
{
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image)) {
        bitmap->ResolutionUnit = TResolutionUnit::ruPixelsPerCentimeter;
        // Pixels per metre become pixels per centimetre, so 2835 gives 28.35. Only TBGRABitmap
        // targets receive the resolution.
        bitmap->ResolutionX = header.pixelsPerMetreX / 100.0;
        bitmap->ResolutionY = header.pixelsPerMetreY / 100.0;
    }
}

void TBGRAReaderBMP::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    bool continueReading = true;
    ReportProgress(TFPImgProgressStage::psStarting, 0, false, {}, "", continueReading);
    if (!continueReading)
        return;

    const InfoHeader header = ReadInfoHeader(stream);
    // A negative height marks a top-down file. INT32_MIN is refused because negating it would not
    // fit.
    const bool topDown = header.height < 0;
    RequireSupportedLayout(header, topDown);
    if (header.width <= 0 || header.height == INT32_MIN)
        throw FPImageException("Invalid BMP image size");
    int64_t height = topDown ? -header.height : header.height;
    CheckedSize::RequireImageSize(header.width, height);

    auto *bitmap = dynamic_cast<TBGRABitmap *>(&image);
    // The image is emptied before its palette mode and palette change.
    image.SetSize(0, 0);
    if (!bitmap)
        image.SetUsePalette(header.bitsPerPixel <= 8);
    if (image.UsePalette())
        image.Palette().Clear();

    width_ = static_cast<int>(header.width);
    bitsPerPixel_ = header.bitsPerPixel;
    compression_ = header.compression;
    const int paletteSize = PaletteSizeForDepth(bitsPerPixel_);
    nonZeroAlphaSeen_ = false;
    PrepareRowReading(stream, header, paletteSize);
    // This depends on the masks set by PrepareRowReading, so it must come after that call.
    alphaStored_ = TransparencyMode != toOpaque && (bitFields_ ? masks_[3].mask != 0 : bitsPerPixel_ == 32);
    SeekToPixelData(stream);

    // The stored height of icon data counts the colour rows and the AND-mask rows together.
    if (HeaderLayout == bsfHeaderlessWithMask)
        height /= 2;
    fullHeight_ = static_cast<int>(height);
    // This check relies on the halved height and runs after the seek, so the remaining byte count
    // is measured from the first row.
    RequirePixelData(stream);
    bottomUp_ = !topDown;

    if (paletteSize > 0 && image.UsePalette()) {
        // The entries added are capped at 256 and at the depth's table size.
        const int count =
            header.coloursUsed > 0
                ? std::min<int>(static_cast<int>(std::min<uint32_t>(header.coloursUsed, 256)), paletteSize)
                : paletteSize;
        for (int i = 0; i < count; ++i)
            image.Palette().Add(paletteColours_[i]);
    }

    const int outputHeight = PreviewRowLimit > 0 && PreviewRowLimit < fullHeight_ ? PreviewRowLimit : fullHeight_;
    // The RLE input is released on every exit path, including a cancelled read and an exception.
    struct RleReset {
        std::unique_ptr<RleInput> &rle;
        ~RleReset() { rle.reset(); }
    } rleReset{rle_};
    if (compression_ == CompressionRle8 || compression_ == CompressionRle4)
        rle_ = std::make_unique<RleInput>(stream);

    image.SetSize(width_, outputHeight);
    ApplyBmpResolution(image, header);

    int storedDone = 0;
    int percent = 0;
    for (int k = 0; k < outputHeight && continueReading; ++k) {
        // Stored rows are sampled evenly. With 100 stored rows and 20 output rows, k=1 gives
        // (100+10)/20 = 5, so stored rows 1 to 4 are skipped.
        const int wanted = static_cast<int>((static_cast<int64_t>(k) * fullHeight_ + outputHeight / 2) / outputHeight);
        for (; storedDone < wanted; ++storedDone)
            SkipBmpRow(stream, ImageRowOf(storedDone));
        ReadBmpRow(stream, ImageRowOf(storedDone++));
        // Bottom-up files store the last image row first, so k=0 fills the bottom line.
        const int y = bottomUp_ ? outputHeight - 1 - k : k;
        if (bitmap)
            StoreRowAsPixels(*bitmap, y);
        else
            StoreRowAsColours(image, y);
        // Progress is reported only when the rounded percentage changes.
        const int newPercent = static_cast<int>((static_cast<int64_t>(k + 1) * 100 + outputHeight / 2) / outputHeight);
        if (newPercent != percent) {
            percent = newPercent;
            ReportProgress(TFPImgProgressStage::psRunning, percent, false, {}, "", continueReading);
        }
    }
    // A cancelled read skips the opacity pass and the mask.
    if (!continueReading)
        return;

    // With toAuto, a picture whose stored alpha is zero everywhere is shown opaque rather than
    // invisible.
    if (alphaStored_ && TransparencyMode == toAuto && !nonZeroAlphaSeen_)
        MakeOpaque(image);
    // GiveBack runs before any mask rows are read from the same stream.
    if (rle_)
        rle_->GiveBack();
    if (HeaderLayout == bsfHeaderlessWithMask)
        ReadMask(stream, bitmap, outputHeight);
    ReportProgress(TFPImgProgressStage::psEnding, 100, false, {}, "", continueReading);
}

// Writers may leave a gap before the rows (a colour table that 16 to 32-bit pixels do not use, a palette
// longer than the depth needs, bytes after a large header); the file header says where the rows start.
// An offset pointing back into the headers or past the end is not trusted.
void TBGRAReaderBMP::SeekToPixelData(TStream &stream) const
{
    // Only a position strictly after the headers and before the end is followed; any other offset
    // leaves the stream at the current position.
    if (HeaderLayout != bsfWithFileHeader)
        return;
    if (pixelDataPosition_ > stream.Position() && pixelDataPosition_ < stream.Size())
        stream.SetPosition(pixelDataPosition_);
}

// Uncompressed rows must be in the file (the last row's padding may be missing), so a few bytes
// announcing a huge picture are refused before the bitmap is allocated.
void TBGRAReaderBMP::RequirePixelData(TStream &stream) const
{
    if (compression_ == CompressionRle8 || compression_ == CompressionRle4 || fullHeight_ == 0)
        return;
    // For example, width 3 at 24 bits with 2 rows needs 12 + 9 = 21 bytes, because the last row's
    // padding is not required.
    const uint64_t lastRowBytes = (static_cast<uint64_t>(width_) * bitsPerPixel_ + 7) / 8;
    const uint64_t needed = rowSize_ * static_cast<uint64_t>(fullHeight_ - 1) + lastRowBytes;
    if (needed > static_cast<uint64_t>(std::max<int64_t>(0, stream.Remaining())))
        throw FPImageException("Truncated BMP image data");
}

int TBGRAReaderBMP::ImageRowOf(int storedIndex) const
{
    return bottomUp_ ? fullHeight_ - 1 - storedIndex : storedIndex;
}

void TBGRAReaderBMP::MakeOpaque(TFPCustomImage &image)
{
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image)) {
        // A TBGRABitmap's alpha is 8-bit; the generic path uses 16-bit FPColor, where 0xFFFF is
        // full.
        for (size_t i = 0; i < bitmap->PixelCount(); ++i)
            bitmap->Data()[i].alpha = 255;
        return;
    }
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            TFPColor colour = image.GetColor(x, y);
            colour.alpha = 0xFFFF;
            image.SetColor(x, y, colour);
        }
}

// The AND mask of icons: set bits make opaque pixels transparent; their colour, when not black,
// goes to the XOR mask where the screen is inverted.
void TBGRAReaderBMP::ReadMask(TStream &stream, TBGRABitmap *bitmap, int outputHeight)
{
    if (bitmap)
        bitmap->DiscardXorMask();
    // Mask rows are 1 bit per pixel padded to 4 bytes, so width 16 gives 4 bytes.
    const uint64_t maskRowSize = (static_cast<uint64_t>(width_) + 31) / 32 * 4;
    std::vector<uint8_t> maskRow(static_cast<size_t>(maskRowSize));
    int storedDone = 0;
    for (int k = 0; k < outputHeight; ++k) {
        const int wanted = static_cast<int>((static_cast<int64_t>(k) * fullHeight_ + outputHeight / 2) / outputHeight);
        // Mask rows are sampled exactly like the colour rows, and unwanted rows are seeked over.
        stream.Seek(static_cast<int64_t>(maskRowSize) * (wanted - storedDone));
        // The row read below counts as done, so the next skip starts after it.
        storedDone = wanted + 1;
        std::fill(maskRow.begin(), maskRow.end(), 0);
        stream.Read(maskRow.data(), static_cast<int64_t>(maskRowSize));
        // Non-bitmap images still consume their mask rows, but the mask is not applied.
        if (!bitmap)
            continue;
        const int y = bottomUp_ ? outputHeight - 1 - k : k;
        TBGRAPixel *pixels = bitmap->ScanLine(y);
        for (int x = 0; x < width_; ++x) {
            // Only pixels that are fully opaque and have their mask bit set change.
            if (!PackedIndex(maskRow.data(), x, 1) || pixels[x].alpha != 255)
                continue;
            if (pixels[x].red || pixels[x].green || pixels[x].blue)
                bitmap->NeedXorMask().SetPixelAt(x, y, pixels[x]);
            pixels[x].alpha = 0;
        }
    }
}

TQuickImageInfo TBGRAReaderBMP::PeekImageInfo(TStream &stream)
{
    uint8_t magic[2] = {};
    // Data with or without a file header is accepted. Without 'BM', the two bytes just read are
    // stepped back over.
    if (stream.Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M')
        stream.Seek(FileHeaderSize - 2);
    else
        stream.Seek(-2);
    uint8_t bytes[16] = {};
    stream.Read(bytes, 4);
    const uint32_t headerSize = LoadU32LE(bytes);
    TQuickImageInfo info;
    if (headerSize == 12) {
        stream.Read(bytes, 8);
        info.Width = LoadU16LE(bytes);
        info.Height = LoadU16LE(bytes + 2);
        info.ColorDepth = LoadU16LE(bytes + 6);
    } else if (headerSize >= 16) {
        // The 12 bytes are width, height, planes and bit depth.
        stream.Read(bytes, 12);
        info.Width = static_cast<int32_t>(LoadU32LE(bytes));
        info.Height = static_cast<int32_t>(LoadU32LE(bytes + 4));
        const int bits = LoadU16LE(bytes + 10);
        // Depths above 24 are reported as 24 colour bits plus 8 alpha bits. Header sizes 13 to 15,
        // or under 12, leave the info at its defaults.
        info.ColorDepth = bits > 24 ? 24 : bits;
        info.AlphaDepth = bits > 24 ? 8 : 0;
    }
    return info;
}

std::unique_ptr<TBGRABitmap> TBGRAReaderBMP::DecodeDraftBitmap(TStream &stream, int /*maxWidth*/, int maxHeight,
                                                               int &outOriginalWidth, int &outOriginalHeight)
{
    // A separate reader with the same layout decodes up to twice maxHeight rows. The width is not
    // reduced, and the guard restores the stream position afterwards.
    StreamPositionGuard restore(stream);
    TBGRAReaderBMP draftReader;
    draftReader.HeaderLayout = HeaderLayout;
    draftReader.PreviewRowLimit = 2 * maxHeight;
    auto bitmap = std::make_unique<TBGRABitmap>();
    TUniversalDrawer::LoadFromStream(*bitmap, stream, draftReader);
    outOriginalWidth = bitmap->Width();
    outOriginalHeight = draftReader.FullHeight();
    return bitmap;
}

std::vector<uint8_t> BuildBmpFileHeader(TStream &stream)
{
    StreamPositionGuard restore(stream);
    stream.SetPosition(0);
    uint8_t fields[16] = {};
    stream.Read(fields, 16);
    const uint32_t headerSize = LoadU32LE(fields);
    uint64_t extra = 0;
    if (headerSize == 12) {
        // In the core header the bit depth is at offset 10. Its table has 3-byte entries, so 8
        // bits adds 3<<8 = 768 bytes.
        const int bits = LoadU16LE(fields + 10);
        if (bits == 1 || bits == 2 || bits == 4 || bits == 8)
            extra = 3ull << bits;
    } else if (headerSize >= 16 && headerSize <= 1024 && headerSize <= static_cast<uint64_t>(stream.Size())) {
        std::vector<uint8_t> header(40, 0);
        stream.SetPosition(0);
        stream.Read(header.data(), std::min<int64_t>(headerSize, 40));
        const int bits = LoadU16LE(&header[14]);
        const uint32_t compression = LoadU32LE(&header[16]);
        const uint32_t coloursUsed = LoadU32LE(&header[32]);
        // Bit fields add 12 mask bytes, direct colours add none, and palettes add 4 bytes per
        // entry. For example, a 40-byte header at 8 bits with coloursUsed 0 places the pixels at
        // 40+1024+14 = 1078.
        if (compression == CompressionBitFields)
            extra = 12;
        else if (bits > 8)
            extra = 0;
        else if (coloursUsed > 0)
            extra = 4ull * coloursUsed;
        else
            extra = 4ull << bits;
    } else {
        throw Exception("Invalid header size");
    }
    std::vector<uint8_t> out(FileHeaderSize, 0);
    const uint64_t fileSize = static_cast<uint64_t>(stream.Size()) + FileHeaderSize;
    const uint64_t pixelOffset = headerSize + extra + FileHeaderSize;
    out[0] = 'B';
    out[1] = 'M';
    // Both fields are written little-endian, and the reserved hot-spot fields stay zero.
    for (int i = 0; i < 4; ++i) {
        out[2 + i] = static_cast<uint8_t>(fileSize >> (8 * i));
        out[10 + i] = static_cast<uint8_t>(pixelOffset >> (8 * i));
    }
    return out;
}
