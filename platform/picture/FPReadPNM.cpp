/*
 * Decodes the portable any-map formats P1 to P6 from a fully buffered stream. ReadHeader takes the
 * magic number, width, height and, except for bitmaps, the maximum value through PnmText, which
 * skips whitespace and '#' comments. The sizes are checked against the image limits and the bytes
 * left before the image is resized. SampleSource then yields each sample as a 16-bit value from
 * plain text or binary data, while binary bitmaps unpack eight pixels per byte directly; each row
 * is assembled as TFPColor and handed to TargetRows.
 */
#include "FPReadPNM.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageRows.h"

#include <algorithm>
#include <vector>

namespace {

const char *const BadHeader = "Invalid PNM header";
const char *const Truncated = "Truncated PNM data";

bool IsSpace(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The text parts of a portable any-map: header fields and plain samples, with '#' comments
// running to the end of their line.
class PnmText {
public:
    explicit PnmText(ByteReader &reader) : reader_(reader) {}

    void SkipSpaceAndComments()
    {
        while (!reader_.AtEnd()) {
            const uint8_t c = reader_.Rest()[0];
            if (c == '#') {
                // A comment is consumed up to and including its newline; a comment that runs to
                // the end of the data simply ends the loop.
                while (!reader_.AtEnd() && reader_.readU8() != '\n') {
                }
            } else if (IsSpace(c)) {
                reader_.Skip(1);
            } else {
                return;
            }
        }
    }

    // A decimal number no larger than `limit`.
    uint32_t Number(uint32_t limit, const char *message)
    {
        SkipSpaceAndComments();
        if (reader_.AtEnd() || !IsDigit(reader_.Rest()[0]))
            throw FPImageException(message);
        uint64_t value = 0;
        while (!reader_.AtEnd() && IsDigit(reader_.Rest()[0])) {
            value = value * 10 + (reader_.readU8() - '0');
            // Checking after every digit keeps the 64-bit sum from overflowing: with limit 65535,
            // the text 65536 fails on its last digit.
            if (value > limit)
                throw FPImageException(message);
        }
        return static_cast<uint32_t>(value);
    }

    // One digit of a plain bitmap, where samples need no separator.
    uint32_t BitDigit()
    {
        SkipSpaceAndComments();
        if (reader_.AtEnd())
            throw FPImageException(Truncated);
        const uint8_t c = reader_.readU8();
        if (c != '0' && c != '1')
            throw FPImageException("Invalid PNM sample");
        return c - '0';
    }

private:
    ByteReader &reader_;
};

struct PnmHeader {
    int kind = 0; // 1..6 as in the magic number
    uint32_t width = 0;
    uint32_t height = 0;
    // Stays 1 for bitmaps, which carry no maximum value in their header.
    uint32_t maxValue = 1;

    bool Binary() const { return kind >= 4; }
    bool Bitmap() const { return kind == 1 || kind == 4; }
    int Channels() const { return kind == 3 || kind == 6 ? 3 : 1; }
    int BytesPerSample() const { return maxValue > 255 ? 2 : 1; }
};

PnmHeader ReadHeader(ByteReader &reader, PnmText &text)
{
    PnmHeader header;
    if (reader.readU8() != 'P')
        throw FPImageException(BadHeader);
    // The second byte minus '0' gives the format number; any byte other than the digits 1 to 6
    // falls outside the range below.
    header.kind = reader.readU8() - '0';
    if (header.kind < 1 || header.kind > 6)
        throw FPImageException(BadHeader);
    const auto maxSide = static_cast<uint32_t>(CheckedSize::MaxDimension);
    header.width = text.Number(maxSide, BadHeader);
    header.height = text.Number(maxSide, BadHeader);
    if (!header.Bitmap())
        header.maxValue = text.Number(65535, "Invalid PNM maximum value");
    if (header.width == 0 || header.height == 0 || header.maxValue == 0)
        throw FPImageException(BadHeader);
    // Binary samples start after exactly one whitespace character.
    if (header.Binary() && !IsSpace(reader.readU8()))
        throw FPImageException(BadHeader);
    return header;
}

// Bytes the samples need at least: exact for binary data, one character per sample for plain text.
uint64_t MinimumDataSize(const PnmHeader &header)
{
    const uint64_t limit = uint64_t{1} << 40;
    // Binary bitmap rows are padded to whole bytes, so a width of 10 needs 2 bytes per row.
    if (header.kind == 4)
        return CheckedSize::Multiply((header.width + 7) / 8, header.height, limit);
    const uint64_t samples = CheckedSize::Multiply(header.width, header.height, header.Channels(), limit);
    // Plain text needs at least one character per sample, which only rejects data that is plainly
    // too short.
    return header.Binary() ? CheckedSize::Multiply(samples, header.BytesPerSample(), limit) : samples;
}

// 16-bit value of every sample up to the maximum; larger samples are taken as the maximum.
std::vector<uint16_t> ScaleTable(uint32_t maxValue)
{
    std::vector<uint16_t> table(maxValue + 1);
    for (uint32_t v = 0; v <= maxValue; ++v)
        table[v] = static_cast<uint16_t>((uint64_t{v} * 65535 + maxValue / 2) / maxValue);
    return table;
}

class SampleSource {
public:
    SampleSource(const PnmHeader &header, ByteReader &reader, PnmText &text)
        : header_(header), reader_(reader), text_(text), scale_(ScaleTable(header.maxValue))
    {
    }

    uint16_t Next()
    {
        uint32_t v = 0;
        // Plain bitmaps write 1 for black, so the digit is inverted: 1 becomes 0, which the table
        // for maximum 1 scales to black.
        if (!header_.Binary())
            v = header_.Bitmap() ? 1 - text_.BitDigit() : text_.Number(UINT32_MAX, "Invalid PNM sample");
        else if (header_.BytesPerSample() == 2)
            v = reader_.readU16BE();
        else
            v = reader_.readU8();
        // Clamping keeps the table index in range, since plain samples may be any 32-bit number
        // and 16-bit binary samples may exceed the maximum.
        return scale_[std::min(v, header_.maxValue)];
    }

private:
    const PnmHeader &header_;
    ByteReader &reader_;
    PnmText &text_;
    std::vector<uint16_t> scale_;
};

void ReadBinaryBitmapRow(ByteReader &reader, std::vector<TFPColor> &row)
{
    const auto bytes = reader.readBytes((row.size() + 7) / 8);
    // Bits are read most significant first and a set bit is black; the padding bits in each row's
    // last byte are never looked at.
    for (size_t x = 0; x < row.size(); ++x)
        row[x] = (bytes[x / 8] & (0x80 >> (x % 8))) ? colBlack : colWhite;
}

} // namespace

bool TFPReaderPNM::ProbeImageData(TStream &stream)
{
    StreamPositionGuard guard(stream);
    uint8_t magic[2] = {};
    return stream.Read(magic, 2) == 2 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6';
}

void TFPReaderPNM::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    // Everything is read up front, so the size checks below compare against the real byte count.
    const std::vector<uint8_t> bytes = stream.ReadAll();
    ByteReader reader(bytes, Truncated);
    PnmText text(reader);
    const PnmHeader header = ReadHeader(reader, text);
    CheckedSize::RequireImageSize(header.width, header.height);
    // Checked before SetSize, so a header claiming a huge picture over little data fails before
    // pixel memory is allocated.
    CheckedSize::RequireAvailable(MinimumDataSize(header), reader.Remaining(), Truncated);

    image.SetSize(static_cast<int>(header.width), static_cast<int>(header.height));
    TargetRows target(image);
    SampleSource samples(header, reader, text);
    std::vector<TFPColor> row(header.width);
    for (int y = 0; y < static_cast<int>(header.height); ++y) {
        if (header.kind == 4) {
            ReadBinaryBitmapRow(reader, row);
        } else {
            for (auto &color : row) {
                color.red = samples.Next();
                // Grey formats copy their one sample into all three colour channels.
                color.green = header.Channels() == 1 ? color.red : samples.Next();
                color.blue = header.Channels() == 1 ? color.red : samples.Next();
                color.alpha = 0xFFFF;
            }
        }
        target.Store(y, row.data());
    }
}
