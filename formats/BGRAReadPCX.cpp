/*
 * Reads PCX pictures row by row: the probe checks four header bytes, ReadImageData parses the
 * header, refuses layouts StoreRowPixels cannot write, applies the header and palette, then for
 * each row FillRowBuffer fills rowBuffer_ from the stream, raw or through a read-ahead buffer, and
 * StoreRowPixels turns its planes into colours. The read-ahead buffer lives in input_ only during
 * one ReadImageData call.
 */
#include "BGRAReadPCX.h"

#include "BGRABitmap.h"

namespace {

// Bit x of a plane, most significant bit first.
int PlaneBit(const uint8_t *plane, int x)
{
    // For x = 10 this reads byte 1, bit 5 counted from the least significant.
    return (plane[x >> 3] >> (7 - (x & 7))) & 1;
}

// The bits per plane and plane counts the row writer knows; anything else would give a blank picture.
bool IsStorableLayout(int bitsPerPlane, int planes)
{
    struct Layout {
        int bitsPerPlane;
        int planes;
    };
    static constexpr Layout storable[] = {{1, 1}, {1, 4}, {4, 1}, {8, 1}, {8, 3}, {8, 4}};
    for (const Layout &layout : storable)
        if (layout.bitsPerPlane == bitsPerPlane && layout.planes == planes)
            return true;
    return false;
}

} // namespace

bool TBGRAReaderPCX::ProbeImageData(TStream &stream)
{
    StreamPositionGuard restore(stream);
    uint8_t b[4];
    if (stream.Read(b, 4) != 4)
        return false;
    // The fourth byte may be 2, which IsStorableLayout later refuses, so a file can probe as PCX
    // and still raise in ReadImageData.
    return (b[0] == 10 || b[0] == 12 || b[0] == 205) && (b[1] == 0 || (b[1] >= 2 && b[1] <= 5)) && b[2] <= 1 &&
           (b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8);
}

void TBGRAReaderPCX::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    bool continueReading = true;
    ReportProgress(TFPImgProgressStage::psStarting, 0, false, {}, "", continueReading);
    if (!continueReading)
        return;
    std::array<uint8_t, HeaderSize> headerBytes{};
    stream.Read(headerBytes.data(), HeaderSize);
    header_ = ParseHeader(headerBytes);
    // Checked right after parsing, before the header is applied to the image.
    if (!IsStorableLayout(header_.BitsPerPixel, header_.Planes))
        RaiseUnsupported();
    AnalyzeHeader(stream, image);
    ApplyResolution(image);
    CreatePalette(stream);

    // Resets input_ on every exit, exceptions and cancellation included, so no buffer outlives the
    // stream it reads.
    struct InputReset {
        std::unique_ptr<ReadAheadBuffer> &input;
        ~InputReset() { input.reset(); }
    } inputReset{input_};
    if (compressed_)
        input_ = std::make_unique<ReadAheadBuffer>(stream);
    int percent = 0;
    for (int y = 0; y < height_ && continueReading; ++y) {
        FillRowBuffer(y, stream);
        StoreRowPixels(y, image);
        // The 64-bit product keeps (y + 1) * 100 from overflowing; with height 3 the reports are
        // 33, 66 and 100, and a row that leaves the percent unchanged reports nothing.
        const int newPercent = static_cast<int>(static_cast<int64_t>(y + 1) * 100 / height_);
        if (newPercent != percent) {
            percent = newPercent;
            ReportProgress(TFPImgProgressStage::psRunning, percent, false, {}, "", continueReading);
        }
    }
    // Runs only for compressed data, and also after a cancelled loop.
    if (input_)
        input_->GiveBack();
    if (continueReading)
        ReportProgress(TFPImgProgressStage::psEnding, 100, false, {}, "", continueReading);
}

void TBGRAReaderPCX::ApplyResolution(TFPCustomImage &image) const
{
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image)) {
        bitmap->ResolutionUnit = TResolutionUnit::ruPixelsPerInch;
        bitmap->ResolutionX = header_.HorizontalResolution;
        bitmap->ResolutionY = header_.VerticalResolution;
    }
}

void TBGRAReaderPCX::FillRowBuffer(int, TStream &stream)
{
    if (rowBuffer_.empty())
        return;
    if (!compressed_) {
        stream.ReadBuffer(rowBuffer_.data(), static_cast<int64_t>(rowBuffer_.size()));
        return;
    }
    // A run longer than the row still needs is cut at the row's end; its rest is dropped.
    size_t filled = 0;
    while (filled < rowBuffer_.size()) {
        const uint8_t b = input_->Next();
        size_t count = 1;
        uint8_t value = b;
        if (b >= 0xC0) {
            // The low six bits give the count: bytes 0xC3 0x7F write three 0x7F bytes, and 0xC0
            // consumes a value but writes nothing.
            count = b - 0xC0;
            value = input_->Next();
        }
        count = std::min(count, rowBuffer_.size() - filled);
        std::fill_n(rowBuffer_.begin() + static_cast<std::ptrdiff_t>(filled), count, value);
        filled += count;
    }
}

void TBGRAReaderPCX::StoreRowPixels(int row, TFPCustomImage &image)
{
    const uint8_t *line = rowBuffer_.data();
    // Planes lie one after another in the row, each BytesPerLine bytes long.
    const size_t plane = header_.BytesPerLine;
    const int bits = header_.BitsPerPixel;
    if (depth_ == 1) {
        for (int x = 0; x < width_; ++x)
            image.SetColor(x, row, palette_[PlaneBit(line, x)]);
    } else if (depth_ == 4 && bits == 1) {
        for (int x = 0; x < width_; ++x) {
            // Plane 0 gives the lowest index bit: bits 1, 0, 1, 1 in planes 0 to 3 give index 13.
            const int index = PlaneBit(line, x) | PlaneBit(line + plane, x) << 1 | PlaneBit(line + 2 * plane, x) << 2 |
                              PlaneBit(line + 3 * plane, x) << 3;
            image.SetColor(x, row, palette_[index]);
        }
    } else if (depth_ == 4 && bits == 4) {
        // One plane of packed 4-bit indices, high nibble first.
        for (int x = 0; x < width_; ++x) {
            const uint8_t byte = line[x >> 1];
            // For x = 5 this takes the low nibble of byte 2.
            image.SetColor(x, row, palette_[(x & 1) ? byte & 15 : byte >> 4]);
        }
    } else if (depth_ == 8 && bits == 8) {
        for (int x = 0; x < width_; ++x)
            image.SetColor(x, row, palette_[line[x]]);
    } else if (depth_ == 24 && bits == 8) {
        // Planes 0, 1 and 2 give red, green and blue; in the 32-bit case below a fourth plane adds
        // alpha.
        for (int x = 0; x < width_; ++x)
            image.SetColor(x, row, FPColor8(line[x], line[plane + x], line[2 * plane + x]));
    } else if (depth_ == 32 && bits == 8) {
        for (int x = 0; x < width_; ++x)
            image.SetColor(x, row, FPColor8(line[x], line[plane + x], line[2 * plane + x], line[3 * plane + x]));
    }
}
