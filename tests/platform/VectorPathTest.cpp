// Path data: reading by the SVG grammar, writing back, bounds, scaling, and the filled shapes
// against rsvg-convert.
#include "VectorPath.h"
#include "Canvas2D.h"
#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

using Kind = VectorPath::Kind;
using testsupport::FlatToleranceAgainstCairo;

namespace {

struct PathCase {
    const char *name;
    const char *data;
};

// Names each case in gtest's output by its name instead of by its bytes.
void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.name;
}

class PathData : public ::testing::TestWithParam<PathCase> {};

// Paints the path black on a 100 by 100 white bitmap, the same picture FillWithRsvg describes as
// SVG.
TBGRABitmap FillOurs(const VectorPath &path)
{
    TBGRABitmap bitmap(100, 100, BGRA(255, 255, 255));
    Canvas2D canvas(bitmap);
    canvas.fillStyle(BGRA(0, 0, 0));
    canvas.addPath(path);
    canvas.fill();
    return bitmap;
}

// Builds an SVG of the same size and colours around the path data and renders it to PNG with
// rsvg-convert in a temporary folder.
TBGRABitmap FillWithRsvg(const std::string &data)
{
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                            "<rect width='100' height='100' fill='white'/><path fill='black' d='" +
                            data + "'/></svg>";
    QTemporaryDir dir;
    const QString svgPath = dir.filePath("path.svg"), pngPath = dir.filePath("path.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), std::vector<uint8_t>(svg.begin(), svg.end()));
    // A failed conversion returns an empty bitmap, which the test rejects.
    if (testsupport::RunProgram("rsvg-convert", {"-o", pngPath, svgPath}) != 0)
        return {};
    return testsupport::LoadReferencePicture(pngPath.toStdString());
}

} // namespace

TEST_P(PathData, FillsAsRsvgDoesAndWritesBackTheSame)
{
    // Without rsvg-convert there is no reference, so the test stops here.
    ASSERT_TRUE(testsupport::HaveProgram("rsvg-convert"));
    const VectorPath path(GetParam().data);
    const TBGRABitmap reference = FillWithRsvg(GetParam().data);
    ASSERT_FALSE(reference.Empty());
    const auto comparison = testsupport::CompareWithReference(FillOurs(path), reference);
    // Our fill of the parsed path must match rsvg's fill of the same text within the flat
    // tolerance used against Cairo.
    EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo)) << comparison.Summary();

    const std::string written = path.SvgString();
    // Round trip: reading back the written text must give the same commands.
    EXPECT_EQ(VectorPath(written).Commands(), path.Commands()) << written;
    const auto rewritten = testsupport::CompareWithReference(FillWithRsvg(written), reference);
    // Also renders the written text with rsvg, so writing back must change nothing visible in the
    // reference renderer.
    EXPECT_TRUE(rewritten.Passes(0, 1, 1)) << written << ": " << rewritten.Summary();
}

// Covers each command letter in absolute and relative form, packed numbers and flags, arc edge
// cases and malformed data. Because rsvg reads the same text, the malformed cases check that
// parsing stops where rsvg's drawing stops.
INSTANTIATE_TEST_SUITE_P(
    Table, PathData,
    ::testing::Values(PathCase{"absolute_lines", "M10 10 L90 15 L80 90 H20 V50 Z"},
                      PathCase{"relative_lines", "m10 10 l80 5 l-10 75 h-60 v-40 z"},
                      PathCase{"implicit_repeats", "M10 10 90 10 90 90 m-20-20 -20 0 0-20z"},
                      PathCase{"compact_numbers", "M10-5L.5.5L90,90L5e1.5e1zM10 90l1e1-1e1 1E1 1E1z"},
                      PathCase{"cubics", "M10 50 C10 10 50 10 50 50 S90 90 90 50 c0-20-20-40-40-40z"},
                      PathCase{"smooth_cubic_after_line", "M10 50 L30 50 S60 10 90 50 z"},
                      PathCase{"quadratics", "M10 80 Q30 10 50 80 T90 80 q-40 10-80 0z"},
                      PathCase{"smooth_quadratic_after_cubic", "M10 80 C20 20 40 20 50 80 T90 80z"},
                      PathCase{"arcs_all_flags",
                               "M20 30 A15 10 0 0 0 50 30z M60 30 A15 10 0 0 1 90 30z M20 80 A15 10 0 1 0 50 80z"
                               "M60 80 A15 10 0 1 1 90 80z"},
                      PathCase{"arc_flags_without_separators", "M20 50 a30 30 0 1010 10z"},
                      PathCase{"rotated_arc", "M20 60 A40 15 30 1 1 80 40z"},
                      PathCase{"arc_radius_too_small", "M20 50 A5 5 0 0 1 80 50z"},
                      PathCase{"arc_negative_radii", "M10 50 A-40 -30 0 0 1 90 50z"},
                      PathCase{"arc_zero_radius_is_a_line", "M10 50 A0 20 0 0 1 90 50 L50 90z"},
                      PathCase{"arc_same_end_points_adds_nothing", "M10 10 L90 10 A20 20 0 0 1 90 10 L50 90z"},
                      PathCase{"arc_bad_flag_ends_the_path", "M10 10 L90 10 L90 90 A20 20 0 2 1 10 90z"},
                      PathCase{"relative_after_close", "M20 20 h30 v30 z m40 40 h30 v30 z"},
                      PathCase{"commas_between_line_groups", "M40,50 l20,-20,20,20 l-20,20 z"},
                      PathCase{"commas_between_arc_groups", "M20,50 a30,30,0,0,1,60,0,30,30,0,0,1,-60,0"},
                      PathCase{"error_midway_keeps_the_start", "M10 10 L90 10 L50 90 z M20 20 L80 x 20 L50 50z"},
                      PathCase{"not_starting_with_a_move", "L10 10 L90 90 L10 90z"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VectorPath, ReadsCommandsAsTheGrammarSays)
{
    // Traced through: M10-5 moves to (10, -5). L.5.5 reads the numbers .5 and .5. In a1 1 0 0110
    // 10 the flags 0 and 1 are packed, and the relative end 10 10 from (0.5, 0.5) becomes (10.5,
    // 10.5). Z closes, and l1 1 counts from the sub-path start (10, -5), giving (11, -4).
    const VectorPath path("M10-5L.5.5 a1 1 0 0110 10 Z l1 1");
    ASSERT_EQ(path.Commands().size(), 5u);
    EXPECT_EQ(path.Commands()[0], (VectorPath::Command{Kind::MoveTo, {10, -5}}));
    EXPECT_EQ(path.Commands()[1], (VectorPath::Command{Kind::LineTo, {0.5f, 0.5f}}));
    EXPECT_EQ(path.Commands()[2], (VectorPath::Command{Kind::ArcTo, {1, 1, 0, 0, 1, 10.5f, 10.5f}}));
    EXPECT_EQ(path.Commands()[3].kind, Kind::Close);
    // Relative to the closed sub-path's start.
    EXPECT_EQ(path.Commands()[4], (VectorPath::Command{Kind::LineTo, {11, -4}}));
    // Numbers after Z are not a repeat of the close, so reading ends there and leaves only the
    // move and the close.
    EXPECT_EQ(VectorPath("M1 2 Z 3 4").Commands().size(), 2u) << "no numbers repeat a close";
}

// Between two argument groups of one command may stand a comma, blanks, or both, as between any
// two numbers; each form reads as the command written out before every group.
TEST(VectorPath, RepeatedGroupsMaySitApartByCommasOrBlanks)
{
    struct Repeated {
        const char *command;
        std::vector<const char *> groups;
    };
    const Repeated commands[] = {
        {"M", {"10,10", "20 30", "40,10"}},
        {"m", {"10,10", "20 30", "40,10"}},
        {"L", {"30,40", "50 10", "70,60"}},
        {"l", {"30,40", "50 10", "70,60"}},
        {"H", {"30", "50", "70"}},
        {"h", {"30", "50", "70"}},
        {"V", {"30", "50", "70"}},
        {"v", {"30", "50", "70"}},
        {"C", {"10,20 30,40 50,60", "70,80,60,40,50,90"}},
        {"c", {"10,20 30,40 50,60", "70,80,60,40,50,90"}},
        {"S", {"30,40 50,60", "70,80,60,90"}},
        {"s", {"30,40 50,60", "70,80,60,90"}},
        {"Q", {"30,40 50,60", "70,80,60,90"}},
        {"q", {"30,40 50,60", "70,80,60,90"}},
        {"T", {"30,40", "50 60", "70,20"}},
        {"t", {"30,40", "50 60", "70,20"}},
        {"A", {"20,20,0,0,1,60,50", "20 20 0 1 0 20 50", "5,5,30,0,1,30,30"}},
        {"a", {"20,20,0,0,1,60,50", "20 20 0 1 0 20 50", "5,5,30,0,1,30,30"}},
    };
    for (const Repeated &r : commands) {
        const std::string command = r.command;
        const bool move = command == "M" || command == "m";
        // Commands other than a move need a current point, so they start with M5,5, which adds one
        // expected command.
        const std::string start = move ? "" : "M5,5 ";
        // Written out: a move's further groups are lines.
        std::string written = start;
        for (size_t i = 0; i < r.groups.size(); ++i)
            written += (i > 0 && move ? (command == "M" ? "L" : "l") : command) + r.groups[i] + " ";
        const VectorPath expected(written);
        ASSERT_EQ(expected.Commands().size(), r.groups.size() + (move ? 0 : 1)) << written;
        // Each separator joins the groups without repeating the letter, and the result must match
        // the written-out form.
        for (const std::string separator : {",", " ", " , ", ",\n\t", "\n,"}) {
            std::string data = start + command + r.groups[0];
            for (size_t i = 1; i < r.groups.size(); ++i)
                data += separator + r.groups[i];
            EXPECT_EQ(VectorPath(data).Commands(), expected.Commands()) << data;
        }
    }
    // One comma, between groups only: two, or one before a command letter, end the path there.
    EXPECT_EQ(VectorPath("M1 2 L3 4,,5 6").Commands().size(), 2u);
    EXPECT_EQ(VectorPath("M1 2 L3 4, L5 6").Commands().size(), 2u);
    EXPECT_EQ(VectorPath("M1 2 Z, 3 4").Commands().size(), 2u);
}

TEST(VectorPath, NumbersOutsideTheSingleRangeEndThePath)
{
    // 1e39 is past the float range, 1e999 is past the double range, and the third is a run of 2^20
    // nines. Each ends the path before the bad L, leaving the move and the first line.
    for (const std::string &bad : {std::string("1e39"), std::string("1e999"), std::string(1 << 20, '9')}) {
        const VectorPath path("M1 2 L3 4 L" + bad + " 5 L6 7");
        EXPECT_EQ(path.Commands().size(), 2u);
        // SvgString puts a space between the letter and each number.
        EXPECT_EQ(path.SvgString(), "M 1 2 L 3 4");
    }
}

TEST(VectorPath, ExtremeArcsStayFinite)
{
    // Huge radii, an end point almost on the start, and tiny radii with distinct ends all still
    // convert to cubics with finite coordinates.
    for (const char *data :
         {"M0 0 A1e30 1e30 0 0 1 50 50", "M0 0 A10 10 0 0 1 1e-30 0", "M0 0 A1e-30 1e-30 0 1 1 50 0"}) {
        const VectorPath path(data);
        for (const auto &c : path.ToCubics())
            for (float v : c.v)
                EXPECT_TRUE(std::isfinite(v)) << data;
    }
}

// A million explicit L commands, and a million repeated pairs after one L, each give 1000001
// commands counting the first move.
TEST(VectorPath, MillionsOfCommandsReadInOnePass)
{
    std::string many = "M0 0";
    for (int i = 0; i < 1000000; ++i)
        many += " L1 2";
    EXPECT_EQ(VectorPath(many).Commands().size(), 1000001u);
    std::string repeats = "M0 0 L";
    for (int i = 0; i < 1000000; ++i)
        repeats += " 1 2";
    EXPECT_EQ(VectorPath(repeats).Commands().size(), 1000001u);
}

TEST(VectorPath, BoundsHoldCurveExtremes)
{
    struct BoundsCase {
        const char *data;
        TRectF expected;
    };
    // An empty path gives an all-zero rectangle, and each edge is compared within 0.1.
    const BoundsCase cases[] = {
        {"", {0, 0, 0, 0}},
        {"M10 20 L30 5", {10, 5, 30, 20}},
        // A half circle of radius 10 above the line from (0, 0) to (20, 0).
        {"M0 0 A10 10 0 0 1 20 0", {0, -10, 20, 0}},
        // x(t) = 120 t (1 - t) peaks at 30; y(t) = 120 t (1 - t)(1 - 2t) at +-11.547, t = (3 -+ sqrt 3) / 6.
        {"M0 0 C40 40 40 -40 0 0", {0, -11.547f, 30, 11.547f}},
    };
    for (const BoundsCase &c : cases) {
        const TRectF box = VectorPath(c.data).GetBounds(0.1f);
        EXPECT_NEAR(box.x1, c.expected.x1, 0.1) << c.data;
        EXPECT_NEAR(box.y1, c.expected.y1, 0.1) << c.data;
        EXPECT_NEAR(box.x2, c.expected.x2, 0.1) << c.data;
        EXPECT_NEAR(box.y2, c.expected.y2, 0.1) << c.data;
    }
}

TEST(VectorPath, ScaleAppliesToCommandsAddedAfterwards)
{
    // Scale 2 doubles the appended coordinates and radii but not the 30 degree rotation or the
    // flags. The M100 100 added before SetScale stays as it was.
    const VectorPath source("M1 2 L3 4 A5 6 30 1 0 7 8 Z");
    VectorPath target("M100 100");
    target.SetScale(2);
    target.AppendPath(source);
    EXPECT_EQ(target.SvgString(), "M 100 100 M 2 4 L 6 8 A 10 12 30 1 0 14 16 Z");
}

TEST(VectorPath, AddedToTheCanvasUnderItsTransform)
{
    TBGRABitmap bitmap(40, 40, BGRA(255, 255, 255));
    {
        Canvas2D canvas(bitmap);
        // The square is added under a translation by 20 and keeps it after the transform is reset,
        // so it covers 20 to 30. Pixel (25, 25) is black and (5, 5) stays white.
        canvas.translate(20, 20);
        canvas.addPath(VectorPath("M0 0 h10 v10 h-10 z"));
        canvas.setTransform(AffineMatrixIdentity());
        canvas.fillStyle(BGRA(0, 0, 0));
        canvas.fill();
    }
    EXPECT_EQ(bitmap.GetPixelAt(25, 25), BGRA(0, 0, 0));
    EXPECT_EQ(bitmap.GetPixelAt(5, 5), BGRA(255, 255, 255));
}
