// Text layout and drawing checked against itself: drawings that must come out alike, ink that must
// land where the positioning rules put it, and hostile texts that must end quickly and quietly.
#include "BGRASVG.h"
#include "SvgText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

std::string Svg(const std::string &body, int width = 240, int height = 80)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
           std::to_string(width) + "' height='" + std::to_string(height) +
           "' font-family='DejaVu Sans' font-size='20'>" + body + "</svg>";
}

TBGRABitmap DrawDocument(TBGRASVG &document)
{
    const int width = static_cast<int>(std::ceil(document.GetWidthInPixels()));
    const int height = static_cast<int>(std::ceil(document.GetHeightInPixels()));
    TBGRABitmap picture(width, height, BGRAPixelTransparent);
    Canvas2D canvas(picture);
    document.Draw(canvas, TCSSUnit::cuPixel, 0, 0);
    return picture;
}

TBGRABitmap Draw(const std::string &body, int width = 240, int height = 80)
{
    auto document = TBGRASVG::CreateWithText(Svg(body, width, height));
    return DrawDocument(*document);
}

// The largest difference of any channel between two pictures of one size.
int LargestDifference(const TBGRABitmap &a, const TBGRABitmap &b)
{
    int largest = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const TBGRAPixel p = a.GetPixelAt(x, y), q = b.GetPixelAt(x, y);
            largest = std::max({largest, std::abs(p.red - q.red), std::abs(p.green - q.green),
                                std::abs(p.blue - q.blue), std::abs(p.alpha - q.alpha)});
        }
    }
    return largest;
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

// Runs of columns holding ink, as [first, last] pairs, left to right.
std::vector<std::pair<int, int>> InkColumns(const TBGRABitmap &picture, int threshold = 64)
{
    std::vector<std::pair<int, int>> runs;
    bool inRun = false;
    for (int x = 0; x < picture.Width(); ++x) {
        bool ink = false;
        for (int y = 0; y < picture.Height() && !ink; ++y)
            ink = picture.GetPixelAt(x, y).alpha >= threshold;
        if (ink && !inRun)
            runs.push_back({x, x});
        if (ink)
            runs.back().second = x;
        inRun = ink;
    }
    return runs;
}

// The alpha levels of a picture inside the bounding box of its ink.
struct InkBox {
    int left = 0, top = 0, width = 0, height = 0;
};

InkBox BoxOfInk(const TBGRABitmap &picture)
{
    int left = picture.Width(), top = picture.Height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.GetPixelAt(x, y).alpha == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? InkBox{} : InkBox{left, top, right - left + 1, bottom - top + 1};
}

// The mean alpha difference of two inks laid over each other by their boxes' top-left corners,
// the second one turned upside down first when asked.
double InkDifference(const TBGRABitmap &a, const TBGRABitmap &b, bool upsideDown)
{
    const InkBox boxA = BoxOfInk(a), boxB = BoxOfInk(b);
    const int width = std::max(boxA.width, boxB.width), height = std::max(boxA.height, boxB.height);
    const auto alpha = [](const TBGRABitmap &picture, const InkBox &box, int x, int y) {
        return x < box.width && y < box.height ? picture.GetPixelAt(box.left + x, box.top + y).alpha : 0;
    };
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            sum += std::abs(alpha(a, boxA, x, y) - alpha(b, boxB, x, upsideDown ? boxB.height - 1 - y : y));
    }
    return width * height > 0 ? sum / (width * height) : 0;
}

} // namespace

TEST(SvgTextLayout, DrawingsTheRulesMakeEqual)
{
    struct Pair {
        const char *name;
        std::string drawn, same;
    };
    const Pair pairs[] = {
        {"a span's own anchor is not read",
         "<text x='120' y='40' text-anchor='middle'>ab<tspan "
         "text-anchor='end'>cd</tspan></text>",
         "<text x='120' y='40' text-anchor='middle'>ab<tspan>cd</tspan></text>"},
        {"rotation handed to a span", "<text x='20' y='40' rotate='10 20 30'>ab<tspan>cde</tspan></text>",
         "<text x='20' y='40' rotate='10 20 30'>ab<tspan rotate='20'>cde</tspan></text>"},
        {"a later run takes no entry", "<text x='10 40 70 100' y='40'>ab<tspan>c</tspan>d</text>",
         "<text x='10 40' y='40'>ab<tspan>c</tspan>d</text>"},
        {"preserved blanks collapse", "<text x='10' y='40' xml:space='preserve'>  a   b </text>",
         "<text x='10' y='40'>a b</text>"},
        {"paths, links and alternate glyphs draw nothing",
         "<text x='10' y='40'>a<textPath>x</textPath><a>y</a><altGlyph>z</altGlyph>b</text>",
         "<text x='10' y='40'>ab</text>"},
        {"a capital Bold is not bold", "<text x='10' y='40' font-weight='Bold'>Hello</text>",
         "<text x='10' y='40'>Hello</text>"},
        {"only whole words decorate", "<text x='10' y='40' text-decoration='underlined'>Hello</text>",
         "<text x='10' y='40'>Hello</text>"},
        {"zero shifts keep the run whole", "<text x='10' y='40' dx='0 0'>AVAWA</text>",
         "<text x='10' y='40'>AVAWA</text>"},
        {"a missing reference brings nothing", "<text x='10' y='40'>a<tref xlink:href='#none'/>b</text>",
         "<text x='10' y='40'>ab</text>"},
        {"a text without characters draws nothing", "<text x='10' y='40'><tspan/>  </text>", ""},
    };
    for (const Pair &pair : pairs) {
        const TBGRABitmap drawn = Draw(pair.drawn), same = Draw(pair.same);
        EXPECT_EQ(LargestDifference(drawn, same), 0) << pair.name;
        if (!pair.same.empty()) {
            EXPECT_TRUE(HasInk(drawn)) << pair.name;
        }
    }
    // The whole-word rule sees the real words, and a bold face differs.
    EXPECT_GT(LargestDifference(Draw("<text x='10' y='40' text-decoration='underline'>Hello</text>"),
                                Draw("<text x='10' y='40'>Hello</text>")),
              0);
    EXPECT_GT(LargestDifference(Draw("<text x='10' y='40' font-weight='bold'>Hello</text>"),
                                Draw("<text x='10' y='40'>Hello</text>")),
              0);
}

TEST(SvgTextLayout, PositionListsMoveTheGlyphsTheyName)
{
    // Glyphs set apart (no kerning pairs), so each is one run of ink columns.
    const auto plain = InkColumns(Draw("<text x='10' y='40' font-size='40'>III</text>"));
    const auto moved = InkColumns(Draw("<text x='10' y='40' font-size='40' dx='0 5'>III</text>"));
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0], plain[0]);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(moved[i].first, plain[i].first + 5, 1) << i;
        EXPECT_NEAR(moved[i].second, plain[i].second + 5, 1) << i;
    }
    // A span after characters moved by the lists continues after them, not over them.
    const auto followed = InkColumns(Draw("<text x='10' y='40' font-size='40'><tspan dx='0 20'>II</tspan>I</text>"));
    ASSERT_EQ(followed.size(), 3u);
    EXPECT_NEAR(followed[2].first - followed[1].first, plain[1].first - plain[0].first, 1);

    // Right to left: each run left of the pen, and a span moved by its list keeps clear of the next.
    const auto hebrew =
        InkColumns(Draw("<text x='200' y='40' font-size='30' direction='rtl'><tspan dx='0 5' fill='red'>\u05D5\u05D5"
                        "</tspan><tspan>\u05D5\u05D5</tspan></text>"));
    ASSERT_EQ(hebrew.size(), 4u);
    EXPECT_LT(hebrew.back().second, 200);
    for (size_t i = 1; i < hebrew.size(); ++i)
        EXPECT_LT(hebrew[i - 1].second, hebrew[i].first);
}

// Right to left, a character mirrored without a partner to stand for it (U+2211) is drawn reflected
// within its advance. Turned a quarter by its rotation, the reflection shows as its ink upside down.
TEST(SvgTextLayout, MirroredCharactersWithoutPartnerAreReflectedRightToLeft)
{
    const TBGRABitmap leftToRight = Draw("<text x='100' y='20' font-size='60' rotate='90'>\u2211</text>", 240, 160);
    const TBGRABitmap rightToLeft =
        Draw("<text x='140' y='20' font-size='60' rotate='90' direction='rtl'>\u2211</text>", 240, 160);
    ASSERT_GT(BoxOfInk(leftToRight).height, 20);
    // Thin strokes at other fractions of a pixel differ by 13 levels on average; the glyph the
    // other way up by 70.
    EXPECT_LT(InkDifference(rightToLeft, leftToRight, true), 30);
    EXPECT_GT(InkDifference(rightToLeft, leftToRight, false), 50);
}

TEST(SvgTextLayout, ChunksAnchorOnTheirStart)
{
    struct Case {
        const char *anchor;
        double centreOffset; // where the ink's centre lies, in widths from x
    };
    for (const Case &c : {Case{"start", 0.5}, Case{"middle", 0}, Case{"end", -0.5}}) {
        // Given on the text, in its style, on a group or by a class rule of a style sheet: all read.
        for (const std::string &form : {std::string("<text x='120' y='40' text-anchor='") + c.anchor +
                                            "'>HHH<tspan font-size='30'>H</tspan></text>",
                                        std::string("<text x='120' y='40' style='text-anchor:") + c.anchor +
                                            "'>HHH<tspan font-size='30'>H</tspan></text>",
                                        std::string("<g text-anchor='") + c.anchor +
                                            "'><text x='120' y='40'>HHH<tspan font-size='30'>H</tspan></text></g>",
                                        std::string("<style>.anchored{text-anchor:") + c.anchor +
                                            "}</style><text class='anchored' x='120' y='40'>HHH<tspan "
                                            "font-size='30'>H</tspan></text>"}) {
            const auto runs = InkColumns(Draw(form));
            ASSERT_FALSE(runs.empty()) << form;
            const double left = runs.front().first, right = runs.back().second + 1;
            EXPECT_NEAR((left + right) / 2, 120 + c.centreOffset * (right - left), 3) << form;
        }
    }
    // A span with its own x starts a chunk anchored by itself.
    const auto runs =
        InkColumns(Draw("<text x='60' y='30' text-anchor='middle'>HH<tspan x='180' y='60'>HH</tspan></text>"));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_NEAR((runs[0].first + runs[1].second + 1) / 2.0, 60, 2);
    EXPECT_NEAR((runs[2].first + runs[3].second + 1) / 2.0, 180, 2);
    // An empty span with x starts a chunk too.
    const auto afterEmpty = InkColumns(Draw("<text x='10' y='40'>H<tspan x='150'/>H</text>"));
    ASSERT_EQ(afterEmpty.size(), 2u);
    EXPECT_GE(afterEmpty[1].first, 150);
}

TEST(SvgTextLayout, GradientsSpanTheGlyphCellsOfTheWholeText)
{
    // Top to bottom over the cells from ascent to descent: the glyphs' ink lies inside the box.
    const TBGRABitmap picture = Draw("<linearGradient id='g' x2='0' y2='1'><stop offset='0' stop-color='black'/>"
                                     "<stop offset='1' stop-color='red'/></linearGradient>"
                                     "<text x='10' y='120' font-size='100' fill='url(#g)'>HHH</text>",
                                     240, 160);
    const auto redShare = [&](int y) {
        double red = 0;
        int count = 0;
        for (int x = 0; x < picture.Width(); ++x) {
            const TBGRAPixel p = picture.GetPixelAt(x, y);
            if (p.alpha == 255) {
                red += p.red / 255.0;
                ++count;
            }
        }
        return count ? red / count : -1;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.Height(); ++y) {
        if (redShare(y) >= 0) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0);
    EXPECT_LT(redShare(top), 0.3);
    EXPECT_GT(redShare(bottom), 0.7);

    // One gradient for every run: across the span boundary the colour runs on without a jump.
    const TBGRABitmap across =
        Draw("<linearGradient id='h'><stop offset='0' stop-color='blue'/><stop offset='1' "
             "stop-color='lime'/></linearGradient><rect x='0' y='0' width='240' height='80' "
             "fill='white'/><text x='10' y='60' font-size='60' fill='url(#h)'>\u2588\u2588<tspan "
             "fill='url(#h)'>\u2588\u2588</tspan></text>");
    int previousBlue = -1;
    for (int x = 0; x < across.Width(); ++x) {
        const TBGRAPixel p = across.GetPixelAt(x, 40);
        if (p.red > 10)
            continue; // background
        if (previousBlue >= 0) {
            EXPECT_LE(std::abs(p.blue - previousBlue), 6) << x;
        }
        previousBlue = p.blue;
    }
    EXPECT_GE(previousBlue, 0);
}

TEST(SvgTextLayout, UnreasonableNumbersDrawNothingAndRaiseNothing)
{
    const TBGRABitmap beside = Draw("<text x='10' y='40'>B</text>");
    EXPECT_EQ(LargestDifference(Draw("<text x='3e38' dx='3e38' y='40'>A</text><text x='10' y='40'>B</text>"), beside),
              0);
    EXPECT_EQ(LargestDifference(Draw("<text x='10' y='40'>B<tspan dy='3e38 3e38'>AA</tspan></text>"), beside), 0);
    for (const char *size : {"1e30", "1e-30", "0", "-5"}) {
        const TBGRABitmap picture = Draw(std::string("<text x='10' y='40' font-size='") + size + "'>Huge</text>");
        if (std::string(size) == "0" || std::string(size) == "-5") {
            EXPECT_FALSE(HasInk(picture)) << size;
        }
    }
}

TEST(SvgTextLayout, ConvertingTheDocumentToMillimetresDrawsTheSame)
{
    const std::string body = "<g font-size='1.5em'><text x='1em 3em' dx='0.5em' y='40' font-size='15pt'>ab<tspan "
                             "font-size='1.5em' dx='1em'>cd</tspan></text></g>";
    auto document = TBGRASVG::CreateWithText(Svg(body));
    const TBGRABitmap before = DrawDocument(*document);
    document->ConvertLengthsToUnit(TCSSUnit::cuMillimeter);
    EXPECT_NE(document->GetSvgText().find("mm"), std::string::npos);
    // Lengths are written with seven digits, which moves points by about 1e-5 pixel; QPainter places
    // them on a grid of 1/64 pixel, so an edge can move by one step of the grid: 255 / 64 levels.
    EXPECT_LE(LargestDifference(DrawDocument(*document), before), 4);
    EXPECT_TRUE(HasInk(before));
}

// Hostile drawings, each its own test: every one must end quickly and without a sanitizer report.
std::string HostileDrawing(const std::string &name)
{
    std::string rotations;
    for (int i = 0; i < 100'000; ++i)
        rotations += std::to_string(i % 360) + " ";
    if (name == "AMegabyteOfCharacterData")
        return "<text x='0' y='40'>" + std::string(1 << 20, 'w') + "</text>";
    if (name == "RotatedCharacters")
        return "<text x='0' y='40' rotate='" + rotations + "'>" + std::string(100'000, 'x') + "</text>";
    if (name == "ManySpansWithLongLists") {
        std::string body = "<text x='" + rotations + "' dx='" + rotations + "' rotate='" + rotations + "' y='40'>";
        for (int i = 0; i < 10'000; ++i)
            body += "a<tspan>b</tspan>";
        return body + "</text>";
    }
    if (name == "SpansNestedToTheLimitWithPositions") {
        std::string body = "<text y='40'>";
        for (int level = 0; level < MaxSvgNestingDepth - 4; ++level)
            body += "<tspan x='1' dx='1'>d";
        for (int level = 0; level < MaxSvgNestingDepth - 4; ++level)
            body += "</tspan>";
        return body + "</text>";
    }
    if (name == "TextsNamingDoublingChains") {
        // One chain over two characters and one over an empty text, which brings no bytes at all.
        std::string body = "<text id='t0' display='none'>ab</text><text id='e0' display='none'></text>";
        for (int i = 1; i <= 40; ++i) {
            const std::string previous = std::to_string(i - 1), current = std::to_string(i);
            for (const char *chain : {"t", "e"})
                body += std::string("<text display='none' id='") + chain + current + "'><tref xlink:href='#" + chain +
                        previous + "'/><tref xlink:href='#" + chain + previous + "'/></text>";
        }
        for (int i = 0; i < 10'000; ++i)
            body += std::string("<text y='40'><tref xlink:href='#") + (i % 2 ? "t40" : "e40") + "'/></text>";
        return body;
    }
    if (name == "DeepTextsChainedByReferences") {
        std::string body;
        for (int t = 0; t < 32; ++t) {
            body += "<text x='0' y='40' id='n" + std::to_string(t) + "'>" + std::to_string(t);
            for (int level = 0; level < 1000; ++level)
                body += "<tspan>";
            body += "<tref xlink:href='#n" + std::to_string(t + 1) + "'/>";
            for (int level = 0; level < 1000; ++level)
                body += "</tspan>";
            body += "</text>";
        }
        return body;
    }
    if (name == "UnknownFamilies") {
        std::string body;
        for (int i = 0; i < 1000; ++i)
            body += "<text y='40' font-family='Unknown Family " + std::to_string(i) + "'>f</text>";
        return body;
    }
    if (name == "MalformedUtf8AndControlCharacters")
        return "<text x='0' y='40' rotate='5'>a\xC3\x28\xFF\x01\x7F\xE2\x82"
               "b\xF0\x9F\x98</text><text x='0' y='60'>\xC3\x28\xFF\x01\x7F\xE2\x82"
               "b</text>";
    if (name == "BracketsRightToLeftGlyphByGlyph")
        return "<text x='200' y='40' direction='rtl' rotate='0 1'>" + std::string(50'000, '(') +
               std::string(50'000, ')') + "</text>";
    return "";
}

class SvgTextHostile : public testing::TestWithParam<std::string> {};

TEST_P(SvgTextHostile, EndsQuietly)
{
    const std::string body = HostileDrawing(GetParam());
    ASSERT_FALSE(body.empty());
    auto document = TBGRASVG::CreateWithText(Svg(body));
    DrawDocument(*document);
}

INSTANTIATE_TEST_SUITE_P(Drawings, SvgTextHostile,
                         testing::Values("AMegabyteOfCharacterData", "RotatedCharacters", "ManySpansWithLongLists",
                                         "SpansNestedToTheLimitWithPositions", "TextsNamingDoublingChains",
                                         "DeepTextsChainedByReferences", "UnknownFamilies",
                                         "MalformedUtf8AndControlCharacters", "BracketsRightToLeftGlyphByGlyph"));
