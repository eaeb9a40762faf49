// Filling and stroking one very long path on a 256 x 256 picture: 2,000,000 short steps in rows,
// as a detailed map's coastline has them, the same path the SVG benchmark draws from path data.
// Here the canvas gets the points directly, so the parse does not hide the drawing's cost.
#include "Canvas2D.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Side = 256;
constexpr int Points = 2000000;

void AddRows(Canvas2D &canvas)
{
    canvas.beginPath();
    canvas.moveTo(0, 0);
    for (int i = 0; i < Points; ++i)
        canvas.lineTo((i % 2000) * 0.128f, i / 2000 * 0.256f + (i % 2) * 0.1f);
}

template <typename Draw> void DrawRows(benchmark::State &state, Draw draw)
{
    TBGRABitmap bitmap(Side, Side);
    for (auto _ : state) {
        Canvas2D canvas(bitmap);
        AddRows(canvas);
        draw(canvas);
        benchmark::DoNotOptimize(bitmap.Data());
    }
}

void BM_FillLongPath(benchmark::State &state)
{
    DrawRows(state, [](Canvas2D &canvas) { canvas.fill(); });
}
BENCHMARK(BM_FillLongPath)->Name("canvas-2m-point-path/fill")->Unit(benchmark::kMillisecond);

void BM_StrokeLongPath(benchmark::State &state)
{
    DrawRows(state, [](Canvas2D &canvas) { canvas.stroke(); });
}
BENCHMARK(BM_StrokeLongPath)->Name("canvas-2m-point-path/stroke")->Unit(benchmark::kMillisecond);

void BM_AddLongPath(benchmark::State &state)
{
    DrawRows(state, [](Canvas2D &) {});
}
BENCHMARK(BM_AddLongPath)->Name("canvas-2m-point-path/points-only")->Unit(benchmark::kMillisecond);

} // namespace
