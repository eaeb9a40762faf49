#pragma once

#include "ImagingConversion.h"
#include "ImagingFileFormat.h"
#include "Streams.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

// The imaging kit's allocation limits for fuzzing: large enough for every real test file,
// small enough that a forged size fails fast instead of exhausting the fuzzer's memory.
inline void LowerImagingLimitsForFuzzing()
{
    static const bool lowered = (Imaging::SetImagingAllocationLimits({64u << 20, 128u << 20}), true);
    (void)lowered;
}

// Runs one kit format class on the fuzzer's bytes: its probe, then its decoder for the first
// image only and for all images, each decoded image converted for display. The class's own
// exceptions are valid outcomes; a crash, a sanitizer report or a hang is a finding.
template <class Format> int FuzzImagingFormat(const uint8_t *data, size_t size)
{
    LowerImagingLimitsForFuzzing();
    static const auto format = Imaging::TImageFileFormat::CreateFileFormat<Format>();
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    format->ProbeStream(&stream);
    for (const bool onlyFirstImage : {true, false}) {
        stream.SetPosition(0);
        Imaging::TDynImageDataArray images;
        try {
            Imaging::TImagingLoadBudget budget;
            if (!format->DecodeImages(stream, images, onlyFirstImage))
                continue;
            for (Imaging::TImageData &image : images)
                Imaging::ConvertPixelFormat(image, Imaging::ifA8R8G8B8);
        } catch (const std::exception &) {
        }
    }
    return 0;
}
