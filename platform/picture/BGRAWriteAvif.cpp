#include "BGRAWriteAvif.h"

#include "AvifLibrary.h"
#include "Exceptions.h"
#include "ImageRows.h"

#include <algorithm>
#include <thread>

namespace {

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

} // namespace

void TBGRAWriterAvif::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "AVIF");
    const AvifLibrary &avif = AvifLibrary::Instance();
    const AvifLayout &layout = avif.Layout();
    const auto width = static_cast<uint32_t>(image.Width());
    const auto height = static_cast<uint32_t>(image.Height());

    AvifPointer<AvifLibrary::Image> yuv(avif.ImageCreate(width, height, 8, AvifLibrary::PixelFormatYuv444),
                                        {avif.ImageDestroy});
    AvifPointer<AvifLibrary::Encoder> encoder(avif.EncoderCreate(), {avif.EncoderDestroy});
    if (!yuv || !encoder)
        throw FPImageException("AVIF encoder could not be created");

    const ContiguousPixels pixels(image);
    AvifRGBImageBuffer rgb;
    avif.RGBImageSetDefaults(rgb.bytes, yuv.get());
    SetAvifField<const uint8_t *>(rgb.bytes, layout.rgbPixels, reinterpret_cast<const uint8_t *>(pixels.Data()));
    SetAvifField<uint32_t>(rgb.bytes, layout.rgbRowBytes, width * 4);
    AvifLibrary::Result result = avif.ImageRGBToYUV(yuv.get(), rgb.bytes);
    if (result != AvifLibrary::ResultOk)
        throw FPImageException(std::string("AVIF encoding failed: ") + avif.ResultToString(result));

    Configure(encoder.get(), layout);
    AvifLibrary::RWData output{nullptr, 0};
    result = avif.EncoderWrite(encoder.get(), yuv.get(), &output);
    struct Release {
        const AvifLibrary &avif;
        AvifLibrary::RWData &data;
        ~Release() { avif.RWDataFree(&data); }
    } release{avif, output};
    if (result != AvifLibrary::ResultOk)
        throw FPImageException(std::string("AVIF encoding failed: ") + avif.ResultToString(result));
    stream.WriteBuffer(output.data, static_cast<int64_t>(output.size));
}
