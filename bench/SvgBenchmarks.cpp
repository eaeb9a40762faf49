// Reading a large SVG drawing into the document, next to pugixml's parse alone (the floor under it)
// and librsvg (the library a user would otherwise have), and one walk over every element reading
// what drawing reads. The drawing is made here: 200,000 elements in nested groups, with style
// attributes, classes and indentation, about 20 MB.

// GLib's headers name a field "signals", which Qt defines as a word of its own: they come first.
#include <librsvg/rsvg.h>

#include "BGRASVG.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <span>
#include <string>

namespace {

// Blocks of nested groups, each level holding a few shapes; librsvg refuses documents that nest
// 256 levels or more, so a block stays well under that.
constexpr int Blocks = 1000;
constexpr int GroupsPerBlock = 40;
constexpr int ShapesPerGroup = 4;

// A tab per four levels keeps the whitespace text a realistic share of the file.
std::string Indent(int level)
{
    return std::string(1 + level / 4, '\t');
}

const std::string &LargeDrawing()
{
    static const std::string drawing = [] {
        std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\" "
                          "viewBox=\"0 0 2000 2000\">\n";
        const char *shapes[] = {
            "rect x=\"%d\" y=\"%d\" width=\"30\" height=\"20\"", "circle cx=\"%d\" cy=\"%d\" r=\"12.5\"",
            "ellipse cx=\"%d\" cy=\"%d\" rx=\"14\" ry=\"6\"", "path d=\"M%d %d l20 0 l-10 17.3 z\""};
        char text[256];
        for (int block = 0; block < Blocks; ++block) {
            for (int level = 0; level < GroupsPerBlock; ++level) {
                const std::string indent = Indent(level);
                std::snprintf(text, sizeof text,
                              "%s<g class=\"layer level%d\" style=\"stroke-width:%d;display:inline\" "
                              "transform=\"translate(%d,%d)\">\n",
                              indent.c_str(), level, 1 + level % 3, block % 50, level % 7);
                svg += text;
                for (int shape = 0; shape < ShapesPerGroup; ++shape) {
                    char element[96];
                    std::snprintf(element, sizeof element, shapes[shape], (block * 37 + shape * 11) % 1900,
                                  (level * 41 + shape * 13) % 1900);
                    std::snprintf(text, sizeof text,
                                  "%s <%s class=\"shape c%d\" style=\"fill:#%06x;stroke:#202020;stroke-width:1.5\"/>\n",
                                  indent.c_str(), element, shape, (block * 7919 + level * 104729) & 0xFFFFFF);
                    svg += text;
                }
            }
            for (int level = GroupsPerBlock - 1; level >= 0; --level)
                svg += Indent(level) + "</g>\n";
        }
        return svg + "</svg>\n";
    }();
    return drawing;
}

std::span<const uint8_t> DrawingBytes()
{
    const std::string &drawing = LargeDrawing();
    return {reinterpret_cast<const uint8_t *>(drawing.data()), drawing.size()};
}

void ReportBytes(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(LargeDrawing().size()));
}

void BM_ParseOurs(benchmark::State &state)
{
    const auto bytes = DrawingBytes();
    for (auto _ : state) {
        TBGRASVG svg;
        svg.ParseBytes(bytes, "stream:");
        benchmark::DoNotOptimize(svg.Content().CountItems());
    }
    ReportBytes(state);
}
BENCHMARK(BM_ParseOurs)->Name("svg-parse/ours")->Unit(benchmark::kMillisecond);

void BM_ParsePugixml(benchmark::State &state)
{
    const auto bytes = DrawingBytes();
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size(), XmlDocument::ParseOptions));
    }
    ReportBytes(state);
}
BENCHMARK(BM_ParsePugixml)->Name("svg-parse/pugixml")->Unit(benchmark::kMillisecond);

void BM_ParseLibrsvg(benchmark::State &state)
{
    const auto bytes = DrawingBytes();
    for (auto _ : state) {
        GError *error = nullptr;
        RsvgHandle *handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
        if (!handle) {
            state.SkipWithError(error ? error->message : "librsvg could not read the drawing");
            if (error)
                g_error_free(error);
            return;
        }
        g_object_unref(handle);
    }
    ReportBytes(state);
}
BENCHMARK(BM_ParseLibrsvg)->Name("svg-parse/librsvg")->Unit(benchmark::kMillisecond);

// Drawing asks every element for these through the style cascade on each call, nothing cached.
void BM_WalkReadingStyles(benchmark::State &state)
{
    TBGRASVG svg;
    svg.ParseBytes(DrawingBytes(), "stream:");
    int64_t elements = 0;
    for (auto _ : state) {
        elements = 0;
        svg.VisitElements(
            [&](TSVGElement *element, void *, bool &) {
                benchmark::DoNotOptimize(element->GetFill());
                benchmark::DoNotOptimize(element->GetStrokeWidth());
                benchmark::DoNotOptimize(element->IsDisplayed());
                ++elements;
            },
            nullptr, true);
    }
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_WalkReadingStyles)->Name("svg-walk/ours")->Unit(benchmark::kMillisecond);

// The hostile sizes a drawing may hold, drawn into a 256 x 256 picture: 100,000 small rectangles,
// and one filled and stroked path of 2,000,000 short steps in rows, as a detailed map's coastline
// has them. The sanitizer build's tests use a tenth of each. librsvg has no number for the path:
// its XML parser refuses an attribute over 10 MB.
std::string HostileRectangles()
{
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\">";
    char text[96];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"3\" height=\"3\" fill=\"red\"/>", i % 250,
                      i % 251);
        svg += text;
    }
    return svg + "</svg>";
}

std::string HostilePath()
{
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\"><path d=\"M0 0";
    char text[48];
    for (int i = 0; i < 2000000; ++i) {
        std::snprintf(text, sizeof text, "L%.3f %.3f", (i % 2000) * 0.128, i / 2000 * 0.256 + (i % 2) * 0.1);
        svg += text;
    }
    return svg + "\" stroke=\"black\" fill=\"red\"/></svg>";
}

std::span<const uint8_t> BytesOf(const std::string &text)
{
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

void DrawOurs(benchmark::State &state, const std::string &drawing)
{
    for (auto _ : state) {
        TBGRASVG svg;
        svg.ParseBytes(BytesOf(drawing), "stream:");
        TBGRABitmap picture(256, 256);
        Canvas2D canvas(picture);
        svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, 256, 256);
        benchmark::DoNotOptimize(picture.Data());
    }
}

void DrawLibrsvg(benchmark::State &state, const std::string &drawing)
{
    for (auto _ : state) {
        GError *error = nullptr;
        RsvgHandle *handle =
            rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(drawing.data()), drawing.size(), &error);
        if (!handle) {
            state.SkipWithError(error ? error->message : "librsvg could not read the drawing");
            if (error)
                g_error_free(error);
            return;
        }
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
        cairo_t *cr = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, 256, 256};
        rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        g_object_unref(handle);
    }
}

const std::string &Rectangles()
{
    static const std::string drawing = HostileRectangles();
    return drawing;
}

const std::string &LongPath()
{
    static const std::string drawing = HostilePath();
    return drawing;
}

void BM_RectanglesOurs(benchmark::State &state)
{
    DrawOurs(state, Rectangles());
}
BENCHMARK(BM_RectanglesOurs)->Name("svg-100k-rectangles/ours")->Unit(benchmark::kMillisecond);

void BM_RectanglesLibrsvg(benchmark::State &state)
{
    DrawLibrsvg(state, Rectangles());
}
BENCHMARK(BM_RectanglesLibrsvg)->Name("svg-100k-rectangles/librsvg")->Unit(benchmark::kMillisecond);

void BM_LongPathOurs(benchmark::State &state)
{
    DrawOurs(state, LongPath());
}
BENCHMARK(BM_LongPathOurs)->Name("svg-2m-point-path/ours")->Unit(benchmark::kMillisecond);

} // namespace
