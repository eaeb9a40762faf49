// The work a drawing costs, counted where crafted drawings used to cost their size times their
// depth, or their elements times their references: rules shared instead of copied, the cascade
// weighing each ancestor once, notifications reaching only the listeners concerned, gradient stops
// read once, and pictures inside pictures charged for what they really hold.
#include "BGRASVG.h"
#include "RegisterFormats.h"
#include "RsvgComparison.h"
#include "SvgDataLink.h"
#include "SvgGradient.h"
#include "SvgImage.h"
#include "SvgImageReader.h"
#include "SvgPictureBudget.h"
#include "SvgStyle.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>

namespace {

std::string Drawing(const std::string &body, int width = 100, int height = 100)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
           std::to_string(width) + "' height='" + std::to_string(height) + "'>" + body + "</svg>";
}

std::string Repeated(const std::string &text, int count)
{
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

std::string Numbered(const std::string &prefix, int count, const std::string &separator)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += (i ? separator : "") + prefix + std::to_string(i);
    return list;
}

uint64_t Counted(uint64_t (*counter)(), const std::function<void()> &work)
{
    const uint64_t before = counter();
    work();
    return counter() - before;
}

TSVGStyle &FirstStyle(TBGRASVG &svg)
{
    return dynamic_cast<TSVGStyle &>(*svg.Content().ElementAt(0));
}

} // namespace

// One rule for a thousand selectors: the old reader copied its body once per selector.
TEST(SvgRuleSharing, ASelectorListSharesOneBody)
{
    auto svg = TBGRASVG::CreateWithText(Drawing("<style>" + Numbered(".s", 1000, ", ") +
                                                " { fill: red; stroke: blue }\n.s3 { opacity: 0.5 }\n"
                                                "a, b { x: 1 } a, b { y: 2 }</style>"));
    TSVGStyle &style = FirstStyle(*svg);
    const ISVGStyleSheet &sheet = *style.AsStyleSheet();
    ASSERT_EQ(style.RulesetCount(), 1002);
    for (int i = 1; i < 1000; ++i) {
        if (i != 3) {
            ASSERT_EQ(sheet.RuleBody(i).get(), sheet.RuleBody(0).get()) << i;
        }
    }
    EXPECT_EQ(style.GetRuleset(3).declarations, "opacity: 0.5;fill: red; stroke: blue");
    EXPECT_EQ(style.GetRuleset(999).declarations, "fill: red; stroke: blue");
    // Selectors named by the same rules share their joined body too.
    EXPECT_EQ(sheet.RuleBody(1000).get(), sheet.RuleBody(1001).get());
    EXPECT_EQ(style.GetRuleset(1001).declarations, "y: 2;x: 1");
}

// Every element matching a rule used to keep a copy of its declarations.
TEST(SvgRuleSharing, ElementsReferToTheRulesTheyMatch)
{
    auto svg = TBGRASVG::CreateWithText(
        Drawing("<style>.c { fill: red }</style>" + Repeated("<rect class='c' width='10' height='10'/>", 100)));
    svgtest::DrawWhole(*svg);
    const TStyleDeclarationBlock *rule = FirstStyle(*svg).AsStyleSheet()->RuleBody(0).get();
    for (int i = 1; i < svg->Content().CountItems(); ++i) {
        const TSVGElement &rect = *svg->Content().ElementAt(i);
        ASSERT_EQ(rect.StyleCache().size(), 1u);
        EXPECT_EQ(rect.StyleCache()[0].attr.Block(), rule);
    }
}

namespace {

constexpr int Depth = 300;
constexpr int Shapes = 300;

// Shapes below `Depth` groups, the outermost group opened by `outer`.
std::string DeepDrawing(const std::string &before, const std::string &outer, const std::string &shape)
{
    return Drawing(before + outer + Repeated("<g>", Depth - 1) + Repeated(shape, Shapes) + Repeated("</g>", Depth));
}

struct CascadeWorkCase {
    const char *name;
    std::string drawing;
    uint64_t (*counter)();
    // What the drawing may cost; reading every ancestor for every shape and property costs more
    // than Depth * Shapes.
    uint64_t bound;
};

void PrintTo(const CascadeWorkCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::string Rect = "<rect width='10' height='10'/>";

std::vector<CascadeWorkCase> CascadeWorkCases()
{
    return {
        {"NestedGroupsWeighEachAncestorOncePerProperty", DeepDrawing("", "<g fill='green'>", Rect),
         &TSVGCustomElement::AncestorStepCount, 64 * Depth},
        {"ALargeInheritedStyleIsReadOncePerNode",
         DeepDrawing("", "<g style='" + Numbered("p", 5000, ":1;") + ":1;fill:green'>", Rect),
         &TStyleDeclarationBlock::ParseCount, 2 * (Depth + Shapes + 2)},
        {"AnAncestorsLongClassListIsMatchedOnce",
         DeepDrawing("<style>.k7 { fill: green }</style>", "<g class='" + Numbered("k", 5000, " ") + "'>", Rect),
         &TSVGDataLink::SheetLookupCount, 4 * 5000 + 64 * Depth},
        {"ManyEmptyStyleSheetsAreAskedOncePerSelector", Drawing(Repeated("<style/>", 2000) + Repeated(Rect, Shapes)),
         &TSVGDataLink::SheetLookupCount, 8 * 2000},
    };
}

class SvgCascadeWork : public testing::TestWithParam<CascadeWorkCase> {};

} // namespace

TEST_P(SvgCascadeWork, StaysWithinItsBound)
{
    const CascadeWorkCase &c = GetParam();
    auto svg = TBGRASVG::CreateWithText(c.drawing);
    TBGRABitmap picture;
    const uint64_t work = Counted(c.counter, [&] { picture = svgtest::DrawWhole(*svg); });
    EXPECT_LE(work, c.bound);
    EXPECT_GT(work, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, SvgCascadeWork, testing::ValuesIn(CascadeWorkCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The values found once per pass are the values found without one.
TEST(SvgCascadeWork, APassFindsWhatEachLookupFindsAlone)
{
    auto svg = TBGRASVG::CreateWithText(DeepDrawing("<style>.k1 { stroke: blue } g { opacity: 0.5 }</style>",
                                                    "<g class='k0 k1' style='fill:green;color:red' stroke-width='3'>",
                                                    "<rect width='10' height='10' fill='currentColor'/>"));
    TSVGElement *rect = svg->Content().ElementAt(1);
    while (auto *group = dynamic_cast<TSVGElementWithContent *>(rect))
        rect = group->Content().ElementAt(0);
    const auto values = [&] {
        return std::vector<std::string>{rect->GetFill(), rect->GetStroke(), rect->GetAttributeOrStyle("stroke-width"),
                                        rect->GetAttributeOrStyle("opacity")};
    };
    const std::vector<std::string> alone = values();
    EXPECT_EQ(alone, (std::vector<std::string>{"red", "blue", "3", "0.5"}));
    TSVGDrawingPass pass;
    EXPECT_EQ(values(), alone);
    EXPECT_EQ(values(), alone);
}

// Shapes naming a gradient that is not there listened to every element coming and going; elements
// registered among many groups walked through every group's link.
TEST(SvgNotificationWork, ReachesOnlyTheListenersConcerned)
{
    constexpr int Count = 2000;
    const std::string drawing =
        Drawing(Repeated("<g/>", Count) + Repeated("<rect width='1' height='1' fill='url(#missing)'/>", Count) +
                Numbered("<circle r='1' id='c", Count, "'/>") + "'/>");
    uint64_t work = Counted(&TSVGDataLink::NotificationStepCount, [&] {
        auto svg = TBGRASVG::CreateWithText(drawing);
        svgtest::DrawWhole(*svg);
    });
    EXPECT_LE(work, uint64_t{4 * Count});

    // The listeners still hear of the gradient they wait for.
    auto svg = TBGRASVG::CreateWithText(Drawing("<rect id='box' width='10' height='10' fill='url(#late)'/>", 10, 10));
    svgtest::DrawWhole(*svg);
    auto &box = dynamic_cast<TSVGElementWithGradient &>(*svg->Content().ElementAt(0));
    EXPECT_EQ(box.FillGradientRef(), nullptr);
    TSVGLinearGradient &late = svg->Content().AppendLinearGradient(0, 0, 1, 0, true);
    late.Content().AppendStop(TBGRAPixel{0, 0, 255, 255}, 0, false);
    late.SetID("late");
    EXPECT_EQ(box.FillGradientRef(), &late);
}

// Every shape painting with a gradient read all its stops again, and kept its own copy of them.
TEST(SvgGradientStopWork, StopsAreReadOncePerPass)
{
    constexpr int Stops = 200;
    std::string stops;
    for (int i = 0; i < Stops; ++i)
        stops += "<stop offset='" + std::to_string(i / double(Stops)) + "' stop-color='blue'/>";
    auto svg = TBGRASVG::CreateWithText(Drawing("<linearGradient id='g'>" + stops + "</linearGradient>" +
                                                Repeated("<rect width='10' height='10' fill='url(#g)'/>", 500)));
    TBGRABitmap picture;
    EXPECT_EQ(Counted(&TSVGGradient::StopReadCount, [&] { picture = svgtest::DrawWhole(*svg); }), uint64_t{Stops});
    EXPECT_EQ(picture.GetPixelAt(5, 5), (TBGRAPixel{0, 0, 255, 255}));
}

// Every shape painting with a gradient made Qt's list of its stops again, at every painting.
TEST(SvgGradientStopWork, ShapesShareQtStopsPerGradientAndOpacity)
{
    constexpr int Stops = 200, Shapes = 300;
    std::string stops;
    for (int i = 0; i < Stops; ++i)
        stops += "<stop offset='" + std::to_string(i / double(Stops)) + "' stop-color='blue'/>";
    auto svg = TBGRASVG::CreateWithText(
        Drawing("<linearGradient id='g'>" + stops + "</linearGradient>" +
                Repeated("<rect width='10' height='10' fill='url(#g)' stroke='url(#g)'/>", Shapes) +
                Repeated("<rect x='20' width='10' height='10' fill='url(#g)' fill-opacity='0.5'/>", Shapes)));
    TBGRABitmap picture;
    EXPECT_EQ(Counted(&CanvasColorStops::QtStopListsMade, [&] { picture = svgtest::DrawWhole(*svg); }), uint64_t{2});
    EXPECT_EQ(picture.GetPixelAt(5, 5), (TBGRAPixel{0, 0, 255, 255}));
    EXPECT_EQ(picture.GetPixelAt(25, 5), (TBGRAPixel{0, 0, 255, 255}));
    EXPECT_EQ(Counted(&CanvasColorStops::QtStopListsMade, [&] { svgtest::DrawWhole(*svg); }), uint64_t{2});
}

namespace {

// Drawn at its width and height although its view box is a single unit: a reader that charged
// the view box charged one pixel for a million.
std::string StretchedDrawing(const std::string &colour, const std::string &inside)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='1024' height='1024' viewBox='0 0 1 1' "
           "preserveAspectRatio='none'><rect width='1' height='1' fill='" +
           colour + "'/>" + inside + "</svg>";
}

std::string StretchedImage(const std::string &drawing)
{
    return "<image width='1' height='1' preserveAspectRatio='none' href='data:image/svg+xml;base64," +
           QByteArray::fromStdString(drawing).toBase64().toStdString() + "'/>";
}

} // namespace

// A budget of 2^20 pixels: the outer picture takes it whole, so the picture inside it, which would
// take as much again, is refused before its bitmap is made.
TEST(SvgPictureCharge, NestedPicturesAreChargedForWhatTheyHold)
{
    RegisterImageFormats();
    RegisterSvgFormat();
    const uint64_t savedLimit = TSVGPictureBudget::Limit();
    TSVGPictureBudget::SetLimit(uint64_t{1} << 20);
    const std::string inner = StretchedDrawing("red", "");
    const std::string outer = StretchedDrawing("blue", StretchedImage(inner));
    auto svg = TBGRASVG::CreateWithText(
        Drawing("<image width='10' height='10' preserveAspectRatio='none' href='data:image/svg+xml;base64," +
                    QByteArray::fromStdString(outer).toBase64().toStdString() + "'/>",
                10, 10));
    const TBGRABitmap picture = svgtest::DrawWhole(*svg);
    EXPECT_EQ(picture.GetPixelAt(5, 5), (TBGRAPixel{0, 0, 255, 255}));
    EXPECT_EQ(dynamic_cast<TSVGImage &>(*svg->Content().ElementAt(0)).ImageBitmap().Width(), 1024);
    EXPECT_EQ(svg->DataLink().PictureBudget()->Used(), uint64_t{1} << 20);
    TSVGPictureBudget::SetLimit(savedLimit);
}
