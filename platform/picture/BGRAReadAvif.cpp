/*
 * Recognises and decodes AVIF pictures through libavif. Probing looks only at the leading
 * file-type box. Reading loads the whole stream into memory and decodes it with the program's size
 * limits set on the decoder. It then converts the result to 8-bit RGBA, either straight into the
 * target image or through a buffer that is stored row by row.
 */
#include "BGRAReadAvif.h"

#include "AvifLibrary.h"
#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageRows.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsAvifBrand(const uint8_t *brand)
{
    return std::memcmp(brand, "avif", 4) == 0 || std::memcmp(brand, "avis", 4) == 0;
}

} // namespace

// An AVIF file opens with an ISO file-type box naming "avif" or "avis" as its major or a compatible brand.
bool TBGRAReaderAvif::ProbeImageData(TStream &stream)
{
    StreamPositionGuard guard(stream);
    uint8_t box[64] = {};
    const int64_t read = stream.Read(box, sizeof box);
    // The box holds a 4-byte size, then "ftyp", the major brand at offset 8, the minor version at
    // 12, and compatible brands from 16 on.
    if (read < 16 || std::memcmp(box + 4, "ftyp", 4) != 0)
        return false;
    // The declared size is capped at the bytes actually read, so only brands within the first 64
    // bytes are checked. A declared size under 20 leaves just the major brand.
    const uint64_t boxSize = std::min<uint64_t>(LoadU32BE(box), static_cast<uint64_t>(read));
    if (IsAvifBrand(box + 8))
        return true;
    for (uint64_t offset = 16; offset + 4 <= boxSize; offset += 4)
        if (IsAvifBrand(box + offset))
            return true;
    return false;
}

void TBGRAReaderAvif::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    const AvifLibrary &avif = AvifLibrary::Instance();
    const AvifLayout &layout = avif.Layout();
    const std::vector<uint8_t> data = stream.ReadAll();

    // Both objects are given the library's destroy functions, which also cover the throws below.
    AvifPointer<AvifLibrary::Decoder> decoder(avif.DecoderCreate(), {avif.DecoderDestroy});
    AvifPointer<AvifLibrary::Image> decoded(avif.ImageCreateEmpty(), {avif.ImageDestroy});
    if (!decoder || !decoded)
        throw FPImageException("AVIF decoder could not be created");
    // libavif's own limits (32768 on a side) would refuse wide pictures this program writes; the program's
    // picture limit decides instead, before the decoder allocates anything.
    SetAvifField<uint32_t>(decoder.get(), layout.decoderImageSizeLimit,
                           static_cast<uint32_t>(std::clamp<uint64_t>(CheckedSize::MaxPixelCount(), 1,
                                                                      AvifLibrary::LargestDecodedPixelCount)));
    // The pixel-count limit is clamped so it is never 0 and never above the largest count the
    // library can decode. The side limit is the program's own maximum dimension.
    SetAvifField<uint32_t>(decoder.get(), layout.decoderImageDimensionLimit,
                           static_cast<uint32_t>(CheckedSize::MaxDimension));
    AvifLibrary::Result result = avif.DecoderReadMemory(decoder.get(), decoded.get(), data.data(), data.size());
    if (result != AvifLibrary::ResultOk)
        throw FPImageException(std::string("Invalid AVIF image: ") + avif.ResultToString(result));
    const uint32_t width = AvifLibrary::ImageWidth(decoded.get());
    const uint32_t height = AvifLibrary::ImageHeight(decoded.get());
    // The decoded size passes through CheckedSize::RequireImageSize before image.SetSize allocates
    // anything for it.
    CheckedSize::RequireImageSize(width, height);

    image.SetSize(static_cast<int>(width), static_cast<int>(height));
    TargetRows target(image);
    std::vector<TBGRAPixel> buffer;
    // When the target exposes its pixel memory, the conversion writes every row straight into it,
    // starting at row 0. Otherwise a temporary buffer of width × height pixels takes the output.
    TBGRAPixel *pixels = target.DirectRow(0);
    if (!pixels) {
        buffer.resize(static_cast<size_t>(width) * height);
        pixels = buffer.data();
    }
    AvifRGBImageBuffer rgb;
    // libavif's defaults choose RGBA output, the byte order of TBGRAPixel. Depth 8 and a row
    // stride of width × 4 bytes match that pixel layout.
    avif.RGBImageSetDefaults(rgb.bytes, decoded.get());
    SetAvifField<uint32_t>(rgb.bytes, layout.rgbDepth, 8);
    SetAvifField<uint8_t *>(rgb.bytes, layout.rgbPixels, reinterpret_cast<uint8_t *>(pixels));
    SetAvifField<uint32_t>(rgb.bytes, layout.rgbRowBytes, width * 4);
    result = avif.ImageYUVToRGB(decoded.get(), rgb.bytes);
    if (result != AvifLibrary::ResultOk)
        throw FPImageException(std::string("Invalid AVIF image: ") + avif.ResultToString(result));
    // Only the buffered path needs copying; the direct path has already written into the image.
    if (!buffer.empty())
        for (uint32_t y = 0; y < height; ++y)
            target.Store(static_cast<int>(y), pixels + static_cast<size_t>(y) * width);
}
