#include "ImagingRadiance.h"

#include "AsciiCase.h"
#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingMetadata.h"
#include "ImagingPixelRows.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace Imaging {

namespace {

constexpr const char *BadHeaderMessage = "Bad HDR/RGBE header format.";
constexpr const char *BadScanlineMessage = "Bad HDR/RGBE scanline data.";
// The resolution line must be among the first lines of the header, counting every line read.
constexpr int MaxHeaderLines = 16;
// A header line and the byte that follows its end must lie within the bytes read for it.
constexpr size_t LineWindow = 1024;
// Widths the run-length form can carry: its scanline header holds the width in 15 bits.
constexpr int64_t MinRunLengthWidth = 8;
constexpr int64_t MaxRunLengthWidth = 32767;
constexpr int MinRun = 4;
constexpr int MaxRun = 127;
constexpr int MaxLiteral = 128;

// Whole-text match of a pattern where "*" is any run of characters and "?" one, ignoring ASCII case.
bool MatchesIgnoringCase(std::string_view text, std::string_view pattern)
{
    size_t t = 0, p = 0, starPattern = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The decoder's view of the data: the rest of the stream read at once.
class RadianceData {
public:
    explicit RadianceData(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // A line ends at its first carriage return or line feed; the reader moves just past that byte,
    // provided a byte other than these two follows within the line's window.
    std::optional<std::string> ReadLine()
    {
        const size_t window = std::min(LineWindow, bytes_.size() - position_);
        const uint8_t *start = bytes_.data() + position_;
        const auto isEnd = [](uint8_t b) { return b == '\r' || b == '\n'; };
        const uint8_t *end = std::find_if(start, start + window, isEnd);
        if (end == start + window || std::find_if_not(end, start + window, isEnd) == start + window)
            return std::nullopt;
        std::string line(start, end);
        position_ += line.size() + 1;
        return line;
    }

    size_t Remaining() const { return bytes_.size() - position_; }
    const uint8_t *Here() const { return bytes_.data() + position_; }
    void Skip(size_t count) { position_ += count; }
    size_t Position() const { return position_; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

struct RadianceHeader {
    bool xyz = false;
    int64_t xSize = 0;
    int64_t ySize = 0;
};

// "?Y * ?X *": the Y size from the 4th character up to the blank before the X field, the X size
// after the first upper-case X; signs from the first character and the one before the X. A line
// without such an X, or with it too early to leave a Y field, is bad.
std::optional<RadianceHeader> ReadResolution(const std::string &line)
{
    const size_t x = line.find('X');
    if (x == std::string::npos || x < 6 || x + 2 > line.size())
        return std::nullopt;
    int64_t y = 0, xs = 0;
    if (!TryStrToInt64(std::string_view(line).substr(3, x - 5), y) ||
        !TryStrToInt64(std::string_view(line).substr(x + 2), xs))
        return std::nullopt;
    RadianceHeader header;
    header.ySize = line[0] == '-' ? -y : y;
    header.xSize = line[x - 1] == '-' ? -xs : xs;
    return header;
}

std::optional<RadianceHeader> ReadHeader(RadianceData &data, TMetadata &metadata)
{
    RadianceHeader found;
    for (int count = 1; count <= MaxHeaderLines; ++count) {
        const std::optional<std::string> line = data.ReadLine();
        if (!line)
            return std::nullopt;
        if (line->empty() || (*line)[0] == '#' || (*line)[0] == '!')
            continue;
        if (MatchesIgnoringCase(*line, "Format=*")) {
            const std::string value = line->substr(7);
            if (value != "32-bit_rle_rgbe" && value != "32-bit_rle_xyze")
                return std::nullopt;
            found.xyz = value == "32-bit_rle_xyze";
        }
        double number = 0;
        if (MatchesIgnoringCase(*line, "Gamma=*") && TryStrToFloat(line->substr(6), number))
            StoreMetadataItem(metadata, "Gamma", number);
        if (MatchesIgnoringCase(*line, "Exposure=*") && TryStrToFloat(line->substr(9), number))
            StoreMetadataItem(metadata, "Exposure", number);
        if (MatchesIgnoringCase(*line, "?Y * ?X *")) {
            std::optional<RadianceHeader> resolution = ReadResolution(*line);
            if (!resolution)
                return std::nullopt;
            resolution->xyz = found.xyz;
            return resolution;
        }
    }
    return std::nullopt;
}

// One component of a run-length scanline: counts 1 to 128 are literals, 129 to 255 runs. A count of 0
// or one that passes the scanline's end is bad data; the end of the data ends the picture.
bool DecodeComponent(RadianceData &data, uint8_t *component, size_t width)
{
    size_t filled = 0;
    while (filled < width) {
        if (data.Remaining() < 2)
            return false;
        const uint8_t count = *data.Here();
        if (count == 0)
            RaiseImaging(BadScanlineMessage);
        if (count > 128) {
            const size_t run = count - 128u;
            if (run > width - filled)
                RaiseImaging(BadScanlineMessage);
            std::fill_n(component + filled, run, data.Here()[1]);
            data.Skip(2);
            filled += run;
        } else {
            if (count > width - filled)
                RaiseImaging(BadScanlineMessage);
            if (data.Remaining() < 1u + count)
                return false;
            std::memcpy(component + filled, data.Here() + 1, count);
            data.Skip(1u + count);
            filled += count;
        }
    }
    return true;
}

// The scanline's stored pixels, interleaved; false when the data ends first. `components` holds
// the four component rows on the way.
bool ReadRunLengthScanline(RadianceData &data, size_t width, std::vector<uint8_t> &components,
                           std::vector<uint8_t> &rgbe)
{
    if (data.Remaining() < 4)
        return false;
    const uint8_t *head = data.Here();
    if (static_cast<size_t>(head[2] << 8 | head[3]) != width)
        RaiseImaging("Wrong scanline width.");
    data.Skip(4);
    for (size_t c = 0; c < 4; ++c)
        if (!DecodeComponent(data, components.data() + c * width, width))
            return false;
    for (size_t x = 0; x < width; ++x)
        for (size_t c = 0; c < 4; ++c)
            rgbe[4 * x + c] = components[c * width + x];
    return true;
}

bool ReadFlatScanline(RadianceData &data, size_t width, std::vector<uint8_t> &rgbe)
{
    if (data.Remaining() < 4 * width)
        return false;
    std::memcpy(rgbe.data(), data.Here(), 4 * width);
    data.Skip(4 * width);
    return true;
}

// Stored pixels to R32G32B32F, which lies in memory as blue, green, red.
void StoreRow(const std::vector<uint8_t> &rgbe, uint8_t *row, size_t width)
{
    for (size_t x = 0; x < width; ++x) {
        float pixel[3];
        RgbeToFloats({rgbe[4 * x], rgbe[4 * x + 1], rgbe[4 * x + 2], rgbe[4 * x + 3]}, pixel[2], pixel[1], pixel[0]);
        std::memcpy(row + 12 * x, pixel, 12);
    }
}

void MirrorRows(TImageData &image)
{
    for (int y = 0; y < image.Height; ++y) {
        uint8_t *row = image.Row(y);
        for (int left = 0, right = image.Width - 1; left < right; ++left, --right)
            std::swap_ranges(row + 12 * left, row + 12 * left + 12, row + 12 * right);
    }
}

void WriteText(TStream &stream, const std::string &text)
{
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

} // namespace

void RgbeToFloats(TRgbe rgbe, float &red, float &green, float &blue)
{
    if (rgbe.E == 0) {
        red = green = blue = 0;
        return;
    }
    const double factor = std::ldexp(1.0, rgbe.E - 128);
    red = static_cast<float>(factor * (rgbe.R / 255.0));
    green = static_cast<float>(factor * (rgbe.G / 255.0));
    blue = static_cast<float>(factor * (rgbe.B / 255.0));
}

TRgbe FloatsToRgbe(float red, float green, float blue)
{
    // NaN and negative components carry no light.
    const auto clean = [](float v) { return v > 0 ? v : 0.0f; };
    red = clean(red);
    green = clean(green);
    blue = clean(blue);
    const float largest = std::max({red, green, blue});
    if (largest < 1e-32f)
        return {};
    int exponent = 0;
    const double mantissa = std::frexp(largest, &exponent);
    const double scale = mantissa * 256.0 / largest;
    const auto byte = [&](float v) { return static_cast<uint8_t>(std::clamp(std::round(v * scale), 0.0, 255.0)); };
    return {byte(red), byte(green), byte(blue), static_cast<uint8_t>(std::clamp(exponent + 128, 0, 255))};
}

void EncodeComponentRow(const uint8_t *row, size_t count, std::vector<uint8_t> &out)
{
    size_t current = 0;
    while (current < count) {
        // The next run of at least MinRun equal bytes, remembering the run found before it.
        size_t runStart = current;
        size_t runLength = 0, previousRunLength = 0;
        while (runLength < MinRun && runStart < count) {
            runStart += runLength;
            previousRunLength = runLength;
            runLength = 1;
            while (runStart + runLength < count && runLength < MaxRun && row[runStart + runLength] == row[runStart])
                ++runLength;
        }
        // A short run of 2 or 3 right before it is cheaper as a run than as literals.
        if (previousRunLength > 1 && previousRunLength == runStart - current) {
            out.push_back(static_cast<uint8_t>(128 + previousRunLength));
            out.push_back(row[current]);
            current = runStart;
        }
        while (current < runStart) {
            const size_t literal = std::min<size_t>(MaxLiteral, runStart - current);
            out.push_back(static_cast<uint8_t>(literal));
            out.insert(out.end(), row + current, row + current + literal);
            current += literal;
        }
        if (runLength >= MinRun) {
            out.push_back(static_cast<uint8_t>(128 + runLength));
            out.push_back(row[runStart]);
            current += runLength;
        }
    }
}

void THdrFileFormat::DeclareFormat()
{
    SetName("Radiance HDR/RGBE");
    SetFeatures({ffLoad, ffSave});
    SetSupportedFormats({ifR32G32B32F});
    SetFormatMasks("*.hdr");
}

bool THdrFileFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    char head[10] = {};
    const int64_t read = std::max<int64_t>(0, stream->Read(head, 10));
    stream->Seek(-read);
    if (read < 10)
        return false;
    return std::memcmp(head, "#?RADIANCE", 10) == 0 || std::memcmp(head, "#?RGBE", 6) == 0;
}

bool THdrFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool)
{
    const int64_t start = stream.Position();
    RadianceData data(stream.ReadAll());
    const std::optional<RadianceHeader> header = ReadHeader(data, Metadata());
    if (!header)
        RaiseImaging(BadHeaderMessage);
    if (header->xyz)
        RaiseImaging("XYZ color space not supported.");

    // Sizes in 64 bits: the negation of the smallest 32-bit number does not fit in 32.
    const int64_t width = header->xSize < 0 ? -header->xSize : header->xSize;
    const int64_t height = header->ySize < 0 ? -header->ySize : header->ySize;
    TImageData image;
    if (!AllocateImage(width, height, ifR32G32B32F, image))
        RaiseImaging(BadHeaderMessage);

    const auto columns = static_cast<size_t>(width);
    const uint8_t *first = data.Here();
    const bool runLength = width >= MinRunLengthWidth && width <= MaxRunLengthWidth && data.Remaining() >= 4 &&
                           first[0] == 2 && first[1] == 2 && first[2] < 128;
    std::vector<uint8_t> rgbe(4 * columns), components(4 * columns);
    for (int y = 0; y < image.Height; ++y) {
        const bool read =
            runLength ? ReadRunLengthScanline(data, columns, components, rgbe) : ReadFlatScanline(data, columns, rgbe);
        // A file that ends early keeps black rows after its data.
        if (!read)
            break;
        StoreRow(rgbe, image.Row(y), columns);
    }
    stream.SetPosition(start + static_cast<int64_t>(data.Position()));

    if (header->xSize < 0)
        MirrorRows(image);
    if (header->ySize > 0)
        FlipRows(image);
    images.push_back(std::move(image));
    return true;
}

bool THdrFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TImageData converted;
    const TImageData &image = PrepareImageForSaving(images[static_cast<size_t>(index)], converted);
    WriteText(stream, "#?RADIANCE\n#Made with Vampyre Imaging Library\nFORMAT=32-bit_rle_rgbe\n\n");
    WriteText(stream, Format("-Y %d +X %d\n", {image.Height, image.Width}));

    const auto width = static_cast<size_t>(image.Width);
    // Readers take narrower and wider pictures as flat scanlines whatever they hold.
    const bool runLength = image.Width >= MinRunLengthWidth && image.Width <= MaxRunLengthWidth;
    std::vector<uint8_t> components(4 * width);
    std::vector<uint8_t> out;
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t *row = image.Row(y);
        out.clear();
        for (size_t x = 0; x < width; ++x) {
            float bgr[3];
            std::memcpy(bgr, row + 12 * x, 12);
            const TRgbe rgbe = FloatsToRgbe(bgr[2], bgr[1], bgr[0]);
            components[x] = rgbe.R;
            components[width + x] = rgbe.G;
            components[2 * width + x] = rgbe.B;
            components[3 * width + x] = rgbe.E;
        }
        if (runLength) {
            out.insert(out.end(), {2, 2, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width)});
            for (size_t c = 0; c < 4; ++c)
                EncodeComponentRow(components.data() + c * width, width, out);
        } else {
            for (size_t x = 0; x < width; ++x)
                for (size_t c = 0; c < 4; ++c)
                    out.push_back(components[c * width + x]);
        }
        stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    }
    return true;
}

void THdrFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &)
{
    ConvertPixelFormat(image, ifR32G32B32F);
}

} // namespace Imaging
