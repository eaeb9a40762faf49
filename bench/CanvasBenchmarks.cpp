// Drawing speed of the 2-D canvas that renders SVG: many antialiased shapes on a 1024 x 1024
// picture, filled with colours and gradients and stroked, as a detailed drawing would have.
#include "Canvas2D.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int Side = 1024;
constexpr int Shapes = 20000;

struct Shape {
    float x, y, rx, ry;
    TBGRAPixel colour;
};

std::vector<Shape> MakeShapes()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0, Side), radius(2, 40);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<Shape> shapes;
    for (int i = 0; i < Shapes; ++i)
        shapes.push_back({position(random), position(random), radius(random), radius(random),
                          BGRA(level(random), level(random), level(random), static_cast<uint8_t>(level(random) | 64))});
    return shapes;
}

// Draws every shape with `draw` on a fresh canvas per iteration.
template <typename Draw> void DrawShapes(benchmark::State &state, Draw draw)
{
    const auto shapes = MakeShapes();
    TBGRABitmap bitmap(Side, Side, BGRA(255, 255, 255));
    for (auto _ : state) {
        Canvas2D canvas(bitmap);
        canvas.lineWidth(1.5f);
        for (const Shape &s : shapes)
            draw(canvas, s);
    }
}

void BM_FillEllipses(benchmark::State &state)
{
    DrawShapes(state, [](Canvas2D &canvas, const Shape &s) {
        canvas.fillStyle(s.colour);
        canvas.beginPath();
        canvas.ellipse(s.x, s.y, s.rx, s.ry);
        canvas.fill();
    });
}
BENCHMARK(BM_FillEllipses)->Unit(benchmark::kMillisecond);

void BM_StrokeEllipses(benchmark::State &state)
{
    DrawShapes(state, [](Canvas2D &canvas, const Shape &s) {
        canvas.strokeStyle(s.colour);
        canvas.beginPath();
        canvas.ellipse(s.x, s.y, s.rx, s.ry);
        canvas.stroke();
    });
}
BENCHMARK(BM_StrokeEllipses)->Unit(benchmark::kMillisecond);

void BM_FillRoundedRectanglesWithGradients(benchmark::State &state)
{
    DrawShapes(state, [](Canvas2D &canvas, const Shape &s) {
        CanvasGradientPtr g = canvas.createRadialGradient({s.x, s.y}, s.rx, {s.x, s.y}, 0, true);
        g->addColorStop(0, s.colour);
        g->addColorStop(1, BGRA(0, 0, 0, 0));
        canvas.fillStyle(g);
        canvas.beginPath();
        canvas.roundRect(s.x - s.rx, s.y - s.ry, 2 * s.rx, 2 * s.ry, s.rx / 4, s.ry / 4);
        canvas.fill();
    });
}
BENCHMARK(BM_FillRoundedRectanglesWithGradients)->Unit(benchmark::kMillisecond);

} // namespace
