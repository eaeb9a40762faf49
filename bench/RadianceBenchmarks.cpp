// A 4096 x 2048 run-length Radiance picture decoded to floats by the imaging kit and by stb_image from
// the same bytes in memory, and the kit's hand-over of the floats to 32-bit pixels for display.
#include "ImagingConversion.h"
#include "ImagingRadiance.h"
#include "Streams.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <stb_image.h>
#include <stdexcept>
#include <vector>

namespace {

using namespace Imaging;

constexpr int Width = 4096;
constexpr int Height = 2048;

// Sky-like content: smooth gradients with a bright sun well above 1 and flat areas that compress.
TImageData MakePicture()
{
    TImageData image;
    AllocateImage(Width, Height, ifR32G32B32F, image);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const double dx = x - Width * 0.7, dy = y - Height * 0.3;
            const double sun = 200.0 * std::exp(-(dx * dx + dy * dy) / 4000.0);
            const bool ground = y > Height * 3 / 4;
            const float bgr[3] = {static_cast<float>(ground ? 0.05 : 0.9 - 0.4 * y / Height + sun),
                                  static_cast<float>(ground ? 0.2 : 0.6 - 0.2 * y / Height + sun),
                                  static_cast<float>(ground ? 0.1 : 0.3 + 0.1 * x / Width + sun)};
            std::memcpy(image.Row(y) + 12 * x, bgr, 12);
        }
    return image;
}

const std::vector<uint8_t> &EncodedPicture()
{
    static const std::vector<uint8_t> bytes = [] {
        auto format = TImageFileFormat::CreateFileFormat<THdrFileFormat>();
        TDynImageDataArray images{MakePicture()};
        std::vector<uint8_t> encoded;
        if (!format->SaveToMemory(encoded, images, 0))
            throw std::runtime_error("the picture could not be encoded");
        return encoded;
    }();
    return bytes;
}

void KitDecode(benchmark::State &state)
{
    const auto format = TImageFileFormat::CreateFileFormat<THdrFileFormat>();
    for (auto _ : state) {
        TMemoryStream stream(EncodedPicture());
        TDynImageDataArray images;
        format->DecodeImages(stream, images, true);
        benchmark::DoNotOptimize(images.front().Bits.data());
    }
}

void StbLoadf(benchmark::State &state)
{
    const std::vector<uint8_t> &bytes = EncodedPicture();
    for (auto _ : state) {
        // The kit's decoder copies the stream's bytes too; stb reads them where they lie.
        std::vector<uint8_t> copy = bytes;
        int width = 0, height = 0, channels = 0;
        float *pixels =
            stbi_loadf_from_memory(copy.data(), static_cast<int>(copy.size()), &width, &height, &channels, 3);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

void KitHandOver(benchmark::State &state)
{
    const auto format = TImageFileFormat::CreateFileFormat<THdrFileFormat>();
    TMemoryStream stream(EncodedPicture());
    TDynImageDataArray images;
    format->DecodeImages(stream, images, true);
    for (auto _ : state) {
        TImageData image = images.front();
        ConvertPixelFormat(image, ifA8R8G8B8);
        benchmark::DoNotOptimize(image.Bits.data());
    }
}

} // namespace

BENCHMARK(KitDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(StbLoadf)->Unit(benchmark::kMillisecond);
BENCHMARK(KitHandOver)->Unit(benchmark::kMillisecond);
