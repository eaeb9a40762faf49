/*
 * Reads Photoshop PSD files in one forward pass. ReadImageData parses the header into width,
 * height, depth and channel state, builds or reads the palette, checks with RequireImageData that
 * the remaining bytes can hold the announced data before sizing the image, takes the resolution
 * from the image resources, skips layer data and, for each row, reads each of the first four
 * channels into channelLines_ for WritePixelRow to convert. The palette, channel buffers, row
 * locations and length table are shared members that Cleanup releases on every exit.
 */
#include "BGRAReadPSD.h"

#include "BGRABitmap.h"
#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr uint16_t ResolutionInfoId = 1005;
constexpr uint32_t PaletteAreaSize = 768;

[[noreturn]] void RaiseUnsupported()
{
    throw Exception("Unknown/Unsupported PSD image type");
}
[[noreturn]] void RaiseReadError()
{
    throw EStreamError("Stream read error");
}

// A negative remaining count counts as zero, so any nonzero need then raises the read error.
void RequireRemaining(const TStream &stream, uint64_t needed)
{
    if (needed > static_cast<uint64_t>(std::max<int64_t>(0, stream.Remaining())))
        RaiseReadError();
}

uint16_t ReadU16BE(TStream &stream)
{
    uint8_t bytes[2];
    stream.ReadBuffer(bytes, 2);
    return LoadU16BE(bytes);
}

uint32_t ReadU32BE(TStream &stream)
{
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    return LoadU32BE(bytes);
}

bool HasPalette(uint16_t mode)
{
    using M = TFPReaderPSD::PsdColorMode;
    // Modes whose pixels go through palette_; RequireSupportedLayout refuses one-sample palette
    // layouts in any other mode.
    return mode == M::pcmBitmap || mode == M::pcmGrayscale || mode == M::pcmIndexed || mode == M::pcmDuotone;
}

bool IsGray(uint16_t mode)
{
    return mode == TFPReaderPSD::pcmGrayscale || mode == TFPReaderPSD::pcmDuotone;
}

uint16_t ClampToWord(int64_t value)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 65535));
}

// C, M, Y and K in 0 ... 65535, ink amounts (0 = no ink).
TFPColor CmykToColor16(int64_t c, int64_t m, int64_t y, int64_t k)
{
    // Each channel is white minus its own ink and black, plus a tenth of the other two inks,
    // clamped to 0 ... 65535: pure cyan (65535, 0, 0, 0) gives red 0, while green and blue reach
    // 65535 + 6553 and clamp to 65535.
    return FPColor(ClampToWord(65535 - c - k + m / 10 + y / 10), ClampToWord(65535 - m - k + c / 10 + y / 10),
                   ClampToWord(65535 - y - k + c / 10 + m / 10));
}

uint16_t UnitToWord(float value)
{
    return static_cast<uint16_t>(std::clamp<long>(std::lrint(value * 65535.0f), 0, 65535));
}

TFPColor LabToColor16(float l, float a, float b)
{
    // Positive a adds to red with weight 0.75, negative a lowers it with full weight; l = 1 with a
    // = b = 0 gives white.
    const float red = a >= 0 ? l + 0.75f * a + 0.25f * b : l + a + 0.25f * b;
    const float green = l - 0.25f * a;
    const float blue = l - b;
    return FPColor(UnitToWord(red), UnitToWord(green), UnitToWord(blue));
}

TFPColor Lab8ToColor16(uint8_t l, uint8_t a, uint8_t b)
{
    // a and b are centred on 128 and scaled by 127: a = 255 gives 1, a = 0 gives about -1.008.
    return LabToColor16(l / 255.0f, (a - 128) / 127.0f, (b - 128) / 127.0f);
}

TFPColor Lab16ToColor16(uint16_t l, uint16_t a, uint16_t b)
{
    return LabToColor16(l / 65535.0f, (a - 32768) / 32767.0f, (b - 32768) / 32767.0f);
}

// The sample's bit pattern, not its float value, is mapped linearly and raised to the gamma.
uint16_t FloatSampleToWord(uint32_t bits, float gamma)
{
    // Patterns up to 1024000000 give 0 and patterns from 1064960000 up give 65535; only the span
    // between them goes through the gamma.
    const auto v = static_cast<float>((static_cast<double>(bits) - 1024000000.0) / 40960000.0);
    if (v <= 0)
        return 0;
    if (v >= 1)
        return 65535;
    return static_cast<uint16_t>(std::lrint(65535.0f * std::pow(v, gamma)));
}

TResolutionUnit ResolutionUnitFromPsd(uint16_t unit)
{
    // Unit 1 is pixels per inch and 2 pixels per centimetre; anything else has no unit.
    switch (unit) {
    case 1:
        return TResolutionUnit::ruPixelsPerInch;
    case 2:
        return TResolutionUnit::ruPixelsPerCentimeter;
    default:
        return TResolutionUnit::ruNone;
    }
}

struct ResourceBlock {
    uint16_t id = 0;
    std::string name;
    std::span<const uint8_t> data;
    size_t length = 0;
};

// The "8BIM" block at the start of `rest`, when its header and data fit inside it.
std::optional<ResourceBlock> ResourceBlockAt(std::span<const uint8_t> rest)
{
    ByteReader in(rest);
    if (in.Remaining() < 7 || std::memcmp(rest.data(), "8BIM", 4) != 0)
        return std::nullopt;
    in.Skip(4);
    ResourceBlock block;
    block.id = in.readU16BE();
    const uint8_t nameLength = in.readU8();
    // The length byte and the name together take an even number of bytes.
    const size_t nameField = nameLength + ((nameLength + 1) % 2);
    if (in.Remaining() < nameField + 4)
        return std::nullopt;
    const auto name = in.readBytes(nameLength);
    block.name.assign(name.begin(), name.end());
    // For a 3-byte name no pad byte follows; for an empty name one does.
    in.Skip(nameField - nameLength);
    const uint32_t dataSize = in.readU32BE();
    if (dataSize > in.Remaining())
        return std::nullopt;
    block.data = in.readBytes(dataSize);
    // A pad byte after odd-sized data is not counted; the caller's byte-by-byte scan steps over
    // it.
    block.length = in.Position();
    return block;
}

} // namespace

bool TBGRAReaderPSD::ProbeImageData(TStream &stream)
{
    try {
        // Any Exception while reading or parsing the header gives false; the guard restores the
        // position either way, and header_ keeps what was parsed.
        StreamPositionGuard restore(stream);
        std::array<uint8_t, HeaderSize> bytes{};
        stream.ReadBuffer(bytes.data(), HeaderSize);
        header_ = ParseHeader(bytes);
        return std::memcmp(header_.Signature.data(), "8BPS", 4) == 0;
    } catch (const Exception &) {
        return false;
    }
}

// False means a progress listener asked to stop; callers then stop reading without raising.
bool TBGRAReaderPSD::Continue(TFPImgProgressStage stage, int percent, const TRect &rect)
{
    bool continueReading = true;
    ReportProgress(stage, percent, false, rect, "", continueReading);
    return continueReading;
}

void TBGRAReaderPSD::ReadImageData(TStream &stream, TFPCustomImage &target)
{
    // Frees the palette and per-row buffers on every exit, including exceptions and cancellation.
    struct Cleanup {
        TBGRAReaderPSD &reader;
        ~Cleanup()
        {
            reader.palette_.reset();
            reader.channelLines_.clear();
            reader.inputLines_.clear();
            reader.lengthTable_.clear();
        }
    } cleanup{*this};
    channelLines_.clear();
    palette_.reset();
    // Reading always starts at position 0, so the PSD header must open the stream.
    stream.SetPosition(0);
    if (!Continue(TFPImgProgressStage::psStarting, 0))
        return;

    std::array<uint8_t, HeaderSize> headerBytes{};
    stream.Read(headerBytes.data(), HeaderSize);
    header_ = ParseHeader(headerBytes);
    if (!Continue(TFPImgProgressStage::psRunning, 0))
        return;
    DecodePsdHeader();
    if (!PrepareColorModeData(stream))
        return;

    TFPCustomImage *image = &target;
    if (OnCreateImage)
        OnCreateImage(*this, image);
    RequireImageData(stream);
    image->SetSize(static_cast<int>(width_), static_cast<int>(height_));
    ReadImageResources(stream, *image);

    const uint32_t layerInfoLength = ReadU32BE(stream);
    RequireRemaining(stream, layerInfoLength);
    // The layer section is skipped unread.
    stream.Seek(layerInfoLength);
    // The value was checked before the image was sized.
    compressed_ = ReadU16BE(stream) == 1;
    if (compressed_ && !ReadLengthTable(stream))
        return;

    if (width_ > 0 && height_ > 0) {
        BuildInputLines(stream);
        const int used = UsedChannels();
        for (uint32_t y = 0; y < height_; ++y) {
            for (int c = 0; c < used; ++c) {
                // Rows of all channels lie one channel after another, so each channel line is
                // reached by seeking to its recorded offset.
                const InputLine &line = inputLines_[static_cast<size_t>(y) * used + c];
                stream.SetPosition(line.offset);
                ReadChannelLine(stream, line.size, c);
            }
            WritePixelRow(*image, static_cast<int>(y));
            // Rows report up to 99 percent: with 200 rows the last row gives lrint(99.0) = 99, and
            // 100 follows after the loop.
            if (!Continue(TFPImgProgressStage::psRunning, static_cast<int>(std::lrint((y + 1) * 99.0 / height_))))
                return;
        }
    }
    if (!Continue(TFPImgProgressStage::psRunning, 100))
        return;
    Continue(TFPImgProgressStage::psEnding, 100, {0, 0, static_cast<int>(width_), static_cast<int>(height_)});
}

void TBGRAReaderPSD::DecodePsdHeader()
{
    if (std::memcmp(header_.Signature.data(), "8BPS", 4) != 0)
        RaiseUnsupported();
    channelCount_ = header_.Channels;
    width_ = header_.Columns;
    height_ = header_.Rows;
    const int channelsInCode = std::min<int>(channelCount_, 4);
    // Depth times at most four channels: 8-bit RGB gives 24, one 16-bit grey channel 16, 8-bit
    // CMYK with an extra channel 32.
    bytesPerPixel_ = static_cast<uint8_t>(header_.Depth * channelsInCode);
    RequireSupportedLayout();
    CheckedSize::RequireImageSize(width_, height_);
    // Bytes in one channel row, rounded up: width 10 takes 2 at depth 1 and 20 at depth 16.
    lineSize_ = (static_cast<uint64_t>(width_) * header_.Depth + 7) / 8;
    channelLines_.assign(static_cast<size_t>(UsedChannels()), std::vector<uint8_t>());
}

// Layouts whose samples the pixel conversion cannot take are refused before the image is sized:
// no channel at all, one palette sample in a mode without a palette, or 16 bits per pixel that
// only grey pictures define.
void TBGRAReaderPSD::RequireSupportedLayout() const
{
    const uint16_t depth = header_.Depth;
    if (channelCount_ == 0 || (depth != 1 && depth != 8 && depth != 16 && depth != 32))
        RaiseUnsupported();
    if ((bytesPerPixel_ == 1 || bytesPerPixel_ == 8) && !HasPalette(header_.Mode))
        RaiseUnsupported();
    if (bytesPerPixel_ == 16 && !IsGray(header_.Mode))
        RaiseUnsupported();
}

int TBGRAReaderPSD::UsedChannels() const
{
    return std::min<int>(channelCount_, 4);
}

bool TBGRAReaderPSD::PrepareColorModeData(TStream &stream)
{
    // The section's length is checked against the stream before anything is built or skipped;
    // bitmap, grey and duotone modes get fixed palettes and ignore the section's bytes.
    const uint32_t length = ReadU32BE(stream);
    RequireRemaining(stream, length);
    switch (header_.Mode) {
    case pcmBitmap:
        CreateBlackAndWhitePalette();
        break;
    case pcmGrayscale:
    case pcmDuotone:
        CreateGrayPalette();
        break;
    case pcmIndexed:
        palette_ = std::make_unique<TFPPalette>();
        // An indexed file with no palette data keeps an empty palette, so its first pixel raises
        // in PaletteColor.
        if (length != 0)
            return ReadIndexedPalette(stream, length);
        break;
    default:
        break;
    }
    stream.Seek(length);
    return true;
}

// The palette lies in three planes: all reds, then all greens, then all blues. Data longer than
// the 768 bytes of a 256-colour palette keeps its first 768 bytes; the rest is skipped.
bool TBGRAReaderPSD::ReadIndexedPalette(TStream &stream, uint32_t length)
{
    const uint32_t kept = std::min(length, PaletteAreaSize);
    std::array<uint8_t, PaletteAreaSize> area{};
    stream.ReadBuffer(area.data(), kept);
    // Length 800 keeps 768 bytes and skips 32; length 300 keeps all 300, giving 100 colours whose
    // reds, greens and blues start at 0, 100 and 200.
    stream.Seek(length - kept);
    if (!Continue(TFPImgProgressStage::psRunning, 0))
        return false;
    const uint32_t count = kept / 3;
    for (uint32_t i = 0; i < count; ++i)
        palette_->Add(FPColor8(area[i], area[count + i], area[2 * count + i]));
    return true;
}

// Compares the sections still to come and the picture data they announce with the bytes that
// remain, and checks the compression, so a file that cannot be decoded never gets its image
// allocated and leaves the target as it was.
void TBGRAReaderPSD::RequireImageData(TStream &stream) const
{
    // The position is restored, so ReadImageData reads these sections again after sizing the
    // image.
    StreamPositionGuard restore(stream);
    const uint32_t resourcesLength = ReadU32BE(stream);
    RequireRemaining(stream, resourcesLength);
    stream.Seek(resourcesLength);
    const uint32_t layerInfoLength = ReadU32BE(stream);
    RequireRemaining(stream, layerInfoLength);
    stream.Seek(layerInfoLength);
    const uint16_t compression = ReadU16BE(stream);
    // 0 is raw data and 1 the run-length packing that ReadChannelLine undoes.
    if (compression > 1)
        throw Exception("Unknown compression type");
    if (width_ == 0)
        return;
    const uint64_t channelRows = static_cast<uint64_t>(channelCount_) * height_;
    // A complete PackBits row takes at least two bytes per 128 bytes of samples.
    const uint64_t perRow = compression == 1 ? 2 + 2 * ((lineSize_ + 127) / 128) : lineSize_;
    RequireRemaining(stream, CheckedSize::Multiply(channelRows, perRow));
}

void TBGRAReaderPSD::ReadImageResources(TStream &stream, TFPCustomImage &image)
{
    const uint32_t length = ReadU32BE(stream);
    RequireRemaining(stream, length);
    std::vector<uint8_t> section(length);
    stream.ReadBuffer(section.data(), length);
    const std::span<const uint8_t> all(section);
    size_t position = 0;
    // A block found is consumed whole; otherwise the scan moves one byte, so padding or unknown
    // bytes are passed over until the next signature.
    while (position < all.size()) {
        if (const auto block = ResourceBlockAt(all.subspan(position))) {
            HandleImageResource(image, block->id, block->name, block->data);
            position += block->length;
        } else {
            ++position;
        }
    }
}

void TBGRAReaderPSD::HandleImageResource(TFPCustomImage &image, uint16_t resourceId, const std::string &,
                                         std::span<const uint8_t> data)
{
    auto *bitmap = dynamic_cast<TBGRABitmap *>(&image);
    // Fourteen bytes cover both fixed-point resolutions, their units and the two bytes skipped
    // between them.
    if (resourceId != ResolutionInfoId || !bitmap || data.size() < 14)
        return;
    ByteReader in(data);
    const uint32_t horizontal = in.readU32BE();
    const uint16_t horizontalUnit = in.readU16BE();
    in.Skip(2);
    const uint32_t vertical = in.readU32BE();
    const uint16_t verticalUnit = in.readU16BE();
    bitmap->ResolutionUnit = ResolutionUnitFromPsd(horizontalUnit);
    // Values are 16.16 fixed point: 72 × 65536 gives 72.
    bitmap->ResolutionX = static_cast<float>(horizontal) / 65536.0f;
    float resolutionY = static_cast<float>(vertical) / 65536.0f;
    // A vertical resolution in another unit is converted to the horizontal one: 254 per inch
    // against a centimetre horizontal unit becomes 100.
    if (bitmap->ResolutionUnit != TResolutionUnit::ruNone && verticalUnit != horizontalUnit && verticalUnit != 0) {
        if (verticalUnit == 1)
            resolutionY /= 2.54f;
        else if (verticalUnit == 2)
            resolutionY *= 2.54f;
    }
    bitmap->ResolutionY = resolutionY;
}

bool TBGRAReaderPSD::ReadLengthTable(TStream &stream)
{
    // One stored count per row of every channel, in channel order, indexed channel × height + row.
    const uint64_t count = static_cast<uint64_t>(channelCount_) * height_;
    RequireRemaining(stream, count * 2);
    std::vector<uint8_t> bytes(static_cast<size_t>(count * 2));
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    lengthTable_.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < lengthTable_.size(); ++i)
        lengthTable_[i] = LoadU16BE(&bytes[2 * i]);
    return Continue(TFPImgProgressStage::psRunning, 0);
}

// Channel rows lie channel by channel in the file; only the channels the pixels use are located.
void TBGRAReaderPSD::BuildInputLines(TStream &stream)
{
    const int used = UsedChannels();
    inputLines_.assign(static_cast<size_t>(height_) * used, InputLine{});
    int64_t offset = stream.Position();
    for (int c = 0; c < used; ++c) {
        for (uint32_t r = 0; r < height_; ++r) {
            // Stored counts are byte counts of the packed row at every depth, as writers store them.
            const int64_t size =
                compressed_ ? lengthTable_[static_cast<size_t>(c) * height_ + r] : static_cast<int64_t>(lineSize_);
            inputLines_[static_cast<size_t>(r) * used + c] = {offset, size};
            // Offsets run down channel 0's rows, then channel 1's: raw rows of 100 bytes with
            // height 2 put channel 0 at p and p + 100 and channel 1 at p + 200.
            offset += size;
        }
    }
    // Rows start zeroed, so a packed row that ends early leaves zeros in its tail.
    for (auto &line : channelLines_)
        line.assign(static_cast<size_t>(lineSize_), 0);
}

bool TBGRAReaderPSD::ReadChannelLine(TStream &stream, int64_t storedSize, int channel)
{
    std::vector<uint8_t> &line = channelLines_[static_cast<size_t>(channel)];
    if (!compressed_) {
        stream.ReadBuffer(line.data(), static_cast<int64_t>(line.size()));
        return true;
    }
    std::vector<uint8_t> packed(static_cast<size_t>(storedSize));
    // Returns false when fewer than storedSize bytes are left, with the row buffer as it was.
    if (stream.Read(packed.data(), storedSize) < storedSize)
        return false;
    size_t in = 0;
    size_t out = 0;
    while (in < packed.size() && out < line.size()) {
        const auto header = static_cast<int8_t>(packed[in++]);
        if (header == -128)
            continue;
        if (header < 0) {
            if (in >= packed.size())
                break;
            // A negative header n repeats the next byte 1 - n times, so -3 gives four copies, cut
            // at the row's end.
            const size_t count = std::min<size_t>(1 - header, line.size() - out);
            std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(out), count, packed[in++]);
            out += count;
        } else {
            // A header n from 0 to 127 copies the next n + 1 bytes, cut by the row's end and by
            // the packed bytes left.
            const size_t count = std::min({static_cast<size_t>(header) + 1, line.size() - out, packed.size() - in});
            std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(in), count,
                        line.begin() + static_cast<std::ptrdiff_t>(out));
            in += count;
            out += count;
        }
    }
    return true;
}

TFPColor TBGRAReaderPSD::PaletteColor(int index) const
{
    // Raised when there is no palette or the index is past its end, an empty indexed palette
    // included.
    if (!palette_ || index >= palette_->Count())
        throw Exception("Palette index " + std::to_string(index) + " out of range");
    return palette_->Color(index);
}

void TBGRAReaderPSD::WritePixelRow(TFPCustomImage &image, int row)
{
    const auto s8 = [&](int c, int x) { return channelLines_[static_cast<size_t>(c)][static_cast<size_t>(x)]; };
    const auto s16 = [&](int c, int x) {
        return LoadU16BE(&channelLines_[static_cast<size_t>(c)][2 * static_cast<size_t>(x)]);
    };
    const auto s32 = [&](int c, int x) {
        return LoadU32BE(&channelLines_[static_cast<size_t>(c)][4 * static_cast<size_t>(x)]);
    };
    // Widens an 8-bit sample to 16 bits: 255 × 257 = 65535.
    const auto w = [](uint8_t v) { return static_cast<uint16_t>(v * 257); };
    const int width = static_cast<int>(width_);
    const uint16_t mode = header_.Mode;
    const bool gray = IsGray(mode);
    const int channels = channelCount_;
    const auto put = [&](auto colourOf) {
        for (int x = 0; x < width; ++x)
            image.SetColor(x, row, colourOf(x));
    };
    switch (bytesPerPixel_) {
    case 1:
        // One 1-bit sample per pixel, most significant bit first; a set bit picks palette entry 0
        // and a clear bit entry 1.
        put([&](int x) { return PaletteColor(((s8(0, x >> 3) >> (7 - (x & 7))) & 1) ? 0 : 1); });
        break;
    case 8:
        put([&](int x) { return PaletteColor(s8(0, x)); });
        break;
    case 16:
        // Sixteen bits are one 16-bit grey channel or two 8-bit channels, grey and alpha.
        if (channels == 1)
            put([&](int x) { return FPColor(s16(0, x), s16(0, x), s16(0, x)); });
        else
            put([&](int x) { return FPColor(w(s8(0, x)), w(s8(0, x)), w(s8(0, x)), w(s8(1, x))); });
        break;
    case 24:
        if (mode == pcmLab)
            put([&](int x) { return Lab8ToColor16(s8(0, x), s8(1, x), s8(2, x)); });
        else
            put([&](int x) { return FPColor(w(s8(0, x)), w(s8(1, x)), w(s8(2, x))); });
        break;
    case 32:
        // Four 32-bit layouts: one float grey channel, 16-bit grey with alpha, 8-bit CMYK, and
        // four other 8-bit channels; any other combination leaves the row unwritten.
        if (gray && channels == 1) {
            put([&](int x) {
                const uint16_t level = FloatSampleToWord(s32(0, x), 1.3f);
                return FPColor(level, level, level);
            });
        } else if (gray && channels == 2) {
            put([&](int x) { return FPColor(s16(0, x), s16(0, x), s16(0, x), s16(1, x)); });
        } else if (!gray && channels > 3 && mode == pcmCMYK) {
            put([&](int x) {
                // Samples are inverted before conversion, so stored 255 in all four channels means
                // no ink and gives white.
                return CmykToColor16(w(255 - s8(0, x)), w(255 - s8(1, x)), w(255 - s8(2, x)), w(255 - s8(3, x)));
            });
        } else if (!gray && channels > 3) {
            put([&](int x) { return FPColor(w(s8(0, x)), w(s8(1, x)), w(s8(2, x)), w(s8(3, x))); });
        }
        break;
    case 48:
        // Three 16-bit channels, converted as Lab or copied as they are.
        if (channels == 3 && mode == pcmLab)
            put([&](int x) { return Lab16ToColor16(s16(0, x), s16(1, x), s16(2, x)); });
        else if (channels == 3)
            put([&](int x) { return FPColor(s16(0, x), s16(1, x), s16(2, x)); });
        break;
    // The depth test rules out two 32-bit grey channels, which also add up to 64 and leave the row
    // unwritten.
    case 64:
        // Like their 8-bit twins, 16-bit pictures of more than four channels take the first four.
        if (channels >= 4 && header_.Depth == 16 && mode == pcmCMYK)
            put([&](int x) {
                return CmykToColor16(65535 - s16(0, x), 65535 - s16(1, x), 65535 - s16(2, x), 65535 - s16(3, x));
            });
        else if (channels >= 4 && header_.Depth == 16)
            put([&](int x) { return FPColor(s16(0, x), s16(1, x), s16(2, x), s16(3, x)); });
        break;
    case 96:
        // Three 32-bit float channels with gamma 2.7; four such channels make 128, which no case
        // writes.
        if (channels == 3)
            put([&](int x) {
                return FPColor(FloatSampleToWord(s32(0, x), 2.7f), FloatSampleToWord(s32(1, x), 2.7f),
                               FloatSampleToWord(s32(2, x), 2.7f));
            });
        break;
    default:
        break;
    }
}
