#pragma once

#include "DynamicLibrary.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The few entry points of libwebp's simple decoding and encoding interface, bound at run time.
class WebPLibrary {
public:
    // Names tried in order.
    static const std::vector<std::string> &DefaultNames();
    // Raises "libwebp not found" when none of the names opens, and names the missing
    // entry point when the library that opened lacks one.
    static std::unique_ptr<WebPLibrary> Load(const std::vector<std::string> &names);
    // The process-wide binding, loaded on first use; raises like Load until a library is found.
    static const WebPLibrary &Instance();

    int (*GetInfo)(const uint8_t *data, size_t size, int *width, int *height) = nullptr;
    uint8_t *(*DecodeRGBAInto)(const uint8_t *data, size_t size, uint8_t *output, size_t outputSize,
                               int stride) = nullptr;
    size_t (*EncodeRGBA)(const uint8_t *rgba, int width, int height, int stride, float quality,
                         uint8_t **output) = nullptr;
    size_t (*EncodeLosslessRGBA)(const uint8_t *rgba, int width, int height, int stride, uint8_t **output) = nullptr;
    // Releases what the encoders return.
    void (*Free)(void *pointer) = nullptr;

    // Largest width or height a WebP picture can have.
    static constexpr int MaxDimension = 16383;

private:
    std::unique_ptr<DynamicLibrary> library_;
};
