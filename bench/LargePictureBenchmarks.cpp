// What the viewer's actions cost on a large picture: turning beside a plain copy of the picture (the least a
// turn can cost), writing it as GIF, and the batch's resize shrinking it to a thumbnail and to a few rows.
#include "BGRAResample.h"
#include "BenchSupport.h"
#include "FPWriteGIF.h"
#include "ImageTurns.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// Each side is 8192 pixels at 4 bytes a pixel, so one copy of the picture is 8192 * 8192 * 4 =
// 268,435,456 bytes.
constexpr int Side = 8192;

const TBGRABitmap &LargePhoto()
{
    // A function-local static, so the pixels are made on the first call and every benchmark reuses
    // them, which keeps their generation out of each timing.
    static const TBGRABitmap picture = [] {
        const Bytes rgba = MakePhotoPixels(Side, Side, 4);
        TBGRABitmap bitmap(Side, Side);
        // The copy fills the bitmap with rgba.size() bytes, so it relies on Data() holding at
        // least Side * Side * 4 bytes in one block.
        std::memcpy(bitmap.Data(), rgba.data(), rgba.size());
        return bitmap;
    }();
    return picture;
}

// Each iteration builds a new result bitmap and drops it at the end of the loop body, so
// allocating and freeing the output are timed with the action.
template <class Action> void TimeAction(benchmark::State &state, Action action)
{
    const TBGRABitmap &picture = LargePhoto();
    for (auto _ : state) {
        TBGRABitmap result = action(picture);
        // Keeps the result from being discarded as unused, which would let the action itself be
        // dropped.
        benchmark::DoNotOptimize(result.Data());
    }
    // Counts the source picture once per iteration (268,435,456 bytes), so the reported rates of
    // copy, turns and resizes compare on the same input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Side * Side * 4);
}

void PlainCopy(benchmark::State &state)
{
    // A bare copy of every pixel, the floor against which the two turns are read.
    TimeAction(state, [](const TBGRABitmap &picture) { return TBGRABitmap(picture); });
}

void TurnClockwise(benchmark::State &state)
{
    TimeAction(state, [](const TBGRABitmap &picture) { return RotateClockwise(picture); });
}

void TurnCounterClockwise(benchmark::State &state)
{
    TimeAction(state, [](const TBGRABitmap &picture) { return RotateCounterClockwise(picture); });
}

void WriteGif(benchmark::State &state)
{
    // The writer is handed a pointer to this non-const copy rather than to the shared const
    // picture.
    TBGRABitmap picture = LargePhoto();
    for (auto _ : state) {
        // A fresh stream each iteration, so the encoded bytes of earlier runs do not pile up in
        // it.
        TMemoryStream stream;
        TFPWriterGIF().WriteImage(&stream, &picture);
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
}

void ResizeToThumbnail(benchmark::State &state)
{
    TimeAction(state, [](const TBGRABitmap &picture) { return BestQualityResample(picture, 256, 256); });
}

void ResizeToFewRows(benchmark::State &state)
{
    // Keeps the full width and shrinks the height from 8192 to 2 rows, 4096 times fewer.
    TimeAction(state, [](const TBGRABitmap &picture) { return BestQualityResample(picture, Side, 2); });
}

} // namespace

BENCHMARK(PlainCopy)->Name("large_8192/copy")->Unit(benchmark::kMillisecond);
BENCHMARK(TurnClockwise)->Name("large_8192/turn_clockwise")->Unit(benchmark::kMillisecond);
BENCHMARK(TurnCounterClockwise)->Name("large_8192/turn_counter_clockwise")->Unit(benchmark::kMillisecond);
// A single iteration, and unlike the other benchmarks here no bytes-processed rate is reported.
BENCHMARK(WriteGif)->Name("large_8192/gif_writer")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ResizeToThumbnail)->Name("large_8192/resize_to_256x256")->Unit(benchmark::kMillisecond);
BENCHMARK(ResizeToFewRows)->Name("large_8192/resize_to_8192x2")->Unit(benchmark::kMillisecond);
