// Drawing speed of the 2-D canvas that renders SVG: many antialiased shapes on a 1024 x 1024
// picture, filled with colours and gradients and stroked, as a detailed drawing would have. The
// ellipses are drawn by cairo as well, the same curves on a picture of the same size, as the peer
// a drawing library would otherwise be. Both draw on one thread, ours as the SVG drawing runs it,
// and every thread of the process is timed.
#include "Canvas2D.h"
#include "RasterPool.h"
#include "SvgBenchSupport.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <memory>
#include <random>

namespace {

constexpr int Side = 1024;
constexpr int Shapes = 20000;
constexpr float LineWidth = 1.5f;
// Control-point distance of a quarter ellipse drawn as one cubic Bezier, in radii, as the canvas
// draws its ellipses.
constexpr double QuarterArcKappa = 0.5522847498;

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
        RunWithInlineFills([&] {
            Canvas2D canvas(bitmap);
            canvas.lineWidth(LineWidth);
            for (const Shape &s : shapes)
                draw(canvas, s);
        });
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
BENCHMARK(BM_FillEllipses)->Name("canvas-filled-ellipses/ours")->Apply(MeasureEveryThread);

void BM_StrokeEllipses(benchmark::State &state)
{
    DrawShapes(state, [](Canvas2D &canvas, const Shape &s) {
        canvas.strokeStyle(s.colour);
        canvas.beginPath();
        canvas.ellipse(s.x, s.y, s.rx, s.ry);
        canvas.stroke();
    });
}
BENCHMARK(BM_StrokeEllipses)->Name("canvas-stroked-ellipses/ours")->Apply(MeasureEveryThread);

struct CairoDeleter {
    void operator()(cairo_t *cairo) const { cairo_destroy(cairo); }
    void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};

// The ellipse as the canvas adds it: from its right end, clockwise on screen, four cubic curves.
void CairoEllipse(cairo_t *cairo, const Shape &s)
{
    const double x = s.x, y = s.y, rx = s.rx, ry = s.ry, kx = rx * QuarterArcKappa, ky = ry * QuarterArcKappa;
    cairo_new_path(cairo);
    cairo_move_to(cairo, x + rx, y);
    cairo_curve_to(cairo, x + rx, y + ky, x + kx, y + ry, x, y + ry);
    cairo_curve_to(cairo, x - kx, y + ry, x - rx, y + ky, x - rx, y);
    cairo_curve_to(cairo, x - rx, y - ky, x - kx, y - ry, x, y - ry);
    cairo_curve_to(cairo, x + kx, y - ry, x + rx, y - ky, x + rx, y);
    cairo_close_path(cairo);
}

// Draws every shape with `draw` on a fresh cairo context per iteration, on a white picture.
template <typename Draw> void DrawShapesWithCairo(benchmark::State &state, Draw draw)
{
    const auto shapes = MakeShapes();
    std::unique_ptr<cairo_surface_t, CairoDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side));
    {
        std::unique_ptr<cairo_t, CairoDeleter> cairo(cairo_create(surface.get()));
        cairo_set_source_rgb(cairo.get(), 1, 1, 1);
        cairo_paint(cairo.get());
    }
    for (auto _ : state) {
        std::unique_ptr<cairo_t, CairoDeleter> cairo(cairo_create(surface.get()));
        cairo_set_line_width(cairo.get(), LineWidth);
        for (const Shape &s : shapes) {
            cairo_set_source_rgba(cairo.get(), s.colour.red / 255.0, s.colour.green / 255.0, s.colour.blue / 255.0,
                                  s.colour.alpha / 255.0);
            CairoEllipse(cairo.get(), s);
            draw(cairo.get());
        }
    }
    cairo_surface_flush(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        state.SkipWithError(cairo_status_to_string(cairo_surface_status(surface.get())));
}

void BM_FillEllipsesWithCairo(benchmark::State &state)
{
    DrawShapesWithCairo(state, cairo_fill);
}
BENCHMARK(BM_FillEllipsesWithCairo)->Name("canvas-filled-ellipses/cairo")->Apply(MeasureEveryThread);

void BM_StrokeEllipsesWithCairo(benchmark::State &state)
{
    DrawShapesWithCairo(state, cairo_stroke);
}
BENCHMARK(BM_StrokeEllipsesWithCairo)->Name("canvas-stroked-ellipses/cairo")->Apply(MeasureEveryThread);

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
BENCHMARK(BM_FillRoundedRectanglesWithGradients)->Apply(MeasureEveryThread);

} // namespace
