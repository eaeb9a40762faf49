#include "FPReadPCX.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"

#include <algorithm>

namespace {

constexpr int PaletteBytes = 768;

bool IsOneOf(int value, std::initializer_list<int> values)
{
    for (int v : values)
        if (value == v)
            return true;
    return false;
}

} // namespace

void TFPReaderPCX::RaiseUnsupported()
{
    throw Exception("Unknown/Unsupported PCX image type");
}

TFPReaderPCX::PcxHeader TFPReaderPCX::ParseHeader(const std::array<uint8_t, HeaderSize> &bytes)
{
    ByteReader in(bytes);
    PcxHeader h;
    h.Manufacturer = in.readU8();
    h.Version = in.readU8();
    h.Encoding = in.readU8();
    h.BitsPerPixel = in.readU8();
    h.XMin = in.readU16LE();
    h.YMin = in.readU16LE();
    h.XMax = in.readU16LE();
    h.YMax = in.readU16LE();
    h.HorizontalResolution = in.readU16LE();
    h.VerticalResolution = in.readU16LE();
    const auto colours = in.readBytes(h.ColorMap.size());
    std::copy(colours.begin(), colours.end(), h.ColorMap.begin());
    in.Seek(65);
    h.Planes = in.readU8();
    h.BytesPerLine = in.readU16LE();
    h.PaletteType = in.readU16LE();
    return h;
}

void TFPReaderPCX::AnalyzeHeader(TStream &stream, TFPCustomImage &image)
{
    const PcxHeader &h = header_;
    if (!IsOneOf(h.Manufacturer, {10, 12}) || !IsOneOf(h.Planes, {1, 3, 4}) || !IsOneOf(h.Version, {0, 2, 3, 5}) ||
        !IsOneOf(h.PaletteType, {1, 2}))
        RaiseUnsupported();
    if (h.XMax < h.XMin || h.YMax < h.YMin)
        RaiseUnsupported();
    width_ = h.XMax - h.XMin + 1;
    height_ = h.YMax - h.YMin + 1;
    // A plane must hold the whole width, or the row writer would read past it.
    if (static_cast<uint64_t>(h.BytesPerLine) * 8 < static_cast<uint64_t>(width_) * h.BitsPerPixel)
        RaiseUnsupported();
    depth_ = h.BitsPerPixel * h.Planes;
    compressed_ = h.Encoding == 1;
    rowBuffer_.assign(static_cast<size_t>(h.BytesPerLine) * h.Planes, 0);
    RequireRowData(stream);
    image.SetSize(width_, height_);
}

// Refuses, before the picture is allocated, a stream that cannot hold its rows: raw rows must be
// there whole, and a run-length byte pair expands to at most 63 bytes.
void TFPReaderPCX::RequireRowData(TStream &stream) const
{
    const uint64_t rowBytes = CheckedSize::Multiply(rowBuffer_.size(), static_cast<uint64_t>(height_));
    const uint64_t needed = compressed_ ? rowBytes / 63 * 2 : rowBytes;
    if (needed > static_cast<uint64_t>(std::max<int64_t>(0, stream.Remaining())))
        throw EStreamError("Stream read error");
}

void TFPReaderPCX::CreatePalette(TStream &stream)
{
    palette_.clear();
    switch (depth_) {
    case 1:
        palette_ = {colBlack, colWhite};
        break;
    case 4:
        for (int i = 0; i < 16; ++i)
            palette_.push_back(
                FPColor8(header_.ColorMap[3 * i], header_.ColorMap[3 * i + 1], header_.ColorMap[3 * i + 2]));
        break;
    case 8: {
        // A stream too short to hold the palette gives black entries, as missing bytes read as zero.
        std::array<uint8_t, PaletteBytes> bytes{};
        if (stream.Size() >= PaletteBytes) {
            StreamPositionGuard restore(stream);
            stream.SetPosition(stream.Size() - PaletteBytes);
            stream.Read(bytes.data(), PaletteBytes);
        }
        for (int i = 0; i < 256; ++i)
            palette_.push_back(FPColor8(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]));
        break;
    }
    default:
        break;
    }
}
