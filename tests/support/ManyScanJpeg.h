#pragma once

#include <cstdint>
#include <vector>

// A grey progressive JPEG of `scanCount` DC scans, each one byte of coded data long, so every scan
// walks all the picture's blocks while the file stays a few bytes per scan.
inline std::vector<uint8_t> ManyScanJpeg(int width, int height, int scanCount)
{
    std::vector<uint8_t> out{0xFF, 0xD8};
    const auto marker = [&](uint8_t code, std::vector<uint8_t> body) {
        const size_t length = body.size() + 2;
        out.insert(out.end(), {0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        out.insert(out.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> quantization{0};
    quantization.resize(65, 1);
    marker(0xDB, quantization);
    marker(0xC2, {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
                  static_cast<uint8_t>(width), 1, 1, 0x11, 0});
    // One DC code of one bit: "0" for a difference of 0.
    std::vector<uint8_t> huffman{0x00, 1};
    huffman.resize(17, 0);
    huffman.push_back(0);
    marker(0xC4, huffman);
    for (int scan = 0; scan < scanCount; ++scan) {
        marker(0xDA, {1, 1, 0x00, 0, 0, 0x00});
        out.push_back(0);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}
