#pragma once
// Loads bytes the way the imaging kit's single-image road does and keeps what a test asks of it, and
// finds the registered object of a format class. Header only: it needs the kit's formats, which only
// their own test program links.
#include "ImagingFileFormat.h"
#include "RegisterImagingFormats.h"
#include "Streams.h"

#include <stdexcept>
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

// The registered object of the class: the one whose options the kit's option table reaches.
template <class Format> Format &RegisteredFormat()
{
    RegisterImagingFormats();
    for (const auto &registered : Imaging::FileFormats())
        if (auto *format = dynamic_cast<Format *>(registered.get()))
            return *format;
    throw std::runtime_error("format class not registered");
}

} // namespace testsupport
