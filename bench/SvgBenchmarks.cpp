// Reading a large SVG drawing into the document, next to pugixml's parse alone (the floor under it)
// and librsvg (the library a user would otherwise have), and one walk over every element reading
// what drawing reads. The drawing is made here: 200,000 elements in nested groups, with style
// attributes, classes and indentation, about 20 MB. Then a map of shapes clipped by clip paths,
// read and drawn by both.

// GLib's headers name a field "signals", which Qt defines as a word of its own: they come first.
#include <librsvg/rsvg.h>

#include "BGRASVG.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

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

// A map: 2,000 shapes, each clipped by one of 50 clip paths (circles, rounded rectangles and paths
// with holes), as regions of a thematic map are clipped to their borders.
constexpr int MapSide = 1024;

const std::string &ClippedMap()
{
    static const std::string drawing = [] {
        std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\">\n<defs>\n";
        char text[320];
        for (int i = 0; i < 50; ++i) {
            const int x = 40 + (i % 10) * 100, y = 40 + (i / 10) * 200;
            switch (i % 3) {
            case 0:
                std::snprintf(text, sizeof text,
                              "<clipPath id=\"c%d\"><circle cx=\"%d\" cy=\"%d\" r=\"90\"/></clipPath>\n", i, x + 50,
                              y + 90);
                break;
            case 1:
                std::snprintf(text, sizeof text,
                              "<clipPath id=\"c%d\"><rect x=\"%d\" y=\"%d\" width=\"110\" height=\"190\" rx=\"18\"/>"
                              "</clipPath>\n",
                              i, x - 5, y - 5);
                break;
            default:
                std::snprintf(text, sizeof text,
                              "<clipPath id=\"c%d\"><path d=\"M%d %d h120 v200 h-120 z M%d %d v80 h60 v-80 z\"/>"
                              "</clipPath>\n",
                              i, x - 10, y - 10, x + 20, y + 40);
                break;
            }
            svg += text;
        }
        svg += "</defs>\n";
        for (int i = 0; i < 2000; ++i) {
            const int clip = i % 50;
            const int x = 40 + (clip % 10) * 100 + (i * 37) % 90 - 30, y = 40 + (clip / 10) * 200 + (i * 53) % 170 - 30;
            std::snprintf(
                text, sizeof text,
                i % 2
                    ? "<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#%06x\" stroke=\"#333\" clip-path=\"url(#c%d)\"/>\n"
                    : "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"40\" fill=\"#%06x\" stroke=\"#333\" "
                      "clip-path=\"url(#c%d)\"/>\n",
                x, y, 20 + i % 40, (i * 104729) & 0xFFFFFF, clip);
            svg += text;
        }
        return svg + "</svg>\n";
    }();
    return drawing;
}

void BM_ClippedMapOurs(benchmark::State &state)
{
    const std::string &map = ClippedMap();
    for (auto _ : state) {
        TBGRASVG svg;
        svg.ParseBytes({reinterpret_cast<const uint8_t *>(map.data()), map.size()}, "stream:");
        TBGRABitmap picture(MapSide, MapSide);
        Canvas2D canvas(picture);
        svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, MapSide, MapSide);
        benchmark::DoNotOptimize(picture.Data());
    }
}
BENCHMARK(BM_ClippedMapOurs)->Name("svg-clipped-map/ours")->Unit(benchmark::kMillisecond);

void BM_ClippedMapLibrsvg(benchmark::State &state)
{
    const std::string &map = ClippedMap();
    for (auto _ : state) {
        GError *error = nullptr;
        RsvgHandle *handle =
            rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(map.data()), map.size(), &error);
        if (!handle) {
            state.SkipWithError(error ? error->message : "librsvg could not read the map");
            if (error)
                g_error_free(error);
            return;
        }
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, MapSide, MapSide);
        cairo_t *cairo = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, MapSide, MapSide};
        rsvg_handle_render_document(handle, cairo, &viewport, nullptr);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        g_object_unref(handle);
    }
}
BENCHMARK(BM_ClippedMapLibrsvg)->Name("svg-clipped-map/librsvg")->Unit(benchmark::kMillisecond);

} // namespace
