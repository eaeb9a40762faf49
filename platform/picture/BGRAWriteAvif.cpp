#include "BGRAWriteAvif.h"

#include "AvifLibrary.h"
#include "Exceptions.h"
#include "ImageRows.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// libavif's limits for the cells of a grid.
constexpr uint32_t MinCellSide = 64;
constexpr uint32_t MaxCellsPerSide = 256;
// AV1 codes each side of a frame in 16 bits.
constexpr uint32_t MaxFrameSide = 65536;

void Configure(AvifLibrary::Encoder *encoder, const AvifLayout &layout)
{
    const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    SetAvifField<int>(encoder, layout.encoderMaxThreads, threads);
    SetAvifField<int>(encoder, layout.encoderSpeed, TBGRAWriterAvif::Speed);
    SetAvifField<int>(encoder, layout.encoderMinQuantizer, TBGRAWriterAvif::ColorQuantizer);
    SetAvifField<int>(encoder, layout.encoderMaxQuantizer, TBGRAWriterAvif::ColorQuantizer);
    SetAvifField<int>(encoder, layout.encoderMinQuantizerAlpha, TBGRAWriterAvif::AlphaQuantizer);
    SetAvifField<int>(encoder, layout.encoderMaxQuantizerAlpha, TBGRAWriterAvif::AlphaQuantizer);
}

void RequireOk(const AvifLibrary &avif, AvifLibrary::Result result)
{
    if (result != AvifLibrary::ResultOk)
        throw FPImageException(std::string("AVIF encoding failed: ") + avif.ResultToString(result));
}

using AvifImage = AvifPointer<AvifLibrary::Image>;

// The width x height pixels from `pixels` on, rows `stride` pixels apart, as a YUV 4:4:4 picture.
AvifImage ToYuv(const AvifLibrary &avif, const TBGRAPixel *pixels, uint32_t stride, uint32_t width, uint32_t height)
{
    AvifImage yuv(avif.ImageCreate(width, height, 8, AvifLibrary::PixelFormatYuv444), {avif.ImageDestroy});
    if (!yuv)
        throw FPImageException("AVIF encoder could not be created");
    AvifRGBImageBuffer rgb;
    avif.RGBImageSetDefaults(rgb.bytes, yuv.get());
    SetAvifField<const uint8_t *>(rgb.bytes, avif.Layout().rgbPixels, reinterpret_cast<const uint8_t *>(pixels));
    SetAvifField<uint32_t>(rgb.bytes, avif.Layout().rgbRowBytes, stride * 4);
    RequireOk(avif, avif.ImageRGBToYUV(yuv.get(), rgb.bytes));
    return yuv;
}

// How one side of the picture is cut into cells: all of one length but the last, which takes what is left.
struct GridSide {
    uint32_t cells;
    uint32_t length;
    uint32_t lastLength;
};

// As many whole pieces as fit, lengthened to share out the rest.
GridSide CutSide(uint32_t length, uint32_t pieceSide)
{
    uint32_t cells = std::clamp(length / pieceSide, 1u, MaxCellsPerSide);
    const uint32_t cellLength = (length + cells - 1) / cells;
    cells = (length + cellLength - 1) / cellLength;
    return {cells, cellLength, length - (cells - 1) * cellLength};
}

// The encoder takes many times the memory of what it encodes, so it is never handed more pixels at once than
// the largest cell holds, a square just under twice the piece side: a picture within that is encoded whole
// whatever its shape, and only a larger one a cell at a time.
bool FitsOneFrame(uint32_t width, uint32_t height, uint32_t pieceSide)
{
    const uint64_t largestCellSide = 2 * uint64_t{pieceSide} - 1;
    return uint64_t{width} * height <= largestCellSide * largestCellSide && width <= MaxFrameSide &&
           height <= MaxFrameSide;
}

} // namespace

TBGRAWriterAvif::TBGRAWriterAvif(int pieceSide) : pieceSide_(std::max(static_cast<int>(MinCellSide), pieceSide))
{
}

void TBGRAWriterAvif::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "AVIF");
    const AvifLibrary &avif = AvifLibrary::Instance();
    const auto width = static_cast<uint32_t>(image.Width());
    const auto height = static_cast<uint32_t>(image.Height());
    const auto pieceSide = static_cast<uint32_t>(pieceSide_);
    const bool tiled = !FitsOneFrame(width, height, pieceSide);
    const GridSide across = CutSide(width, pieceSide);
    const GridSide down = CutSide(height, pieceSide);
    if (tiled && std::min({across.length, across.lastLength, down.length, down.lastLength}) < MinCellSide)
        throw FPImageException("AVIF format: the picture is too large to encode whole and too narrow to encode "
                               "in cells of at least 64 x 64 pixels");

    AvifPointer<AvifLibrary::Encoder> encoder(avif.EncoderCreate(), {avif.EncoderDestroy});
    if (!encoder)
        throw FPImageException("AVIF encoder could not be created");
    const ContiguousPixels pixels(image);
    Configure(encoder.get(), avif.Layout());
    AvifLibrary::RWData output{nullptr, 0};
    struct Release {
        const AvifLibrary &avif;
        AvifLibrary::RWData &data;
        ~Release() { avif.RWDataFree(&data); }
    } release{avif, output};
    if (!tiled) {
        const AvifImage yuv = ToYuv(avif, pixels.Data(), width, width, height);
        RequireOk(avif, avif.EncoderWrite(encoder.get(), yuv.get(), &output));
    } else {
        std::vector<AvifImage> cells;
        std::vector<const AvifLibrary::Image *> cellList;
        for (uint32_t row = 0; row < down.cells; ++row)
            for (uint32_t column = 0; column < across.cells; ++column) {
                const size_t top = static_cast<size_t>(row) * down.length;
                const size_t left = static_cast<size_t>(column) * across.length;
                cells.push_back(ToYuv(avif, pixels.Data() + top * width + left, width,
                                      column + 1 < across.cells ? across.length : across.lastLength,
                                      row + 1 < down.cells ? down.length : down.lastLength));
                cellList.push_back(cells.back().get());
            }
        RequireOk(avif, avif.EncoderAddImageGrid(encoder.get(), across.cells, down.cells, cellList.data(),
                                                 AvifLibrary::AddImageFlagSingle));
        RequireOk(avif, avif.EncoderFinish(encoder.get(), &output));
    }
    stream.WriteBuffer(output.data, static_cast<int64_t>(output.size));
}
