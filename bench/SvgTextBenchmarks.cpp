// Drawing SVG text, next to librsvg: a map of 5,000 labels and a page of 200 lines of 100
// characters, each parsed and drawn at 1024 x 1024; and a text of 20,000 characters drawn one by one
// under a rotate list, alone, since librsvg does not rotate characters. Both renderers see only the
// DejaVu faces of the tests' fontconfig file.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int PictureSize = 1024;

std::string Header()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\">";
}

// Labels scattered over a map: a place name with a coloured span, three families, sizes 8 to 24,
// one in eight turned with the road it names.
std::string LabelMap()
{
    static const char *families[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
    std::string svg = Header();
    char text[320];
    for (int i = 0; i < 5000; ++i) {
        const int x = (i * 131) % 1000, y = 12 + (i * 197) % 1000, size = 8 + i % 17;
        const std::string transform = i % 8 == 0 ? " transform=\"rotate(" + std::to_string(i % 90 - 45) + " " +
                                                       std::to_string(x) + " " + std::to_string(y) + ")\""
                                                 : "";
        std::snprintf(text, sizeof text,
                      "<text x=\"%d\" y=\"%d\" font-family=\"%s\" font-size=\"%d\"%s>Place %d "
                      "<tspan fill=\"#%06x\">Road</tspan></text>",
                      x, y, families[i % 3], size, transform.c_str(), i, (i * 2654435761u) & 0xFFFFFF);
        svg += text;
    }
    return svg + "</svg>";
}

// A page of prose: 200 lines of 100 characters of words.
std::string Page()
{
    static const char *words[] = {"the", "viewer", "draws", "every", "line",   "of",   "text", "quickly",
                                  "and", "well",   "glyph", "pen",   "anchor", "span", "run"};
    std::string svg = Header() + "<g font-family=\"DejaVu Serif\" font-size=\"5\">";
    for (int line = 0; line < 200; ++line) {
        std::string characters;
        for (int word = line; characters.size() < 100; ++word)
            characters += std::string(words[word % 15]) + " ";
        characters.resize(100);
        svg += "<text x=\"4\" y=\"" + std::to_string(5 + line * 5) + "\">" + characters + "</text>";
    }
    return svg + "</g></svg>";
}

// 20,000 characters, each turned by its own entry of the rotate list.
std::string RotatedCharacters()
{
    std::string svg = Header() + "<text x=\"0\" y=\"20\" font-family=\"DejaVu Sans\" font-size=\"6\" rotate=\"";
    std::string characters;
    for (int i = 0; i < 20000; ++i) {
        svg += std::to_string(i % 360) + " ";
        characters += static_cast<char>('a' + i % 26);
    }
    return svg + "\">" + characters + "</text></svg>";
}

bool HasInk(const TBGRABitmap &picture)
{
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.GetPixelAt(x, y).alpha > 0)
                return true;
        }
    }
    return false;
}

void DrawTextOurs(benchmark::State &state, const std::string &drawing)
{
    StartBenchApplication();
    // Without fonts the text would measure nothing and draw nothing: timing that would flatter us.
    if (!HasInk(DrawWithOurs(drawing, PictureSize))) {
        state.SkipWithError("the text drew no ink");
        return;
    }
    DrawOurs(state, drawing, PictureSize);
}

void DrawTextLibrsvg(benchmark::State &state, const std::string &drawing)
{
    StartBenchApplication();
    DrawLibrsvg(state, drawing, PictureSize);
}

const std::string &Labels()
{
    static const std::string drawing = LabelMap();
    return drawing;
}

const std::string &Prose()
{
    static const std::string drawing = Page();
    return drawing;
}

void BM_LabelsOurs(benchmark::State &state)
{
    DrawTextOurs(state, Labels());
}
BENCHMARK(BM_LabelsOurs)->Name("svg-5000-labels/ours")->Apply(MeasureEveryThread);

void BM_LabelsLibrsvg(benchmark::State &state)
{
    DrawTextLibrsvg(state, Labels());
}
BENCHMARK(BM_LabelsLibrsvg)->Name("svg-5000-labels/librsvg")->Apply(MeasureEveryThread);

void BM_PageOurs(benchmark::State &state)
{
    DrawTextOurs(state, Prose());
}
BENCHMARK(BM_PageOurs)->Name("svg-text-page/ours")->Apply(MeasureEveryThread);

void BM_PageLibrsvg(benchmark::State &state)
{
    DrawTextLibrsvg(state, Prose());
}
BENCHMARK(BM_PageLibrsvg)->Name("svg-text-page/librsvg")->Apply(MeasureEveryThread);

void BM_RotatedCharactersOurs(benchmark::State &state)
{
    static const std::string drawing = RotatedCharacters();
    DrawTextOurs(state, drawing);
}
BENCHMARK(BM_RotatedCharactersOurs)->Name("svg-20k-rotated-characters/ours")->Apply(MeasureEveryThread);

} // namespace
