/*
 * Checks how TQorPanel draws its caption and optional frame over its parent, where a child laid
 * out inside it lands, and when its setters repaint. Each test places the panel over a parent that
 * fills itself with ParentColour, so any pixel the panel leaves unpainted reads as that colour.
 * Pixels come from a grab of the parent, because the panel's drawing only shows up against that
 * background.
 */
#include "Qor.Panel.h"
#include "QorTestSupport.h"

#include <QFontMetrics>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace qortest;

namespace {

const QColor ParentColour(255, 255, 0);
const QColor Ink(0, 0, 0);
const QColor Border(0, 160, 0);

// A panel at (0, 0) on a plain parent, so that the parent's colour shows wherever the panel paints nothing.
struct PanelOnParent {
    QWidget parent;
    // The parent owns the panel through Qt's parent chain, so the panel is deleted with the parent
    // and the struct keeps only a raw pointer.
    PaintCounting<TQorPanel> *panel = new PaintCounting<TQorPanel>(&parent);

    PanelOnParent()
    {
        parent.resize(200, 80);
        // autoFillBackground makes the parent paint its Window colour, which the tests rely on to
        // see where the panel draws nothing.
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, ParentColour);
        // Black WindowText gives the caption's ink a colour far from the parent's yellow.
        palette.setColor(QPalette::WindowText, Ink);
        parent.setPalette(palette);
        panel->resize(200, 80);
        panel->SetBorderColor(Border);
    }
};

} // namespace

TEST(QorPanel, StartsWithoutBorderInItsBlueFrameColour)
{
    TQorPanel panel;
    EXPECT_FALSE(panel.ShowBorder());
    EXPECT_TRUE(panel.Caption().isEmpty());
    // The frame colour and the 60 by 28 size are the expected values before any setter runs.
    EXPECT_EQ(panel.BorderColor(), QColor(0x00, 0x63, 0xB1));
    EXPECT_EQ(panel.size(), QSize(60, 28));
}

TEST(QorPanel, CaptionStandsAtFifteenPixelsOnTheTopEdge)
{
    PanelOnParent on;
    on.panel->SetCaption("MMMM");
    const QImage image = Grab(on.parent);
    // With no border shown, every pixel that is clearly not ParentColour is caption ink.
    const QRect caption = InkBounds(image, image.rect(), ParentColour);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_GE(caption.left(), 15);
    EXPECT_LE(caption.left(), 17);
    // The caption stays within the first font-height rows, on the top edge of the panel.
    EXPECT_LE(caption.bottom(), QFontMetrics(on.panel->font()).height());
    EXPECT_EQ(PixelName(image, 100, 40), ParentColour.name().toStdString()) << "no background of its own";
}

TEST(QorPanel, CaptionedFrameLeavesAGapAroundTheCaption)
{
    PanelOnParent on;
    on.panel->SetCaption("MMMM");
    on.panel->SetShowBorder(true);
    const QImage image = Grab(on.parent);
    const QFontMetrics metrics(on.panel->font());
    // The frame's top line runs at half the font height, through the middle of the caption.
    const int lineY = metrics.height() / 2;
    // The gap ends at the caption's width plus 18 pixels, and the probes on both sides of that
    // point check where the line resumes.
    const int afterCaption = metrics.horizontalAdvance("MMMM") + 18;
    const std::string border = Border.name().toStdString();
    const std::string parent = ParentColour.name().toStdString();
    struct Probe {
        int x, y;
        const std::string &expected;
    };
    // The probes trace the frame: the left line at x 1 from just below the top line, the top line
    // from x 2 to 12 and from afterCaption to 197, the right line at x 197 and the bottom line at
    // y 79, with (1, lineY) left open at the corner.
    const Probe probes[] = {
        {1, lineY + 1, border},
        {1, 79, border},
        {0, 40, parent},
        {2, 40, parent},
        {2, lineY, border},
        {12, lineY, border},
        {13, lineY, parent},
        {afterCaption - 1, lineY, parent},
        {afterCaption, lineY, border},
        {197, lineY, border},
        {198, lineY, parent},
        {197, lineY + 1, border},
        {197, 79, border},
        {198, 40, parent},
        {2, 79, border},
        {100, 79, border},
        {100, 78, parent},
        {1, lineY, parent},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(PixelName(image, p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(QorPanel, EmptyCaptionGivesARoundedFrameInsetByTwo)
{
    PanelOnParent on;
    on.panel->SetShowBorder(true);
    // With no caption the frame is inset by two pixels on each side and, unlike the captioned
    // frame, filled with the panel's own colour.
    on.panel->SetColor(QColor(0, 0, 255));
    const QImage image = Grab(on.parent);
    const std::string border = Border.name().toStdString();
    const std::string parent = ParentColour.name().toStdString();
    EXPECT_EQ(PixelName(image, 2, 40), border);
    EXPECT_EQ(PixelName(image, 197, 40), border);
    EXPECT_EQ(PixelName(image, 100, 2), border);
    EXPECT_EQ(PixelName(image, 100, 77), border);
    EXPECT_EQ(PixelName(image, 1, 40), parent);
    EXPECT_EQ(PixelName(image, 198, 40), parent);
    EXPECT_EQ(PixelName(image, 100, 1), parent);
    EXPECT_EQ(PixelName(image, 100, 78), parent);
    EXPECT_EQ(PixelName(image, 2, 2), parent) << "rounded corner";
    EXPECT_EQ(PixelName(image, 100, 40), "#0000ff") << "filled with the panel's colour";
}

TEST(QorPanel, WithoutBorderOnlyTheCaptionIsDrawn)
{
    for (const char *caption : {"", "MMMM"}) {
        SCOPED_TRACE(caption);
        PanelOnParent on;
        on.panel->SetCaption(caption);
        const QImage image = Grab(on.parent);
        const QRect ink = InkBounds(image, image.rect(), ParentColour);
        // An empty caption draws nothing at all, while a non-empty one stays within the top
        // font-height rows.
        if (*caption)
            EXPECT_LE(ink.bottom(), QFontMetrics(on.panel->font()).height());
        else
            EXPECT_TRUE(ink.isEmpty());
    }
}

TEST(QorPanel, ChildFillingThePanelStartsBelowTheCaptionLine)
{
    PanelOnParent on;
    auto *layout = new QVBoxLayout(on.panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *child = new QWidget;
    layout->addWidget(child);
    ShowExposed(on.parent);
    // With zero layout margins the child still gets 5 pixels at the left, right and bottom and 20
    // at the top: 190 by 55 on a 200 by 80 panel.
    EXPECT_EQ(child->geometry(), QRect(5, 20, 200 - 10, 80 - 25));
}

TEST(QorPanel, SettersRepaintOnlyWhenTheValueChanges)
{
    struct Case {
        const char *name;
        std::function<void(TQorPanel &)> set;
    };
    const Case cases[] = {
        {"Caption", [](TQorPanel &p) { p.SetCaption("c"); }},
        {"BorderColor", [](TQorPanel &p) { p.SetBorderColor(QColor(1, 2, 3)); }},
        {"ShowBorder", [](TQorPanel &p) { p.SetShowBorder(true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelOnParent on;
        // The parent is the shown window here, while the paints are counted on the panel itself.
        EXPECT_EQ(PaintsWhenSetTwice(on.parent, *on.panel, c.set), 1);
    }
}
