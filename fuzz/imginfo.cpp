#include "Exceptions.h"
#include "Streams.h"
#include "fpeMetadata.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Any bytes as a JPEG or TIFF file through the metadata container, then every listing
// and the thumbnail: the metadata's own exceptions are valid outcomes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TImgInfo info;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        info.LoadFromStream(stream);
    } catch (const Exception &) {
        return 0;
    }
    if (TExifData *exif = info.ExifData()) {
        std::vector<std::string> lines;
        try {
            exif->ExportToStrings(lines, ": ");
            exif->SetExportOptions({eoShowHexTagID, eoBinaryAsASCII});
            exif->ExportToStrings(lines, "=");
            exif->GetGPSPosition(ctLatitude);
        } catch (const Exception &) {
        }
    }
    TMemoryStream thumbnail;
    info.SaveThumbnailToStream(thumbnail);
    info.GetWarnings();
    return 0;
}
