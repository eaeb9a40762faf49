#include "ImagingFuzz.h"
#include "ImagingNetworkGraphics.h"

// The PNG, MNG and JNG chunk reader on its own: the frame list and the file metadata it stores,
// whatever the bytes say about chunk lengths and order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Imaging::TMetadata metadata;
    static const auto format = Imaging::TImageFileFormat::CreateFileFormat<Imaging::TMNGFileFormat>(&metadata);
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    Imaging::TNGFileLoader loader(*format);
    try {
        loader.LoadFile(stream);
    } catch (const std::exception &) {
    }
    loader.StoreFileMetadata();
    metadata.ClearMetaItems();
    return 0;
}
