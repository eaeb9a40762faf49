#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

// libjpeg's compressor with the program's error handling: a fatal error jumps back out of libjpeg
// and is reported as a failed compression with libjpeg's message, never by ending the process.
struct JpegCompressSettings {
    int width = 0;
    int height = 0;
    // 1 (grey rows) or 3 (red, green, blue rows).
    int inputComponents = 3;
    int quality = 75;
    bool progressive = false;
    // Grey output from colour rows.
    bool grayScale = false;
    UINT8 densityUnit = 0;
    UINT16 densityX = 1;
    UINT16 densityY = 1;
};

// Fills row y of the picture (width x inputComponents samples); must not throw, since it runs
// between libjpeg calls.
using JpegRowFiller = void (*)(void *context, int y, JSAMPLE *row) noexcept;

// Compresses with libjpeg's defaults, the quality forced onto baseline tables and, when asked,
// libjpeg's simple progression. False with libjpeg's message on a fatal error.
bool CompressJpeg(const JpegCompressSettings &settings, JpegRowFiller fill, void *context, std::vector<uint8_t> &output,
                  std::string &message);
