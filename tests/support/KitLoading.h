#pragma once
// Loads bytes the way the imaging kit's single-image road does and keeps what a test asks of it.
// Header only: it needs the kit's formats, which only their own test program links.
#include "ImagingFileFormat.h"
#include "RegisterImagingFormats.h"
#include "Streams.h"

#include <string>
#include <vector>

namespace testsupport {

struct KitLoad {
    bool accepted = false;
    Imaging::TImageData image;
    std::string format; // first extension of the class that read the data
    std::string message;
};

inline KitLoad LoadThroughKit(const std::vector<uint8_t> &bytes)
{
    RegisterImagingFormats();
    KitLoad loaded;
    TMemoryStream stream(bytes);
    Imaging::TSingleImage single;
    try {
        loaded.accepted = single.LoadFromStream(stream);
        loaded.image = std::move(single.Image);
    } catch (const Imaging::EImagingError &error) {
        loaded.message = error.what();
    }
    if (single.Chosen)
        loaded.format = single.Chosen->FirstExtension();
    return loaded;
}

} // namespace testsupport
