// Drawings that once cost the canvas far more than they show, drawn by our document and by librsvg:
// curves far outside the picture, arcs of radius 10^9, a wide stroke with round joins, tiny pictures
// enlarged a million times, a long font-family list, and nested clips on a picture too large for the
// kept masks.

#include "SvgBenchSupport.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <string>

namespace {

// Wraps a drawing body in an SVG root whose width and height are both `side` pixels; the xlink
// namespace is declared for the `xlink:href` of the embedded images.
std::string Svg(int side, const std::string &body)
{
    const std::string size = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + size +
           "\" height=\"" + size + "\">" + body + "</svg>";
}

std::string Repeated(const std::string &piece, int count)
{
    std::string text;
    // Reserving the full length up front lets the loop append without growing the string again; a
    // 25-character piece repeated 31,000 times reserves 775,000 characters at once.
    text.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

std::string CurvesFarOutside()
{
    // The line moves the pen to x = 100000, far right of the 100-pixel picture; each relative
    // curve then ends at 0,0, back where it started, while its control points reach 9000 further
    // out, so 31,000 curves pile up at one point outside the picture.
    return Svg(100, "<path d=\"M50,50 L100000,50" + Repeated("c9000,9000 -9000,9000 0,0", 31000) + "Z\"/>");
}

std::string ArcsOfRadius1e9()
{
    // Each relative arc ends only 10 units to the right, but with radii 1e9 and the large-arc flag
    // set it takes the long way round a circle of radius 1e9.
    return Svg(100, "<path d=\"M50,50" + Repeated("a1e9,1e9 0 1 1 10,0", 28000) + "\"/>");
}

std::string WideRoundJoins()
{
    // Each repetition adds two segments, so the zigzag has 88,000 segments, each with a round
    // join, stroked 100000 wide over a 100-pixel picture.
    return Svg(100, "<path d=\"M10,50" + Repeated("l5,5 5,-5", 44000) +
                        "\" fill=\"none\" stroke=\"blue\" stroke-width=\"100000\" stroke-linejoin=\"round\"/>");
}

std::string TinyPicturesEnlarged()
{
    // A 1 x 1 opaque red PNG.
    const std::string uri = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8"
                            "DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    std::string images;
    for (int i = 0; i < 100; ++i)
        images +=
            "<image x=\"" + std::to_string(-i) + "\" y=\"-1\" width=\"1\" height=\"1\" xlink:href=\"" + uri + "\"/>";
    // After scale(500000), image i spans x from -i·500000 to (1 - i)·500000 and y from -500000 to
    // 0; only image 0 reaches into x 0..200, and every image ends at the picture's top edge.
    return Svg(200, "<g transform=\"scale(500000)\">" + images + "</g>");
}

std::string LongFontFamilyList()
{
    // 15,000 repetitions of four names plus the final `sans-serif` make a list of 60,001 families
    // for 20 repetitions of the sentence.
    return Svg(400, "<text x=\"0\" y=\"50\" font-family=\"" +
                        Repeated("serif,sans-serif,monospace,'DejaVu Sans',", 15000) + "sans-serif\">" +
                        Repeated("Lorem ipsum dolor sit amet ", 20) + "</text>");
}

std::string NestedClipsOnALargePicture()
{
    std::string clips, body = Repeated("<rect width=\"6000\" height=\"6000\" fill=\"#0a0\"/>", 20);
    for (int i = 0; i < 10; ++i) {
        clips += "<clipPath id=\"c" + std::to_string(i) + "\"><circle cx=\"" + std::to_string(3000 + i) +
                 "\" cy=\"3000\" r=\"" + std::to_string(3000 - i) + "\"/></clipPath>";
        // Each pass wraps the whole body in one more group, so clip `c9` ends outermost and `c0`
        // innermost, ten levels deep over 20 rectangles the size of the 6000-pixel picture.
        body = "<g clip-path=\"url(#c" + std::to_string(i) + ")\">" + body + "</g>";
    }
    return Svg(6000, "<defs>" + clips + "</defs>" + body);
}

// One benchmarked drawing: `make` builds its SVG text, and `side` is the picture size passed to
// both drawers, matching the size the maker writes into its root.
struct Drawing {
    const char *name;
    std::string (*make)();
    int side;
};

const Drawing Drawings[] = {
    {"svg-curves-far-outside", CurvesFarOutside, 100},
    {"svg-arcs-of-radius-1e9", ArcsOfRadius1e9, 100},
    {"svg-wide-round-joins", WideRoundJoins, 100},
    {"svg-tiny-pictures-enlarged", TinyPicturesEnlarged, 200},
    {"svg-long-font-family-list", LongFontFamilyList, 400},
    {"svg-nested-clips-6000px", NestedClipsOnALargePicture, 6000},
};

// Runs once during static initialisation, so both benchmarks of every drawing exist before the
// benchmark runner starts; each lambda keeps a reference to its entry of `Drawings`, which lasts
// as long as the program.
const bool registered = [] {
    for (const Drawing &d : Drawings) {
        benchmark::RegisterBenchmark((std::string(d.name) + "/ours").c_str(), [&d](benchmark::State &state) {
            // An exception from our drawer marks this benchmark skipped with its message, so one
            // failing drawing does not end the whole run.
            try {
                DrawOurs(state, d.make(), d.side);
            } catch (const std::exception &e) {
                state.SkipWithError(e.what());
            }
        })->Apply(MeasureEveryThread);
        benchmark::RegisterBenchmark((std::string(d.name) + "/librsvg").c_str(), [&d](benchmark::State &state) {
            DrawLibrsvg(state, d.make(), d.side);
        })->Apply(MeasureEveryThread);
    }
    // The value itself is never used; it only gives the registering lambda something to
    // initialise.
    return true;
}();

} // namespace
