/*
 * Encodes an image to WebP with one libwebp call over a contiguous copy of its pixels, either
 * lossless or lossy at QualityPercent clamped to 0-100, then writes the encoder's buffer to the
 * stream.
 */
#include "BGRAWriteWebP.h"

#include "Exceptions.h"
#include "ImageRows.h"
#include "WebPLibrary.h"

#include <algorithm>

void TBGRAWriterWebP::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "WebP");
    const WebPLibrary &webp = WebPLibrary::Instance();
    if (image.Width() > WebPLibrary::MaxDimension || image.Height() > WebPLibrary::MaxDimension)
        throw FPImageException("Image is too large for WebP");

    const ContiguousPixels pixels(image);
    const auto *rgba = reinterpret_cast<const uint8_t *>(pixels.Data());
    const int stride = image.Width() * 4;
    uint8_t *output = nullptr;
    const size_t size = Lossless ? webp.EncodeLosslessRGBA(rgba, image.Width(), image.Height(), stride, &output)
                                 : webp.EncodeRGBA(rgba, image.Width(), image.Height(), stride,
                                                   std::clamp(QualityPercent, 0.0f, 100.0f), &output);
    // This guard frees the encoder's buffer on every exit after encoding, including the throw
    // below, because its destructor runs whenever the function leaves.
    struct Release {
        const WebPLibrary &webp;
        uint8_t *data;
        ~Release() { webp.Free(data); }
    } release{webp, output};
    if (size == 0 || !output)
        throw FPImageException("WebP encoding failed");
    stream.WriteBuffer(output, static_cast<int64_t>(size));
}
