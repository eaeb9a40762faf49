// 4096 x 4096 DXT1 and DXT5 surfaces decoded to A8R8G8B8 by the imaging kit's conversion and by
// libsquish's DecompressImage from the same blocks.
#include "BenchSupport.h"
#include "ImagingConversion.h"

#include <benchmark/benchmark.h>
#include <squish.h>
#include <vector>

namespace {

using namespace Imaging;

constexpr int Side = 4096;

// Blocks libsquish's fast range fit makes of a photo-like picture with alpha.
const TImageData &Surface(TImageFormat format)
{
    static const auto make = [](TImageFormat blockFormat) {
        const int flags = (blockFormat == ifDXT1 ? squish::kDxt1 : squish::kDxt5) | squish::kColourRangeFit;
        const Bytes rgba = MakePhotoPixels(Side, Side, 4);
        TImageData image;
        AllocateImage(Side, Side, blockFormat, image);
        squish::CompressImage(rgba.data(), Side, Side, image.Bits.data(), flags);
        return image;
    };
    static const TImageData dxt1 = make(ifDXT1), dxt5 = make(ifDXT5);
    return format == ifDXT1 ? dxt1 : dxt5;
}

void KitConversion(benchmark::State &state, TImageFormat format)
{
    const TImageData &blocks = Surface(format);
    for (auto _ : state) {
        TImageData image = blocks;
        ConvertPixelFormat(image, ifA8R8G8B8);
        benchmark::DoNotOptimize(image.Bits.data());
    }
}

void Libsquish(benchmark::State &state, TImageFormat format)
{
    const TImageData &blocks = Surface(format);
    const int flags = format == ifDXT1 ? squish::kDxt1 : squish::kDxt5;
    for (auto _ : state) {
        std::vector<uint8_t> rgba(static_cast<size_t>(Side) * Side * 4);
        squish::DecompressImage(rgba.data(), Side, Side, blocks.Bits.data(), flags);
        benchmark::DoNotOptimize(rgba.data());
    }
}

} // namespace

// Named "surface/decoder", so the ratio table holds them.
BENCHMARK_CAPTURE(KitConversion, dxt1, ifDXT1)->Name("dds_dxt1/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libsquish, dxt1, ifDXT1)->Name("dds_dxt1/libsquish")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KitConversion, dxt5, ifDXT5)->Name("dds_dxt5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libsquish, dxt5, ifDXT5)->Name("dds_dxt5/libsquish")->Unit(benchmark::kMillisecond);
