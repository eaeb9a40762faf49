// Metafiles of the worst kind for their size drawn by the viewer's metafile renderer: every record covers
// the whole page, so a file of a megabyte holds some 75,000 shapes for the painter. The page they are drawn
// on shrinks until painting them fits the drawing budget; what is measured is the whole of it, from the
// file's bytes to the picture. The painter hands large fills to Qt's threads, so the time of every thread
// of the process counts. No peer is measured.
#include "BenchSupport.h"
#include "SvgBenchSupport.h"
#include "WmfBytes.h"
#include "WmfRenderer.h"

#include <initializer_list>

namespace {

constexpr size_t Megabyte = size_t{1} << 20;

// Red shapes over a 4096 x 4096 window, the record `function` with `parameters` repeated until the file
// holds `size` bytes.
Bytes RepeatedShape(size_t size, uint16_t function, std::initializer_list<uint16_t> parameters)
{
    WmfBytes wmf = WmfBytes::Plain().WindowExtent(4096, 4096).SolidBrush(255, 0, 0).NullPen().Select(0).Select(1);
    while (wmf.bytes.size() < size)
        wmf.Record(function, parameters);
    return wmf.End().bytes;
}

void DrawMetafile(benchmark::State &state, const Bytes &file)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderWmf(file));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

constexpr uint16_t Ellipse = 0x0418;
constexpr uint16_t Rectangle = 0x041B;

void BM_WmfOfAMegabyteOfFullPageEllipses(benchmark::State &state)
{
    DrawMetafile(state, RepeatedShape(Megabyte, Ellipse, {4096, 4096, 0, 0}));
}
BENCHMARK(BM_WmfOfAMegabyteOfFullPageEllipses)->Apply(MeasureEveryThread);

void BM_WmfOfAMegabyteOfFullPageRectangles(benchmark::State &state)
{
    DrawMetafile(state, RepeatedShape(Megabyte, Rectangle, {4096, 4096, 0, 0}));
}
BENCHMARK(BM_WmfOfAMegabyteOfFullPageRectangles)->Apply(MeasureEveryThread);

// 25,000 rectangles, 350 KB.
void BM_WmfOf25000FullPageRectangles(benchmark::State &state)
{
    DrawMetafile(state, RepeatedShape(25000 * 14, Rectangle, {4096, 4096, 0, 0}));
}
BENCHMARK(BM_WmfOf25000FullPageRectangles)->Apply(MeasureEveryThread);

} // namespace
