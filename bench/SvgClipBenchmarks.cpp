// A clipped map: 2,000 shapes, each clipped by one of 50 clip paths (circles, rounded rectangles and
// paths with holes), parsed and drawn at 1024 x 1024 by our document and by librsvg. A clip path is
// used by 40 shapes, so the time shows both the tracing of clip outlines and the clipping itself.

#include "SvgBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int Side = 1024;
constexpr int ClipPaths = 50;
constexpr int Shapes = 2000;

// Each clip path is one kind: a few circles, two rounded rectangles, or a path with two holes whose
// outlines run against the outer one, so they stay holes under the non-zero rule clipping uses.
std::string ClipPath(int index)
{
    char text[512];
    const int x = index * 97 % 900, y = index * 61 % 900;
    std::string clip = "<clipPath id=\"c" + std::to_string(index) + "\">";
    switch (index % 3) {
    case 0:
        for (int i = 0; i < 3; ++i) {
            std::snprintf(text, sizeof text, "<circle cx=\"%d\" cy=\"%d\" r=\"%d\"/>", x + 40 + i * 35, y + 60,
                          30 + i * 10);
            clip += text;
        }
        break;
    case 1:
        for (int i = 0; i < 2; ++i) {
            std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"70\" rx=\"12\" ry=\"8\"/>",
                          x + i * 50, y + i * 45, 110 - i * 20);
            clip += text;
        }
        break;
    default:
        std::snprintf(text, sizeof text,
                      "<path d=\"M%d %d h140 v120 h-140 z m20 20 v30 h40 v-30 z m60 50 v30 h40 v-30 z\" "
                      "transform=\"rotate(%d %d %d)\"/>",
                      x, y, index * 7 % 40, x + 70, y + 60);
        clip += text;
        break;
    }
    return clip + "</clipPath>";
}

std::string ClippedMap()
{
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(Side) + "\" height=\"" +
                      std::to_string(Side) + "\" viewBox=\"0 0 1024 1024\"><defs>";
    for (int i = 0; i < ClipPaths; ++i)
        svg += ClipPath(i);
    svg += "</defs>";
    char text[384];
    for (int i = 0; i < Shapes; ++i) {
        // Each shape sits over its clip path's region, so most of it is clipped rather than skipped.
        const int clip = i % ClipPaths;
        const int x = clip * 97 % 900 + i * 13 % 60, y = clip * 61 % 900 + i * 17 % 60;
        const unsigned colour = (i * 2654435761u) & 0xFFFFFFu;
        switch (i % 3) {
        case 0:
            std::snprintf(text, sizeof text,
                          "<rect x=\"%d\" y=\"%d\" width=\"90\" height=\"70\" fill=\"#%06x\" stroke=\"#333\" "
                          "clip-path=\"url(#c%d)\"/>",
                          x, y, colour, clip);
            break;
        case 1:
            std::snprintf(text, sizeof text,
                          "<circle cx=\"%d\" cy=\"%d\" r=\"45\" fill=\"#%06x\" fill-opacity=\"0.7\" "
                          "clip-path=\"url(#c%d)\"/>",
                          x + 45, y + 45, colour, clip);
            break;
        default:
            std::snprintf(text, sizeof text,
                          "<path d=\"M%d %d l80 10 l-20 60 l-50 -5 z\" fill=\"#%06x\" stroke=\"#111\" "
                          "stroke-width=\"2\" clip-path=\"url(#c%d)\"/>",
                          x, y, colour, clip);
            break;
        }
        svg += text;
    }
    return svg + "</svg>";
}

const std::string &Map()
{
    static const std::string drawing = ClippedMap();
    return drawing;
}

void BM_ClippedMapOurs(benchmark::State &state)
{
    DrawOurs(state, Map(), Side);
}
BENCHMARK(BM_ClippedMapOurs)->Name("svg-clipped-map/ours")->Apply(MeasureEveryThread);

void BM_ClippedMapLibrsvg(benchmark::State &state)
{
    DrawLibrsvg(state, Map(), Side);
}
BENCHMARK(BM_ClippedMapLibrsvg)->Name("svg-clipped-map/librsvg")->Apply(MeasureEveryThread);

// One clip path of 10,000 small rectangles used by 1,000 elements, drawn at 64 x 64: the outlines
// are traced once and prepared once for the shared transform; each use clips with them again.
std::string ManyRectanglesClip()
{
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><clipPath id=\"many\">";
    char text[96];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"0.5\" height=\"0.5\"/>", i % 64, i / 64 % 64);
        svg += text;
    }
    svg += "</clipPath>";
    for (int i = 0; i < 1000; ++i)
        svg += "<rect width=\"64\" height=\"64\" fill=\"red\" clip-path=\"url(#many)\"/>";
    return svg + "</svg>";
}

void BM_ManyClipRectanglesOurs(benchmark::State &state)
{
    static const std::string drawing = ManyRectanglesClip();
    DrawOurs(state, drawing, 64);
}
BENCHMARK(BM_ManyClipRectanglesOurs)->Name("svg-10k-clip-rectangles-1000-uses/ours")->Apply(MeasureEveryThread);

} // namespace
