/*
 * Loads and saves PBM, PGM, PPM, PAM and float maps. Loading runs a PortableMapReader over the
 * stream to parse the header into TPortableMapInfo and checks that header. It then allocates the
 * picture, fills it through one plain or raw sample reader and stretches the samples to the full
 * range. After loading, the reader seeks the stream back over any bytes it buffered but did not
 * use. Saving converts the picture to a format the map can hold, works out depth, sample size and
 * MAXVAL from that format, and writes a text header followed by plain or raw samples. Each map's
 * class declares its identifiers and options, and its EncodeImages picks the format id and binary
 * flag before calling SaveMap.
 */
#include "ImagingPortableMaps.h"

#include "AsciiBlanks.h"
#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingOptions.h"
#include "ImagingPixelRows.h"
#include "NumberText.h"
#include "PixelBytes.h"
#include "RedBlueSwap.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <optional>

namespace Imaging {

namespace {

// Option identifiers under which PGM and PPM register the shared saveBinary_ flag.
constexpr int PgmSaveBinaryOption = 50;
constexpr int PpmSaveBinaryOption = 51;
constexpr size_t ReadBufferSize = 16384;
constexpr const char *TruncatedMessage = "Truncated PNM data";

// One row per tuple type, holding its PAM name, expected DEPTH and pixel formats: format8 is used
// for samples of at most 8 bits, and format16 for 16-bit samples.
struct TupleTypeRow {
    TTupleType type;
    const char *name;
    int depth; // 0: not checked
    TImageFormat format8, format16;
};

// RowOf indexes this table by the enum's value, so the rows must keep the enum's order. Bitmap
// rows give 8-bit formats either way, since IsValidHeader refuses 16-bit bitmaps.
constexpr TupleTypeRow TupleTypes[] = {
    {ttInvalid, "INVALID", 0, ifUnknown, ifUnknown},
    {ttBlackAndWhite, "BLACKANDWHITE", 1, ifGray8, ifGray8},
    {ttGrayScale, "GRAYSCALE", 1, ifGray8, ifGray16},
    {ttRGB, "RGB", 3, ifR8G8B8, ifR16G16B16},
    {ttBlackAndWhiteAlpha, "BLACKANDWHITE_ALPHA", 2, ifA8Gray8, ifA8Gray8},
    {ttGrayScaleAlpha, "GRAYSCALE_ALPHA", 2, ifA8Gray8, ifA16Gray16},
    {ttRGBAlpha, "RGB_ALPHA", 4, ifA8R8G8B8, ifA16R16G16B16},
    {ttGrayScaleFP, "GRAYSCALEFP", 0, ifR32F, ifR32F},
    {ttRGBFP, "RGBFP", 0, ifB32G32R32F, ifB32G32R32F},
};

const TupleTypeRow &RowOf(TTupleType type)
{
    return TupleTypes[static_cast<size_t>(type)];
}

bool IsFloatMap(TTupleType type)
{
    return type == ttGrayScaleFP || type == ttRGBFP;
}

bool IsBitmap(TTupleType type)
{
    return type == ttBlackAndWhite || type == ttBlackAndWhiteAlpha;
}

// Reads header tokens and samples through one buffer, remembering how the first line ended.
class PortableMapReader {
public:
    explicit PortableMapReader(TStream &stream) : stream_(stream) {}

    // Takes one byte and refills the buffer when it is used up; returns nullopt at the end of the
    // data. Until the first line feed, it records whether any carriage return came before it.
    std::optional<uint8_t> Next()
    {
        if (position_ == filled_ && !Refill())
            return std::nullopt;
        const uint8_t byte = buffer_[position_++];
        if (!firstLineEnded_) {
            carriageReturnSeen_ = carriageReturnSeen_ || byte == '\r';
            // Only the first line is tracked: once this is true, the block is skipped on every
            // later byte.
            firstLineEnded_ = byte == '\n';
        }
        return byte;
    }

    // Unlike Next, it does not advance and does not update the first-line tracking.
    std::optional<uint8_t> Peek()
    {
        if (position_ == filled_ && !Refill())
            return std::nullopt;
        return buffer_[position_];
    }

    // The next blank-separated token after blanks and "#" comments; "" at the end of the data.
    // The blank that ends it is taken too.
    std::string Token()
    {
        std::optional<uint8_t> byte;
        for (;;) {
            byte = Next();
            if (!byte)
                return "";
            // A comment runs up to and including its line feed, and scanning for a token starts
            // again after it.
            if (*byte == '#') {
                while ((byte = Next()) && *byte != '\n') {
                }
                continue;
            }
            if (!IsXmlWhitespace(*byte))
                break;
        }
        std::string token(1, static_cast<char>(*byte));
        // Cleared so that a token ending at the end of the data leaves no delimiter, and EndHeader
        // then consumes nothing.
        delimiter_ = 0;
        while ((byte = Next())) {
            if (IsXmlWhitespace(*byte)) {
                delimiter_ = *byte;
                break;
            }
            token += static_cast<char>(*byte);
        }
        return token;
    }

    int32_t Integer()
    {
        const std::string token = Token();
        int32_t value = 0;
        // Any token TryStrToInt rejects raises an imaging error that quotes the token.
        if (!TryStrToInt(token, value))
            RaiseImaging(Format("\"%s\" is an invalid integer", {token}));
        return value;
    }

    // Binary data follows the header after exactly one blank, a carriage return with its line feed
    // counting as one: the blank that ended the last token, plus the line feed after a carriage return.
    void EndHeader()
    {
        if (delimiter_ == '\r' && Peek() == uint8_t{'\n'})
            Next();
    }

    // Whether anything follows the header: binary samples start right after it, text samples
    // after blanks, which are passed over.
    bool HasPixelData(bool binary)
    {
        std::optional<uint8_t> byte;
        // Only blanks are passed over here; a "#" counts as pixel data.
        while (!binary && (byte = Peek()) && IsXmlWhitespace(*byte))
            Next();
        return Peek().has_value();
    }

    // Copies up to `count` bytes; fewer when the data ends.
    int64_t ReadRaw(uint8_t *target, int64_t count)
    {
        // Buffered bytes are used first. The rest is read straight from the stream into the
        // target, which leaves the buffer empty, so a later GiveBack seeks by nothing.
        const int64_t buffered = std::min<int64_t>(count, static_cast<int64_t>(filled_ - position_));
        std::copy_n(buffer_.data() + position_, buffered, target);
        position_ += static_cast<size_t>(buffered);
        return buffered + (count > buffered ? stream_.Read(target + buffered, count - buffered) : 0);
    }

    // Puts the stream back at the first byte not used.
    void GiveBack()
    {
        // Moves the stream back by the bytes buffered but not consumed. For example, with 16384
        // bytes filled and 20 used, the stream moves back 16364 bytes. Bytes already consumed stay
        // consumed.
        stream_.Seek(-static_cast<int64_t>(filled_ - position_));
        position_ = filled_ = 0;
    }

    // Whether the first line ended in a carriage return and line feed (so far as it was read).
    bool FirstLineEndsWithCrLf() const { return firstLineEnded_ && carriageReturnSeen_; }

private:
    bool Refill()
    {
        position_ = 0;
        // A negative read count is clamped to 0 and treated as the end of the data.
        filled_ = static_cast<size_t>(std::max<int64_t>(0, stream_.Read(buffer_.data(), ReadBufferSize)));
        return filled_ > 0;
    }

    TStream &stream_;
    std::array<uint8_t, ReadBufferSize> buffer_{};
    size_t position_ = 0;
    size_t filled_ = 0;
    // The blank that ended the last token; EndHeader uses it.
    uint8_t delimiter_ = 0;
    bool firstLineEnded_ = false;
    bool carriageReturnSeen_ = false;
};

void SetBitsFromMaxVal(TPortableMapInfo &info)
{
    // For example, MAXVAL 255 gives 8 bits and 256 gives 16. Values above 65535 still give 16
    // here, and IsValidHeader refuses them.
    info.BitCount = info.MaxVal < 256 ? 8 : 16;
}

// PAM: WIDTH, HEIGHT, DEPTH, MAXVAL, TUPLTYPE, ENDHDR, in this order and no other.
bool ReadPamHeader(PortableMapReader &reader, TPortableMapInfo &info)
{
    // Compares whole tokens. Comments between them are skipped by Token, but any other keyword or
    // order makes the header unreadable.
    const auto keyword = [&](const char *expected) { return reader.Token() == expected; };
    if (!keyword("WIDTH"))
        return false;
    info.Width = reader.Integer();
    if (!keyword("HEIGHT"))
        return false;
    info.Height = reader.Integer();
    if (!keyword("DEPTH"))
        return false;
    info.Depth = reader.Integer();
    if (!keyword("MAXVAL"))
        return false;
    info.MaxVal = reader.Integer();
    if (!keyword("TUPLTYPE"))
        return false;
    // Tuple names are matched without regard to case. An unknown name leaves TupleType unchanged,
    // and IsValidHeader then refuses the header.
    const QByteArray name = QByteArray::fromStdString(reader.Token()).toUpper();
    for (const TupleTypeRow &row : TupleTypes)
        if (row.type != ttInvalid && name == row.name)
            info.TupleType = row.type;
    if (!keyword("ENDHDR"))
        return false;
    // BitCount comes from MAXVAL alone, not from the tuple type.
    SetBitsFromMaxVal(info);
    info.HasPAMHeader = true;
    return true;
}

// The header; its TupleType stays ttInvalid for what is no map of ours.
TPortableMapInfo ReadHeader(PortableMapReader &reader, const TFormatSettings &floatFormat)
{
    TPortableMapInfo info;
    // The first byte is taken without a check; the second one is the format id, or 0 at the end of
    // the data, which falls to the default case.
    reader.Next();
    info.FormatId = static_cast<char>(reader.Next().value_or(0));
    switch (info.FormatId) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6': {
        info.Width = reader.Integer();
        info.Height = reader.Integer();
        const bool bitmap = info.FormatId == '1' || info.FormatId == '4';
        if (bitmap) {
            // Bitmaps have no MAXVAL token. BitCount 1 makes PixelFormatOf choose the 8-bit
            // format.
            info.MaxVal = 1;
            info.BitCount = 1;
        } else {
            info.MaxVal = reader.Integer();
            SetBitsFromMaxVal(info);
        }
        const bool colour = info.FormatId == '3' || info.FormatId == '6';
        info.Depth = colour ? 3 : 1;
        info.TupleType = bitmap ? ttBlackAndWhite : colour ? ttRGB : ttGrayScale;
        break;
    }
    case '7':
        if (!ReadPamHeader(reader, info))
            return TPortableMapInfo{};
        break;
    case 'F':
    case 'f': {
        info.Width = reader.Integer();
        info.Height = reader.Integer();
        // A positive scale means big-endian floats, and a negative one little-endian. A token that
        // does not parse counts as 0, so "-1.0" and garbage alike give little-endian.
        double scale = 0;
        if (!TryStrToFloat(reader.Token(), scale, floatFormat))
            scale = 0;
        info.IsBigEndian = scale > 0;
        const bool colour = info.FormatId == 'F';
        info.TupleType = colour ? ttRGBFP : ttGrayScaleFP;
        info.Depth = colour ? 3 : 1;
        info.BitCount = colour ? 96 : 32;
        break;
    }
    default:
        // An unknown id returns the info as read, with no tuple type.
        return info;
    }
    const std::string binaryIds = "4567Ff";
    // P1 to P3 are text; P4 to P7 and float maps are binary.
    info.Binary = binaryIds.find(info.FormatId) != std::string::npos;
    if (info.Binary) {
        reader.EndHeader();
        // The first line's end decides the byte order of 16-bit samples.
        if (!IsFloatMap(info.TupleType))
            info.IsBigEndian = !reader.FirstLineEndsWithCrLf();
    }
    return info;
}

bool IsValidHeader(const TPortableMapInfo &info)
{
    if (info.Width < 1 || info.Height < 1 || info.TupleType == ttInvalid)
        return false;
    // 96 is the colour float map's three 32-bit floats a pixel.
    const int bits = info.BitCount;
    if (bits != 1 && bits != 8 && bits != 16 && bits != 32 && bits != 96)
        return false;
    // Float maps have no MAXVAL and are checked for neither MAXVAL nor depth.
    if (IsFloatMap(info.TupleType))
        return true;
    // MAXVAL 0 would divide by zero when rescaling; larger than 16 bits cannot be held.
    if (info.MaxVal < 1 || info.MaxVal > 65535)
        return false;
    // Refuses PAM bitmap tuple types whose MAXVAL is above 255.
    if (IsBitmap(info.TupleType) && bits == 16)
        return false;
    // For example, a PAM "RGB" with DEPTH 4 is refused; the float rows would never reach this
    // check.
    return info.Depth == RowOf(info.TupleType).depth;
}

// Plain bitmaps: one "0" or "1" a pixel, blanks ignored; "1" is black.
void ReadPlainBitmap(PortableMapReader &reader, TImageData &image)
{
    // The picture is 8-bit grey, one byte a pixel.
    for (uint8_t &pixel : image.Bits) {
        std::optional<uint8_t> byte;
        // Blanks are skipped but "#" comments are not, so one raises the error below.
        while ((byte = reader.Next()) && IsXmlWhitespace(*byte)) {
        }
        // The end of the data also fails here and raises with empty text.
        if (byte != uint8_t{'0'} && byte != uint8_t{'1'})
            RaiseImaging(
                Format("\"%s\" is an invalid integer", {byte ? std::string(1, static_cast<char>(*byte)) : ""}));
        // "1" gives 0 (black) and "0" gives 255.
        pixel = *byte == '1' ? 0 : 255;
    }
}

// Plain grey and pixel maps: decimal samples, red, green, blue for colour; samples past MAXVAL clipped.
void ReadPlainSamples(PortableMapReader &reader, const TPortableMapInfo &info, TImageData &image)
{
    // Negative samples become 0 and larger ones become MAXVAL; RescaleSamples stretches them
    // afterwards.
    const auto sample = [&] { return static_cast<uint32_t>(std::clamp(reader.Integer(), 0, info.MaxVal)); };
    const size_t pixels = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
    const int channels = info.Depth;
    // Wide samples are stored low byte first.
    const bool wide = info.BitCount == 16;
    uint8_t *out = image.Bits.data();
    for (size_t i = 0; i < pixels; ++i) {
        std::array<uint32_t, 3> values{};
        for (int c = 0; c < channels; ++c)
            values[static_cast<size_t>(c)] = sample();
        // Memory order is blue, green, red.
        for (int c = 0; c < channels; ++c) {
            // Reversed order: for colour, c = 0 writes values[2], the blue sample. For grey, the
            // one sample is written.
            const uint32_t v = values[static_cast<size_t>(channels - 1 - c)];
            if (wide) {
                *out++ = static_cast<uint8_t>(v);
                *out++ = static_cast<uint8_t>(v >> 8);
            } else {
                *out++ = static_cast<uint8_t>(v);
            }
        }
    }
}

// Raw bitmaps: rows of whole bytes, most significant bit first, bit 1 black. A short file keeps its
// missing rows at 0.
void ReadRawBitmap(PortableMapReader &reader, TImageData &image)
{
    // Each row is padded to whole bytes: a width of 10 takes 2 bytes and ignores the last 6 bits.
    const size_t rowBytes = (static_cast<size_t>(image.Width) + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < image.Height; ++y) {
        if (reader.ReadRaw(row.data(), static_cast<int64_t>(rowBytes)) < static_cast<int64_t>(rowBytes))
            return;
        uint8_t *out = image.Row(y);
        for (int x = 0; x < image.Width; ++x)
            out[x] = (row[static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
}

// Reverses the bytes inside each whole group; a trailing partial group is left as it is.
void ReverseEach(uint8_t *bytes, size_t size, size_t group)
{
    for (size_t i = 0; i + group <= size; i += group)
        std::reverse(bytes + i, bytes + i + group);
}

// Reads the samples the file holds and gives the picture's bytes they reach, whole pixels from the
// top; a short file leaves the rest zero, which the conversions and the rescaling would keep.
size_t ReadRawSamples(PortableMapReader &reader, const TPortableMapInfo &info, TImageData &image)
{
    if (IsFloatMap(info.TupleType)) {
        // Float maps store their bottom row first.
        const size_t rowBytes = image.RowBytes();
        // The topmost row filled so far; the rows from top down to the bottom hold data.
        int top = image.Height;
        while (top > 0) {
            const int64_t got = reader.ReadRaw(image.Row(top - 1), static_cast<int64_t>(rowBytes));
            if (got <= 0)
                break;
            --top;
            // A partial row still counts as filled before the loop stops. For example, with a
            // height of 3, two full rows and half a row fill rows 2 and 1 and half of row 0,
            // leaving top at 0.
            if (static_cast<size_t>(got) < rowBytes)
                break;
        }
        if (info.IsBigEndian)
            ReverseEach(image.Row(top), static_cast<size_t>(image.Height - top) * rowBytes, 4);
        // The whole size is returned; RescaleSamples skips float maps anyway.
        return image.Size;
    }
    const int sampleBytes = info.BitCount / 8;
    const auto pixelBytes = static_cast<size_t>(info.Depth * sampleBytes);
    const auto read = static_cast<size_t>(std::max<int64_t>(0, reader.ReadRaw(image.Bits.data(), int64_t(image.Size))));
    // Rounds the bytes read up to whole pixels, capped at the picture's size. For example, with
    // 6-byte pixels, 13 bytes read give 18.
    const size_t covered = std::min<size_t>(image.Size, (read + pixelBytes - 1) / pixelBytes * pixelBytes);
    uint8_t *bits = image.Bits.data();
    if (IsBitmap(info.TupleType))
        for (size_t i = 0; i < covered; ++i)
            bits[i] = static_cast<uint8_t>(-bits[i]);
    if (info.TupleType == ttRGB || info.TupleType == ttRGBAlpha)
        SwapRedAndBlue(bits, covered, pixelBytes, sampleBytes);
    if (sampleBytes == 2 && info.IsBigEndian)
        SwapSampleBytes16(bits, covered);
    return covered;
}

// Samples of MAXVAL below the full range are stretched to it; larger ones are clipped first, so
// the product stays within 32 bits. Only the first `bytes` hold samples.
void RescaleSamples(const TPortableMapInfo &info, TImageData &image, size_t bytes)
{
    const TTupleType type = info.TupleType;
    // Bitmaps already hold 0 or 255, and floats are left as read.
    if (!(type == ttGrayScale || type == ttRGB || type == ttGrayScaleAlpha || type == ttRGBAlpha))
        return;
    // 255 for 8 bits, 65535 for 16.
    const auto full = static_cast<uint32_t>((1u << info.BitCount) - 1);
    const auto maxVal = static_cast<uint32_t>(info.MaxVal);
    if (full == maxVal)
        return;
    uint8_t *bits = image.Bits.data();
    if (info.BitCount == 8) {
        for (size_t i = 0; i < bytes; ++i)
            bits[i] = static_cast<uint8_t>(std::min<uint32_t>(bits[i], maxVal) * 255 / maxVal);
        return;
    }
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        // For example, with MAXVAL 1023, sample 512 gives 512 * 65535 / 1023 = 32799. The largest
        // product, 65535 * 65535, fits in 32 bits.
        const uint32_t sample = std::min<uint32_t>(bits[i] | bits[i + 1] << 8, maxVal) * 65535 / maxVal;
        bits[i] = static_cast<uint8_t>(sample);
        bits[i + 1] = static_cast<uint8_t>(sample >> 8);
    }
}

TImageFormat PixelFormatOf(const TPortableMapInfo &info)
{
    const TupleTypeRow &row = RowOf(info.TupleType);
    // BitCount 1, 8, 32 and 96 all take format8; float rows hold the same format in both columns.
    return info.BitCount == 16 ? row.format16 : row.format8;
}

} // namespace

const char *TupleTypeName(TTupleType type)
{
    return RowOf(type).name;
}

void TPortableMapFileFormat::DeclareFormat()
{
    SetFeatures({ffLoad, ffSave});
    // Binary saving is on until the option is changed.
    saveBinary_ = OptionBool(true);
    // Fixed separators keep the float map scale parsed the same in every locale.
    floatFormat_.DecimalSeparator = '.';
    floatFormat_.ThousandSeparator = ',';
}

void TPortableMapFileFormat::SetIdentifiers(char first, char second)
{
    // The two characters ProbeStream accepts after "P".
    identifiers_[0] = first;
    identifiers_[1] = second;
}

bool TPortableMapFileFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    uint8_t head[4] = {};
    // Reads at most 4 bytes and seeks back by exactly what it read, so the stream is where it was.
    const int64_t read = std::max<int64_t>(0, stream->Read(head, 4));
    stream->Seek(-read);
    // Needs "P", one of the two ids and a blank: "P5\n" passes, "P50" does not.
    return read >= 3 && head[0] == 'P' && (head[1] == identifiers_[0] || head[1] == identifiers_[1]) &&
           IsXmlWhitespace(head[2]);
}

bool TPortableMapFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool)
{
    PortableMapReader reader(stream);
    const TPortableMapInfo info = ReadHeader(reader, floatFormat_);
    if (!IsValidHeader(info)) {
        // Returns the buffered bytes the header did not use; the bytes the header consumed stay
        // consumed.
        reader.GiveBack();
        return false;
    }
    // A header alone would give a picture of nothing but zeros, however large it claims to be.
    if (!reader.HasPixelData(info.Binary))
        RaiseImaging(TruncatedMessage);
    TImageData image;
    AllocateImage(info.Width, info.Height, PixelFormatOf(info), image);
    // The plain and bitmap readers leave this as the whole picture for rescaling.
    size_t samples = image.Size;
    // P1 is read as text bits, P2 and P3 as text samples, and P4 as packed bits. P5, P6, P7 and
    // float maps are read as raw samples.
    if (info.FormatId == '1')
        ReadPlainBitmap(reader, image);
    else if (!info.Binary)
        ReadPlainSamples(reader, info, image);
    else if (info.FormatId == '4')
        ReadRawBitmap(reader, image);
    else
        samples = ReadRawSamples(reader, info, image);
    // Given back after the samples, so a caller can read what follows this picture.
    reader.GiveBack();
    RescaleSamples(info, image, samples);
    images.push_back(std::move(image));
    return true;
}

namespace {

// Writes decimal samples, breaking the line after a pixel once more than 65 characters stand on it.
class PlainSampleWriter {
public:
    explicit PlainSampleWriter(TStream &stream) : stream_(stream) {}

    // Counts the characters written since the last line break. The break comes only after a whole
    // pixel, so lines can pass 65. For example, after six "255 255 255 " pixels, 72 characters
    // stand on the line and the line is broken.
    void Pixel(const std::string &text)
    {
        stream_.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        written_ += text.size();
        if (written_ > 65) {
            stream_.WriteByte('\n');
            written_ = 0;
        }
    }

private:
    TStream &stream_;
    size_t written_ = 0;
};

void WriteLine(TStream &stream, const std::string &line)
{
    stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
    stream.WriteByte('\n');
}

void WritePlainSamples(TStream &stream, const TImageData &image, const TPortableMapInfo &info)
{
    const int sampleBytes = info.BitCount / 8;
    const size_t pixels = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
    // Memory samples are 1 or 2 bytes, low byte first.
    const auto sampleAt = [&](size_t pixel, int channel) {
        const uint8_t *p =
            image.Bits.data() +
            (pixel * static_cast<size_t>(info.Depth) + static_cast<size_t>(channel)) * static_cast<size_t>(sampleBytes);
        return sampleBytes == 2 ? p[0] | p[1] << 8 : p[0];
    };
    PlainSampleWriter writer(stream);
    for (size_t i = 0; i < pixels; ++i) {
        if (info.Depth == 1)
            writer.Pixel(Format("%d ", {sampleAt(i, 0)}));
        else
            writer.Pixel(Format("%d %d %d ", {sampleAt(i, 2), sampleAt(i, 1), sampleAt(i, 0)}));
    }
}

// Rows as the file holds them: samples most significant byte first, colour as red, green, blue
// (and alpha); float maps little-endian as they lie, bottom row first.
void WriteRawSamples(TStream &stream, const TImageData &image, const TPortableMapInfo &info)
{
    if (IsFloatMap(info.TupleType)) {
        // Written little-endian, which matches the "-1" scale SaveMap writes in the header.
        for (int y = image.Height - 1; y >= 0; --y)
            stream.WriteBuffer(image.Row(y), static_cast<int64_t>(image.RowBytes()));
        return;
    }
    const bool colour = info.TupleType == ttRGB || info.TupleType == ttRGBAlpha;
    const int sampleBytes = info.BitCount / 8;
    // Each row is copied so the picture itself is not swapped.
    std::vector<uint8_t> row(image.RowBytes());
    for (int y = 0; y < image.Height; ++y) {
        std::copy_n(image.Row(y), row.size(), row.begin());
        if (colour)
            SwapRedAndBlue(row.data(), row.size(), static_cast<size_t>(info.Depth * sampleBytes), sampleBytes);
        if (sampleBytes == 2)
            SwapSampleBytes16(row.data(), row.size());
        stream.WriteBuffer(row.data(), static_cast<int64_t>(row.size()));
    }
}

} // namespace

bool TPortableMapFileFormat::SaveMap(TStream &stream, TDynImageDataArray &images, int index, TPortableMapInfo info)
{
    TImageData converted;
    // What gets written is the reference returned here; `converted` is declared in this scope so
    // that it outlives it.
    const TImageData &image = PrepareImageForSaving(images[static_cast<size_t>(index)], converted);
    const TImageFormatInfo &format = PixelFormatInfo(image.Format);
    info.Width = image.Width;
    info.Height = image.Height;
    info.Depth = format.ChannelCount;
    // For example, ifA16R16G16B16 has 8 bytes over 4 channels, which gives 16 bits; ifR32F gives
    // 32.
    info.BitCount = format.BytesPerPixel / format.ChannelCount * 8;
    // PGM, PPM and PAM leave the tuple type unset so the format decides it; PFM sets it before the
    // call.
    if (info.TupleType == ttInvalid) {
        if (format.HasGrayChannel)
            info.TupleType = format.HasAlphaChannel ? ttGrayScaleAlpha : ttGrayScale;
        else
            info.TupleType = format.HasAlphaChannel ? ttRGBAlpha : ttRGB;
    }
    const bool floatMap = IsFloatMap(info.TupleType);
    // 255 or 65535 for integer maps. Float maps get 0, which their header never writes.
    info.MaxVal = floatMap ? 0 : static_cast<int32_t>((1u << info.BitCount) - 1);

    WriteLine(stream, std::string("P") + info.FormatId);
    if (info.HasPAMHeader) {
        WriteLine(stream, Format("%s %d", {"WIDTH", info.Width}));
        WriteLine(stream, Format("%s %d", {"HEIGHT", info.Height}));
        WriteLine(stream, Format("%s %d", {"DEPTH", info.Depth}));
        WriteLine(stream, Format("%s %d", {"MAXVAL", info.MaxVal}));
        WriteLine(stream, Format("%s %s", {"TUPLTYPE", TupleTypeName(info.TupleType)}));
        WriteLine(stream, "ENDHDR");
    } else {
        WriteLine(stream, Format("%d", {info.Width}));
        WriteLine(stream, Format("%d", {info.Height}));
        // Only PGM and PPM write a MAXVAL line here. Bitmap tuple types would write none, but PBM
        // does not save.
        if (info.TupleType == ttGrayScale || info.TupleType == ttRGB)
            WriteLine(stream, Format("%d", {info.MaxVal}));
        if (floatMap)
            WriteLine(stream, "-1");
    }
    if (info.Binary)
        WriteRawSamples(stream, image, info);
    else
        WritePlainSamples(stream, image, info);
    // Always reports success.
    return true;
}

namespace {

// Grey and pixel maps keep 16-bit samples for floats, grey of more than a byte a channel and colour
// of more than 4 bytes a pixel.
bool NeedsWideSamples(const TImageFormatInfo &info)
{
    // For example, Gray16 has 2 bytes on 1 channel, so it is wide. A8R8G8B8 has 4 bytes and stays
    // 8-bit. R16G16B16 has 6 bytes, so it is wide.
    return info.IsFloatingPoint ||
           (info.HasGrayChannel && info.ChannelCount > 0 && info.BytesPerPixel / info.ChannelCount > 1) ||
           (!info.HasGrayChannel && info.BytesPerPixel >= 5);
}

} // namespace

void TPBMFileFormat::DeclareFormat()
{
    TPortableMapFileFormat::DeclareFormat();
    SetName("Portable Bit Map");
    SetFormatMasks("*.pbm");
    SetIdentifiers('1', '4');
    // Declares loading alone, after the base call declared both load and save.
    SetFeatures({ffLoad});
}

void TPGMFileFormat::DeclareFormat()
{
    TPortableMapFileFormat::DeclareFormat();
    SetName("Portable Gray Map");
    SetFormatMasks("*.pgm");
    SetSupportedFormats({ifGray8, ifGray16});
    SetIdentifiers('2', '5');
    // Lets the shared saveBinary_ flag be set through this option.
    RegisterFormatOption(PgmSaveBinaryOption, &saveBinary_);
}

bool TPGMFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TPortableMapInfo info;
    // '5' is binary, '2' is text.
    info.FormatId = saveBinary_ ? '5' : '2';
    info.Binary = saveBinary_ != 0;
    return SaveMap(stream, images, index, info);
}

void TPGMFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    ConvertPixelFormat(image, NeedsWideSamples(info) ? ifGray16 : ifGray8);
}

void TPPMFileFormat::DeclareFormat()
{
    TPortableMapFileFormat::DeclareFormat();
    SetName("Portable Pixel Map");
    SetFormatMasks("*.ppm");
    SetSupportedFormats({ifR8G8B8, ifR16G16B16});
    SetIdentifiers('3', '6');
    RegisterFormatOption(PpmSaveBinaryOption, &saveBinary_);
}

bool TPPMFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TPortableMapInfo info;
    // '6' is binary, '3' is text.
    info.FormatId = saveBinary_ ? '6' : '3';
    info.Binary = saveBinary_ != 0;
    return SaveMap(stream, images, index, info);
}

void TPPMFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    ConvertPixelFormat(image, NeedsWideSamples(info) ? ifR16G16B16 : ifR8G8B8);
}

void TPAMFileFormat::DeclareFormat()
{
    TPortableMapFileFormat::DeclareFormat();
    SetName("Portable Arbitrary Map");
    SetFormatMasks("*.pam");
    SetSupportedFormats({ifGray8, ifA8Gray8, ifGray16, ifA16Gray16, ifR8G8B8, ifA8R8G8B8, ifR16G16B16, ifA16R16G16B16});
    // PAM has a single id, so both characters are '7'.
    SetIdentifiers('7', '7');
}

bool TPAMFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TPortableMapInfo info;
    info.FormatId = '7';
    // PAM is written only in binary, always with the keyword header.
    info.Binary = true;
    info.HasPAMHeader = true;
    return SaveMap(stream, images, index, info);
}

void TPAMFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    const bool alpha = info.HasAlphaChannel;
    TImageFormat target;
    // Grey always goes to 16 bits, even from an 8-bit source. Colour of up to 4 bytes a pixel
    // keeps 8-bit samples, and floats and wider colour go to 16 bits.
    if (info.IsFloatingPoint)
        target = alpha ? ifA16R16G16B16 : ifR16G16B16;
    else if (info.HasGrayChannel)
        target = alpha ? ifA16Gray16 : ifGray16;
    else if (info.BytesPerPixel <= 4)
        target = alpha ? ifA8R8G8B8 : ifR8G8B8;
    else
        target = alpha ? ifA16R16G16B16 : ifR16G16B16;
    ConvertPixelFormat(image, target);
}

void TPFMFileFormat::DeclareFormat()
{
    TPortableMapFileFormat::DeclareFormat();
    SetName("Portable Float Map");
    SetFormatMasks("*.pfm");
    SetSupportedFormats({ifR32F, ifB32G32R32F});
    SetIdentifiers('F', 'f');
}

namespace {

bool NeedsColourFloats(const TImageFormatInfo &info)
{
    // Indexed formats count as colour even with a single channel.
    return info.ChannelCount > 1 || info.IsIndexed;
}

} // namespace

bool TPFMFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TPortableMapInfo info;
    // Decided from the picture's format before any conversion, matching what ConvertForSaving
    // picks.
    const bool colour = NeedsColourFloats(PixelFormatInfo(images[static_cast<size_t>(index)].Format));
    info.TupleType = colour ? ttRGBFP : ttGrayScaleFP;
    // 'F' is colour, 'f' is grey.
    info.FormatId = colour ? 'F' : 'f';
    info.Binary = true;
    return SaveMap(stream, images, index, info);
}

void TPFMFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    ConvertPixelFormat(image, NeedsColourFloats(info) ? ifB32G32R32F : ifR32F);
}

} // namespace Imaging
