// A document's converter: the root's size with percentages resolved, the view box and its
// placement under preserveAspectRatio.
#include "SvgUnits.h"
#include "../formats/MessageOf.h"
#include "SvgTestElements.h"

#include <gtest/gtest.h>

#include <cmath>

using U = TCSSUnit;

namespace {

// Pairs a parsed "<svg .../>" root with a TSVGUnits built over it, so each case needs only its
// attribute text.
class Root {
public:
    // Members are initialised in declaration order: pixelsPerInch, then document, then units.
    // Because of that, the resolution's address and document->Root() both exist before the
    // converter is built.
    explicit Root(const std::string &attributes)
        : document(svgtest::ParseXml("<svg " + attributes + "/>")), units(document->Root(), &pixelsPerInch)
    {
    }

    // The converter keeps this address rather than the value, so a later assignment changes every
    // following conversion.
    float pixelsPerInch = 96;
    // Declared before units, so the XML outlives the converter, which reads and writes its root.
    std::unique_ptr<XmlDocument> document;
    TSVGUnits units;
};

} // namespace

// Each row parses one root element and checks the size and view box the converter derives from it.
// In the 50% row, 320 by 120 pixels means the default container is 640 by 480 pixels. In the 1in
// row, the height comes back in the width's unit: 48px at 96 per inch is 0.5in. In the last row,
// NaN, -Inf, Inf and 1e39 (beyond float) yield a 0 by 5 pixel result that matches the view box.
TEST(SvgUnits, SizesAndViewBoxesByTheRecomputationRules)
{
    struct Case {
        const char *attributes;
        TFloatWithCSSUnit width, height;
        TSVGViewBox viewBox;
    };
    const Case cases[] = {
        {"width='200mm' height='100mm' viewBox='0 0 200 100'",
         {200, U::cuMillimeter},
         {100, U::cuMillimeter},
         {0, 0, 200, 100}},
        {"width='10.2' height='5'", {10.2f, U::cuCustom}, {5, U::cuCustom}, {0, 0, 10.2f, 5}},
        {"viewBox='0,0,100,50'", {100, U::cuPixel}, {50, U::cuPixel}, {0, 0, 100, 50}},
        {"width='50%' height='25%'", {320, U::cuPixel}, {120, U::cuPixel}, {0, 0, 320, 120}},
        {"width='1in' height='48px'", {1, U::cuInch}, {0.5f, U::cuInch}, {0, 0, 96, 48}},
        // A negative view box size invalidates the attribute.
        {"width='30' height='40' viewBox='5 5 -10 20'", {30, U::cuCustom}, {40, U::cuCustom}, {0, 0, 30, 40}},
        // Zero sizes stay: only both at most 0 give the root's size.
        {"width='30' height='40' viewBox='1 2 0 20'", {30, U::cuCustom}, {40, U::cuCustom}, {1, 2, 0, 20}},
        // Outside drawing there is no font size: em gives 0.
        {"width='2em' height='3ex'", {2, U::cuFontEmHeight}, {0, U::cuFontEmHeight}, {0, 0, 0, 0}},
        {"width='NaN' height='-Inf' viewBox='1e39 0 Inf 5'", {0, U::cuPixel}, {5, U::cuPixel}, {0, 0, 0, 5}},
    };
    for (const Case &c : cases) {
        Root root(c.attributes);
        // Width is compared exactly. Height may be converted into the width's unit, where the
        // float result need not be exact, so it is checked by unit and by near-equal value.
        EXPECT_EQ(root.units.Width(), c.width) << c.attributes;
        EXPECT_EQ(root.units.Height().unit, c.height.unit) << c.attributes;
        EXPECT_FLOAT_EQ(root.units.Height().value, c.height.value) << c.attributes;
        EXPECT_EQ(root.units.ViewBox(), c.viewBox) << c.attributes;
    }
    Root em("width='2em' height='3ex'");
    // With no font size, an em length converts to 0 pixels as well.
    EXPECT_EQ(em.units.ConvertWidth(em.units.Width(), U::cuPixel).value, 0);
    Root millimetres("width='200mm' height='100mm' viewBox='0 0 200 100'");
    // 200 mm is 200 / 25.4 = 7.874 in, and times 96 pixels per inch that gives 755.9055.
    EXPECT_NEAR(millimetres.units.ConvertWidth(millimetres.units.Width(), U::cuPixel).value, 755.9055f, 1e-3);
    // Percentages inside the drawing refer to the view box.
    EXPECT_FLOAT_EQ(millimetres.units.ConvertWidth(50, U::cuPercent, U::cuPixel), 100);
    // The view box here is 200 by 100, so 50% is 100 wide and 50 high.
    EXPECT_FLOAT_EQ(millimetres.units.ConvertHeight(50, U::cuPercent, U::cuPixel), 50);
    // Outside any drawing the em height is 0, in the custom unit.
    EXPECT_EQ(millimetres.units.CurrentFontEmHeight(), (TFloatWithCSSUnit{0, U::cuCustom}));
    // The resolution is read at each conversion.
    millimetres.pixelsPerInch = 300;
    // One inch now gives 300 pixels with no rebuild, because the converter holds a pointer to the
    // resolution.
    EXPECT_FLOAT_EQ(millimetres.units.ConvertWidth(1, U::cuInch, U::cuPixel), 300);
}

TEST(SvgUnits, ViewBoxPlacementMeetsSlicesAndAligns)
{
    using A = TAlignment;
    using L = TTextLayout;
    // A 10 by 10 view box is placed into a 100 by 50 target, written as left, top, right, bottom.
    // Meet scales by min(10, 5) = 5 and slice by max = 10. So centred meet is 50 wide at 25..75,
    // and centred slice is 100 high at -25..75.
    Root root("viewBox='0 0 10 10'");
    struct Case {
        // Fields: whether the ratio is kept, slice instead of meet, horizontal alignment, vertical
        // alignment.
        TSVGPreserveAspectRatio ratio;
        TSVGRectF placed;
    };
    const Case cases[] = {
        {{true, false, A::taCenter, L::tlCenter}, {25, 0, 75, 50}},
        {{true, true, A::taCenter, L::tlCenter}, {0, -25, 100, 75}},
        {{true, false, A::taLeftJustify, L::tlCenter}, {0, 0, 50, 50}},
        {{true, false, A::taRightJustify, L::tlBottom}, {50, 0, 100, 50}},
        {{true, true, A::taLeftJustify, L::tlTop}, {0, 0, 100, 100}},
        {{true, true, A::taCenter, L::tlBottom}, {0, -50, 100, 50}},
        {{false, true, A::taCenter, L::tlBottom}, {0, 0, 100, 50}},
    };
    // The last row keeps no ratio, so it stretches to fill the target whatever slice and alignment
    // say.
    for (const Case &c : cases)
        EXPECT_EQ(root.units.PlaceViewBox(c.ratio, {0, 0, 100, 50}), c.placed) << PreserveAspectRatioToText(c.ratio);
    // A target with zero width comes back unchanged.
    EXPECT_EQ(root.units.PlaceViewBox(DefaultPreserveAspectRatio(), {10, 10, 10, 60}), (TSVGRectF{10, 10, 10, 60}));

    // Preserved sizes for a 10 by 10 box in 100 by 50: meet gives 50 by 50, slice gives 100 by
    // 100, and none gives the full 100 by 50.
    const std::pair<const char *, std::pair<float, float>> preserved[] = {
        {"width='100' height='50' viewBox='0 0 10 10'", {50, 50}},
        {"width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin slice'", {100, 100}},
        {"width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='none'", {100, 50}},
    };
    for (const auto &[attributes, size] : preserved) {
        Root other(attributes);
        EXPECT_FLOAT_EQ(other.units.PreservedWidth().value, size.first) << attributes;
        EXPECT_FLOAT_EQ(other.units.PreservedHeight().value, size.second) << attributes;
    }
    // Ratios such as 1e38 / 1e-30 are far beyond float, so these rows ask only for finite results.
    for (const char *extreme : {"width='1e38' height='1e-30' viewBox='0 0 1e-30 1e38'",
                                "width='3e38' height='3e38' viewBox='-3e38 -3e38 1e-38 3e38'"}) {
        Root other(extreme);
        EXPECT_TRUE(std::isfinite(other.units.PreservedWidth().value)) << extreme;
        EXPECT_TRUE(std::isfinite(other.units.PreservedHeight().value)) << extreme;
    }
}

TEST(SvgUnits, ContainersAndViewBoxSettersRecompute)
{
    Root root("width='50%' height='50%'");
    int recomputed = 0;
    // Counts each recomputation the converter reports from here on.
    root.units.OnRecompute = [&] { ++recomputed; };
    // 50% of a 200 pixel container gives 100 pixels.
    root.units.SetContainerWidth({200, U::cuPixel});
    EXPECT_EQ(root.units.Width(), (TFloatWithCSSUnit{100, U::cuPixel}));
    // Setting the same container again must not recompute, so the count stays at 1.
    root.units.SetContainerWidth({200, U::cuPixel});
    EXPECT_EQ(recomputed, 1);
    // Two inches is 192 pixels at 96 per inch, and 50% of that gives 96 pixels.
    root.units.SetContainerHeight({2, U::cuInch});
    EXPECT_EQ(root.units.Height(), (TFloatWithCSSUnit{96, U::cuPixel}));
    EXPECT_EQ(MessageOf([&] {
                  root.units.SetContainerWidth({50, U::cuPercent});
              }),
              "Container width cannot be expressed as percentage");
    EXPECT_EQ(MessageOf([&] {
                  root.units.SetContainerHeight({50, U::cuPercent});
              }),
              "Container height cannot be expressed as percentage");
    EXPECT_EQ(root.units.ContainerWidth(), (TFloatWithCSSUnit{200, U::cuPixel}));

    // The setter writes the attribute back into the document with numbers separated by blanks.
    root.units.SetViewBox({1, 2, 30.5f, 40});
    EXPECT_STREQ(root.document->Root().attribute("viewBox").value(), "1 2 30.5 40");
    // Moves only the origin, and the 30.5 by 40 size stays.
    root.units.SetViewMin({-3, 4});
    EXPECT_EQ(root.units.ViewBox(), (TSVGViewBox{-3, 4, 30.5f, 40}));
    EXPECT_EQ(root.units.GetViewMin(), (TPointF{-3, 4}));
    // Without the attribute, the view box falls back to the root's size in pixels: 100 by 96.
    root.units.ClearViewBox();
    EXPECT_FALSE(root.document->Root().attribute("viewBox"));
    EXPECT_EQ(root.units.ViewBox(), (TSVGViewBox{0, 0, 100, 96}));
    // Five successful changes each recompute once: width, height, SetViewBox, SetViewMin and
    // ClearViewBox. The repeated width and the two rejected percentages add nothing.
    EXPECT_EQ(recomputed, 5);
}
