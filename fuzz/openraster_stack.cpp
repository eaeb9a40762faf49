// The OpenRaster layer stack on any text: the fuzzer's bytes become "stack.xml" of an archive zipped
// here, beside two small PNG members, so that mutations reach the stack walk instead of failing the
// archive's checksums.
#include "BGRAOpenRaster.h"
#include "FuzzReader.h"
#include "UniversalDrawer.h"
#include "ZipArchive.h"

namespace {

std::vector<uint8_t> PngOf(TBGRABitmap picture)
{
    TMemoryStream stream;
    TUniversalDrawer::SaveToStreamInPngFormat(picture, stream);
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImageFormats(), RegisterLayeredFormats(), true);
    (void)registered;
    static const std::vector<uint8_t> opaque = PngOf(TBGRABitmap(3, 2, BGRA(200, 40, 10)));
    static const std::vector<uint8_t> translucent = PngOf(TBGRABitmap(2, 3, BGRA(10, 90, 250, 128)));
    const std::string mimeType = "image/openraster";
    const std::vector<uint8_t> archive = WriteStoredZipArchive({
        {"mimetype", std::vector<uint8_t>(mimeType.begin(), mimeType.end())},
        {"stack.xml", std::vector<uint8_t>(data, data + size)},
        {"a.png", opaque},
        {"data/b.png", translucent},
    });
    return FuzzReader<TFPReaderOpenRaster>(archive.data(), archive.size());
}
