#pragma once

#include "BGRABitmap.h"
#include "RegisterFormats.h"
#include "RegisterLayeredFormats.h"
#include "Streams.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

// Decodes the fuzzer's bytes with one reader; the reader's own exceptions are valid outcomes,
// anything else (a crash, a sanitizer report, a hang) is a finding.
template <class Reader> int FuzzReader(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImageFormats(), RegisterLayeredFormats(), true);
    (void)registered;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TBGRABitmap bitmap;
    try {
        Reader().ReadImage(&stream, &bitmap);
    } catch (const std::exception &) {
    }
    return 0;
}
