// Reading a large SVG drawing into the document, next to pugixml's parse alone (the floor under it)
// and librsvg (the library a user would otherwise have), and one walk over every element reading
// what drawing reads. The drawing is made here: 200,000 elements in nested groups, with style
// attributes, classes and indentation, about 20 MB. Then whole drawings read and drawn at
// 1024 x 1024 by both, ours by content through the registered reader as the viewer loads a file:
// an icon sheet, a map, a gradient illustration, a collage of embedded photos and an illustration
// styled by a large sheet.

// GLib's headers name a field "signals", which Qt defines as a word of its own: they come first.
#include <librsvg/rsvg.h>

#include "BGRASVG.h"
#include "BenchSupport.h"
#include "SvgBenchSupport.h"
#include "UniversalDrawer.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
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
// has them; the shape tests draw the same two, whole, under the sanitizers. librsvg has no number
// for the path: its XML parser refuses an attribute over 10 MB.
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
    DrawOurs(state, Rectangles(), 256);
}
BENCHMARK(BM_RectanglesOurs)->Name("svg-100k-rectangles/ours")->Apply(MeasureEveryThread);

void BM_RectanglesLibrsvg(benchmark::State &state)
{
    DrawLibrsvg(state, Rectangles(), 256);
}
BENCHMARK(BM_RectanglesLibrsvg)->Name("svg-100k-rectangles/librsvg")->Apply(MeasureEveryThread);

void BM_LongPathOurs(benchmark::State &state)
{
    DrawOurs(state, LongPath(), 256);
}
BENCHMARK(BM_LongPathOurs)->Name("svg-2m-point-path/ours")->Apply(MeasureEveryThread);

// --- Whole drawings of 1024 x 1024, read alone and read and drawn ---

constexpr int Side = 1024;

std::string DrawingOpening()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1024\" height=\"1024\" viewBox=\"0 0 1024 1024\">\n";
}

// 500 icons of 40 units in a grid: stroked rectangles, circles, stars and arrows, each turned and
// scaled by its own transform.
std::string IconSheet()
{
    std::string svg = DrawingOpening();
    const char *shapes[] = {
        "<rect x=\"-14\" y=\"-10\" width=\"28\" height=\"20\" rx=\"4\" fill=\"#%06x\"/>",
        "<circle r=\"13\" fill=\"#%06x\"/>",
        "<polygon points=\"0,-15 4,-5 15,-5 6,2 10,14 0,7 -10,14 -6,2 -15,-5 -4,-5\" fill=\"#%06x\"/>",
        "<path d=\"M-14 3 L2 3 L2 10 L15 0 L2 -10 L2 -3 L-14 -3 Z\" fill=\"#%06x\"/>"};
    char shape[160], text[384];
    for (int icon = 0; icon < 500; ++icon) {
        std::snprintf(shape, sizeof shape, shapes[icon % 4], (icon * 2654435761u) & 0xFFFFFF);
        std::snprintf(text, sizeof text,
                      "<g transform=\"translate(%d %d) rotate(%d) scale(%.2f)\" stroke=\"#202020\" "
                      "stroke-width=\"%.1f\" stroke-linejoin=\"round\">%s</g>\n",
                      icon % 25 * 40 + 32, icon / 25 * 50 + 30, icon * 37 % 360, 0.8 + icon % 5 * 0.1,
                      1 + icon % 3 * 0.5, shape);
        svg += text;
    }
    return svg + "</svg>\n";
}

// A coastline of one filled path of 200,000 points, and 2,000 roads of 12 points each.
std::string Map()
{
    std::string svg = DrawingOpening() + "<path fill=\"#d8e8c0\" stroke=\"#4070a0\" stroke-width=\"0.8\" d=\"M";
    std::mt19937 random(11);
    std::uniform_real_distribution<double> wobble(-6, 6);
    char text[96];
    for (int i = 0; i < 200000; ++i) {
        const double angle = 2 * M_PI * i / 200000;
        const double radius = 400 + 60 * std::sin(angle * 7) + wobble(random);
        std::snprintf(text, sizeof text, "%s%.2f %.2f", i ? " L" : "", 512 + radius * std::cos(angle),
                      512 + radius * std::sin(angle));
        svg += text;
    }
    svg += " Z\"/>\n";
    std::uniform_real_distribution<double> place(150, 874), step(-25, 25);
    for (int road = 0; road < 2000; ++road) {
        double x = place(random), y = place(random);
        std::snprintf(text, sizeof text, "<polyline fill=\"none\" stroke=\"#%s\" stroke-width=\"%.1f\" points=\"",
                      road % 10 ? "a08060" : "c03020", road % 10 ? 0.7 : 2.0);
        svg += text;
        for (int point = 0; point < 12; ++point) {
            std::snprintf(text, sizeof text, "%s%.1f,%.1f", point ? " " : "", x, y);
            svg += text;
            x += step(random);
            y += step(random);
        }
        svg += "\"/>\n";
    }
    return svg + "</svg>\n";
}

// 300 curved paths, each filled with one of 30 linear and radial gradients, turned, scaled and
// half transparent.
std::string GradientIllustration()
{
    std::string svg = DrawingOpening() + "<defs>\n";
    char text[512];
    for (int gradient = 0; gradient < 30; ++gradient) {
        const char *kind = gradient % 2 ? "radialGradient" : "linearGradient";
        std::snprintf(text, sizeof text,
                      "<%s id=\"g%d\"%s><stop offset=\"0\" stop-color=\"#%06x\"/><stop offset=\"0.5\" "
                      "stop-color=\"#%06x\" stop-opacity=\"0.8\"/><stop offset=\"1\" stop-color=\"#%06x\"/></%s>\n",
                      kind, gradient, gradient % 2 ? " cx=\"0.4\" cy=\"0.4\" r=\"0.6\"" : " x2=\"1\" y2=\"0.6\"",
                      (gradient * 7919) & 0xFFFFFF, (gradient * 104729) & 0xFFFFFF, (gradient * 1299709) & 0xFFFFFF,
                      kind);
        svg += text;
    }
    svg += "</defs>\n";
    for (int shape = 0; shape < 300; ++shape) {
        std::snprintf(text, sizeof text,
                      "<path transform=\"translate(%d %d) rotate(%d) scale(%.2f)\" opacity=\"%.2f\" "
                      "fill=\"url(#g%d)\" d=\"M-80 0 C-80 -60 -20 -90 20 -70 C70 -50 90 10 60 50 C30 90 -40 80 -60 "
                      "50 C-75 30 -80 20 -80 0 Z\"/>\n",
                      shape * 97 % 900 + 60, shape * 61 % 900 + 60, shape * 23 % 360, 0.5 + shape % 7 * 0.15,
                      0.4 + shape % 5 * 0.12, shape % 30);
        svg += text;
    }
    return svg + "</svg>\n";
}

std::string DataUrlOf(TBGRABitmap &picture, TBGRAImageFormat format, const char *type)
{
    TMemoryStream stream;
    TUniversalDrawer::SaveToStreamInFormat(picture, stream, format);
    const QByteArray bytes(reinterpret_cast<const char *>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
    return std::string("data:") + type + ";base64," + bytes.toBase64().toStdString();
}

// 100 photos of 640 x 480, every one its own (librsvg keeps one picture per URL), half PNG and half
// JPEG, in a 10 x 10 grid.
std::string Collage()
{
    const Bytes photo = MakePhotoPixels(640, 480, 3);
    std::string svg = DrawingOpening();
    TBGRABitmap picture(640, 480);
    for (int i = 0; i < 100; ++i) {
        TBGRAPixel *pixel = picture.Data();
        for (size_t p = 0; p < picture.PixelCount(); ++p)
            pixel[p] = BGRA(static_cast<uint8_t>(photo[3 * p] + i * 23), photo[3 * p + 1],
                            static_cast<uint8_t>(photo[3 * p + 2] + i * 7));
        const std::string url = i % 2 ? DataUrlOf(picture, TBGRAImageFormat::ifJpeg, "image/jpeg")
                                      : DataUrlOf(picture, TBGRAImageFormat::ifPng, "image/png");
        svg += "<image x=\"" + std::to_string(i % 10 * 102.4) + "\" y=\"" + std::to_string(i / 10 * 102.4) +
               "\" width=\"102.4\" height=\"102.4\" xlink:href=\"" + url + "\"/>\n";
    }
    return svg + "</svg>\n";
}

// An illustration program's export: 3,000 rules of two grouped class selectors each, styling
// 50,000 rectangles that each name two classes.
std::string StyledIllustration()
{
    std::string svg = DrawingOpening() + "<style>\n";
    char text[160];
    for (int rule = 0; rule < 3000; ++rule) {
        std::snprintf(text, sizeof text, ".cls-%d,.grp-%d{fill:#%06x;stroke:#%06x;stroke-width:0.5}\n", rule,
                      rule % 100, (rule * 7919) & 0xFFFFFF, (rule * 104729) & 0xFFFFFF);
        svg += text;
    }
    svg += "</style>\n";
    for (int shape = 0; shape < 50000; ++shape) {
        std::snprintf(text, sizeof text, "<rect class=\"cls-%d grp-%d\" x=\"%d\" y=\"%d\" width=\"4\" height=\"4\"/>\n",
                      shape % 3000, shape % 100, shape % 224 * 4 + 64, shape / 224 * 4 + 64);
        svg += text;
    }
    return svg + "</svg>\n";
}

// The worst of the crafted drawings that once cost minutes or gigabytes, at sizes librsvg also
// draws (it refuses nesting of 256 levels): shapes below nested groups that each give inherited
// values, shapes painting with a gradient of many stops, shapes naming a gradient that is missing
// among many identified elements, and one rule named by a long selector list.
std::string HostileNestedGroups()
{
    std::string svg = DrawingOpening();
    for (int level = 0; level < 200; ++level)
        svg += "<g fill=\"green\" stroke=\"blue\" opacity=\"0.99\">";
    char text[96];
    for (int shape = 0; shape < 20000; ++shape) {
        std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"4\" height=\"4\"/>", shape % 1000,
                      shape / 20);
        svg += text;
    }
    for (int level = 0; level < 200; ++level)
        svg += "</g>";
    return svg + "</svg>\n";
}

std::string HostileGradientStops()
{
    std::string svg = DrawingOpening() + "<linearGradient id=\"g\">";
    char text[96];
    for (int stop = 0; stop < 1000; ++stop) {
        std::snprintf(text, sizeof text, "<stop offset=\"%.4f\" stop-color=\"#%02x80c0\"/>", stop / 1000.0, stop % 256);
        svg += text;
    }
    svg += "</linearGradient>";
    for (int shape = 0; shape < 20000; ++shape) {
        std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"8\" height=\"8\" fill=\"url(#g)\"/>",
                      shape % 1000, shape / 20);
        svg += text;
    }
    return svg + "</svg>\n";
}

std::string HostileMissingGradients()
{
    std::string svg = DrawingOpening();
    char text[96];
    for (int shape = 0; shape < 20000; ++shape) {
        std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"4\" height=\"4\" fill=\"url(#missing)\"/>",
                      shape % 1000, shape / 20);
        svg += text;
    }
    for (int shape = 0; shape < 20000; ++shape) {
        std::snprintf(text, sizeof text, "<circle id=\"c%d\" cx=\"%d\" cy=\"%d\" r=\"2\"/>", shape, shape % 1000,
                      shape / 20);
        svg += text;
    }
    return svg + "</svg>\n";
}

std::string HostileSelectorList()
{
    std::string svg = DrawingOpening() + "<style>";
    for (int selector = 0; selector < 20000; ++selector)
        svg += (selector ? ",.s" : ".s") + std::to_string(selector);
    svg += "{";
    for (int declaration = 0; declaration < 20000; ++declaration)
        svg += "stroke-width:1;";
    svg += "fill:green}</style>";
    for (int shape = 0; shape < 2000; ++shape)
        svg += "<rect class=\"s" + std::to_string(shape) + "\" x=\"" + std::to_string(shape % 1000) + "\" y=\"" +
               std::to_string(shape / 2) + "\" width=\"4\" height=\"4\"/>";
    return svg + "</svg>\n";
}

using DrawingMaker = std::string (*)();

struct WholeDrawing {
    const char *name;
    DrawingMaker make;
};

constexpr WholeDrawing WholeDrawings[] = {
    {"svg-icons", IconSheet},
    {"svg-map", Map},
    {"svg-gradients", GradientIllustration},
    {"svg-collage", Collage},
    {"svg-stylesheet", StyledIllustration},
    {"svg-hostile-nested-groups", HostileNestedGroups},
    {"svg-hostile-gradient-stops", HostileGradientStops},
    {"svg-hostile-missing-gradients", HostileMissingGradients},
    {"svg-hostile-selector-list", HostileSelectorList},
};

// Each drawing is made once, on first use, so that a filtered run makes only what it measures.
const std::string &Made(const WholeDrawing &drawing)
{
    static std::map<std::string, std::string> made;
    auto found = made.find(drawing.name);
    if (found == made.end())
        found = made.emplace(drawing.name, drawing.make()).first;
    return found->second;
}

void ParseOurs(benchmark::State &state, const WholeDrawing &drawing)
{
    const std::string &text = Made(drawing);
    for (auto _ : state) {
        TBGRASVG svg;
        svg.ParseBytes(BytesOf(text), "stream:");
        benchmark::DoNotOptimize(svg.Content().CountItems());
    }
}

void ParseLibrsvg(benchmark::State &state, const WholeDrawing &drawing)
{
    ReadLibrsvg(state, Made(drawing));
}

// The bytes as a file's: the format guessed from the content, then the registered SVG reader.
void LoadOurs(benchmark::State &state, const WholeDrawing &drawing)
{
    const std::string &text = Made(drawing);
    LoadThroughUniversalDrawer(state, Bytes(text.begin(), text.end()));
}

void DrawWholeWithLibrsvg(benchmark::State &state, const WholeDrawing &drawing)
{
    DrawLibrsvg(state, Made(drawing), Side);
}

} // namespace

void RegisterSvgDrawingBenchmarks()
{
    for (const WholeDrawing &drawing : WholeDrawings) {
        const std::string name = drawing.name;
        benchmark::RegisterBenchmark((name + "-parse/ours").c_str(), ParseOurs, drawing)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "-parse/librsvg").c_str(), ParseLibrsvg, drawing)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/ours").c_str(), LoadOurs, drawing)->Apply(MeasureEveryThread);
        benchmark::RegisterBenchmark((name + "/librsvg").c_str(), DrawWholeWithLibrsvg, drawing)
            ->Apply(MeasureEveryThread);
    }
}
