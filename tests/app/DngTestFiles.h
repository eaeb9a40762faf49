#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small DNG files for the camera RAW tests, written with libtiff (no packaged tool writes DNG).
namespace dngtest {

enum class TSensor { Colour, Monochrome };
enum class TPreview { None, Bitmap, Jpeg };

// A whole JPEG file, stored unchanged as the preview.
struct TJpegPreview {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
};

// The sensor's size; a bitmap preview is a quarter of it each way.
inline constexpr int SensorWidth = 96;
inline constexpr int SensorHeight = 64;

// Writes the file; raises std::runtime_error when libtiff refuses.
void WriteDng(const std::string &path, TSensor sensor, TPreview preview, const TJpegPreview &jpeg = {});

} // namespace dngtest
