/*
 * Supplies the benchmarks' shared inputs and harness: seeded synthetic pixels, a rewound memory
 * stream over encoded bytes, the viewer's full load timed through TimeDecodes, and one offscreen
 * QApplication made on the first call.
 */
#include "BenchSupport.h"

#include "UniversalDrawer.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

Bytes MakePhotoPixels(int width, int height, int channels)
{
    // The cast comes before the multiplications, so the buffer size is computed in size_t rather
    // than int.
    Bytes pixels(static_cast<size_t>(width) * height * channels);
    // A fixed seed makes every run produce the same pixels, so the encoded files and their sizes
    // repeat between runs.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
            const double shade = 0.5 + 0.4 * std::sin(x / 170.0) * std::cos(y / 230.0);
            const bool edge = ((x / 300) + (y / 250)) % 3 == 0;
            for (int c = 0; c < 3; ++c) {
                // Channels scale the shade by 0.6, 0.8 and 1.0. For example, shade 0.5 with no
                // edge and no noise gives 76, 102 and 127. The clamp keeps the edge boost and the
                // noise inside 0..255.
                const int v = static_cast<int>(255 * shade * (0.6 + 0.2 * c)) + (edge ? 40 : 0) + noise(random);
                p[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
            if (channels == 4)
                p[3] = static_cast<uint8_t>(x * 255 / width);
        }
    return pixels;
}

TMemoryStream MemoryStreamOf(const Bytes &file)
{
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    // The stream is rewound so the first read starts at byte 0. Each timed decode rewinds it
    // again, because the previous decode leaves it at the end.
    stream.SetPosition(0);
    return stream;
}

void LoadThroughUniversalDrawer(benchmark::State &state, const Bytes &file)
{
    TMemoryStream stream = MemoryStreamOf(file);
    TimeDecodes(state, [&] {
        stream.SetPosition(0);
        TBGRABitmap bitmap;
        TUniversalDrawer::LoadFromStream(bitmap, stream);
        benchmark::DoNotOptimize(bitmap.Data());
    });
}

void StartBenchApplication()
{
    // The static object is constructed on the first call only and lives until exit. The
    // environment is set before construction, and argc and argv are static because QApplication
    // needs them to stay valid for its whole lifetime.
    static const std::unique_ptr<QApplication> application = [] {
        setenv("FONTCONFIG_FILE", FEROLUX_BENCH_FONTS, 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "benchmarks";
        static char *argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}
