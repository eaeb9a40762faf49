/*
 * Recognises and decodes WebP pictures through libwebp. The probe checks the RIFF container
 * header. The reader decodes the whole stream to RGBA, directly into the image's memory when the
 * image offers it, otherwise through a buffer stored row by row.
 */
#include "BGRAReadWebP.h"

#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageRows.h"
#include "WebPLibrary.h"

#include <cstring>

bool TBGRAReaderWebP::ProbeImageData(TStream &stream)
{
    StreamPositionGuard guard(stream);
    uint8_t head[12] = {};
    // Bytes 0 to 3 must be "RIFF" and bytes 8 to 11 "WEBP"; the chunk size in bytes 4 to 7 is not
    // examined.
    return stream.Read(head, 12) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

void TBGRAReaderWebP::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    const WebPLibrary &webp = WebPLibrary::Instance();
    const std::vector<uint8_t> data = stream.ReadAll();
    int width = 0;
    int height = 0;
    // The header yields the size first, so it is checked before any pixel memory is allocated.
    if (!webp.GetInfo(data.data(), data.size(), &width, &height))
        throw FPImageException("Invalid WebP image");
    CheckedSize::RequireImageSize(width, height);

    image.SetSize(width, height);
    TargetRows target(image);
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<TBGRAPixel> buffer;
    TBGRAPixel *pixels = target.DirectRow(0);
    if (!pixels) {
        buffer.resize(pixelCount);
        pixels = buffer.data();
    }
    // The buffer length and a stride of width × 4 bytes are passed along with the pointer. A false
    // return means the data did not decode.
    if (!webp.DecodeRGBAInto(data.data(), data.size(), reinterpret_cast<uint8_t *>(pixels), pixelCount * 4, width * 4))
        throw FPImageException("Invalid WebP image");
    if (!buffer.empty())
        for (int y = 0; y < height; ++y)
            target.Store(y, pixels + static_cast<size_t>(y) * static_cast<size_t>(width));
}
