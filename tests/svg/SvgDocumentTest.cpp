// The SVG document: reading and writing, sizes (also against rsvg-convert), placement on a canvas,
// and bad input that must leave the previous drawing.
#include "../formats/MessageOf.h"
#include "BGRASVG.h"

#include "FileSizeLimit.h"
#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

using U = TCSSUnit;

namespace {

// Fills the view box (0, 0)-(10, 10) of user space with opaque red.
class BoxFiller : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    static std::string_view ElementTagName() { return "filler"; }
    // The transform is recorded before anything is drawn, so a test can compare the exact matrix
    // the document set up for its content with the expected scale and offset.
    void DrawContent(Canvas2D &canvas, TCSSUnit) override
    {
        seen = canvas.getTransform();
        canvas.beginPath();
        canvas.moveTo(left, left);
        canvas.lineTo(left + 10, left);
        canvas.lineTo(left + 10, left + 10);
        canvas.lineTo(left, left + 10);
        canvas.closePath();
        canvas.fillStyle(TBGRAPixel{255, 0, 0, 255});
        canvas.fill();
    }
    // Offset of the square's corner, so a view box that does not start at the origin can still be
    // covered exactly.
    float left = 0;
    // The matrix seen by the last DrawContent call; it keeps its previous value when the content
    // is never drawn.
    TAffineMatrix seen;
};

// Writes the text to a temporary directory, renders it with rsvg-convert at the same resolution on
// both axes, and returns the PNG's width, with its height through the out parameter; the directory
// and both files go away when the function returns.
int RsvgWidth(const std::string &svg, int dpi, int &height)
{
    QTemporaryDir dir;
    const QString svgPath = dir.filePath("s.svg"), pngPath = dir.filePath("s.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), std::vector<uint8_t>(svg.begin(), svg.end()));
    const QString resolution = QString::number(dpi);
    EXPECT_EQ(
        testsupport::RunProgram("rsvg-convert", {"--dpi-x", resolution, "--dpi-y", resolution, "-o", pngPath, svgPath}),
        0);
    const TBGRABitmap picture = testsupport::LoadReferencePicture(pngPath.toStdString());
    height = picture.Height();
    return picture.Width();
}

} // namespace

TEST(SvgDocument, PixelSizesAsRsvgConvertGivesThem)
{
    // An assertion rather than a skip, so a machine without rsvg-convert fails the test instead of
    // passing it silently.
    ASSERT_TRUE(testsupport::HaveProgram("rsvg-convert"));
    const std::pair<const char *, const char *> sizes[] = {
        {"100.5px", "50.25"},
        {"33.3mm", "2.1cm"},
        {"1.337in", "50.5pt"},
        {"3.35pc", "77.7"},
    };
    // Two resolutions, because physical units such as mm, in and pt change with the resolution
    // while unitless heights do not.
    for (int dpi : {96, 300}) {
        for (const auto &[width, height] : sizes) {
            const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='") + width +
                                    "' height='" + height + "'><rect width='1' height='1'/></svg>";
            TBGRASVG document;
            document.SetPixelsPerInch(static_cast<float>(dpi));
            document.ParseText(svg);
            int rsvgHeight = 0;
            const int rsvgWidth = RsvgWidth(svg, dpi, rsvgHeight);
            // rsvg-convert gives whole pixels while the document gives fractional ones, so the
            // document's size is rounded up; at 96 dpi, 33.3mm is 33.3 / 25.4 × 96 ≈ 125.9, so
            // 126.
            EXPECT_EQ(std::ceil(document.GetWidthInPixels()), rsvgWidth) << width << " at " << dpi;
            EXPECT_EQ(std::ceil(document.GetHeightInPixels()), rsvgHeight) << height << " at " << dpi;
        }
    }
    // Commas separate the view box numbers, and there is no width or height, so both sizes must
    // come from the view box alone.
    const std::string commas =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0,0,100.5,50.5'><rect width='1' height='1'/></svg>";
    int rsvgHeight = 0;
    const int rsvgWidth = RsvgWidth(commas, 96, rsvgHeight);
    const auto document = TBGRASVG::CreateWithText(commas);
    EXPECT_EQ(std::ceil(document->GetWidthInPixels()), rsvgWidth);
    EXPECT_EQ(std::ceil(document->GetHeightInPixels()), rsvgHeight);
}

TEST(SvgDocument, TheStatedEdgeCases)
{
    auto mm = TBGRASVG::CreateWithText("<svg width='200mm' height='100mm' viewBox='0 0 200 100'/>");
    // The view size is the view box in user units (200 by 100), not the 200mm converted to pixels.
    EXPECT_EQ(mm->GetViewSizeInUnit(U::cuPixel), (TPointF{200, 100}));
    // 200mm at the default 96 per inch is 200 / 25.4 × 96 ≈ 755.9 pixels.
    EXPECT_NEAR(mm->GetWidthInPixels(), 755.9, 0.1);
    EXPECT_NEAR(mm->GetWidthInCentimeter(), 20, 1e-4);
    EXPECT_EQ(mm->ReadHeightAttribute(), (TFloatWithCSSUnit{100, U::cuMillimeter}));

    auto plain = TBGRASVG::CreateWithText("<svg width='10.2' height='5'/>");
    // Without a view box, one is made from the width and height, with unitless values read as
    // pixels.
    EXPECT_EQ(plain->GetViewBoxRect(), (TSVGViewBox{0, 0, 10.2f, 5}));
    EXPECT_EQ(plain->ReadWidthAttribute(), (TFloatWithCSSUnit{10.2f, U::cuPixel}));

    auto percent = TBGRASVG::CreateWithText("<svg width='50%' height='10'/>");
    // A percentage is taken of a default container width: 50% gives 320, so that width is 640
    // pixels.
    EXPECT_FLOAT_EQ(percent->GetWidthInPixels(), 320);
    EXPECT_EQ(MessageOf([&] {
                  percent->SetContainerWidth({10, U::cuPercent});
              }),
              "Container width cannot be expressed as percentage");
    // After the container is set to 100 pixels, the same 50% resolves to 50.
    percent->SetContainerWidthInPixels(100);
    EXPECT_FLOAT_EQ(percent->GetWidthInPixels(), 50);

    // Outside drawing the document has no font size, so em sizes are 0.
    auto em = TBGRASVG::CreateWithText("<svg width='2em' height='10'/>");
    EXPECT_EQ(em->GetFontSize(), (TFloatWithCSSUnit{0, U::cuCustom}));
    EXPECT_EQ(em->GetWidthInPixels(), 0);

    // A byte-order mark is passed over.
    TBGRASVG bom;
    bom.ParseText("\xEF\xBB\xBF<svg width='7'/>");
    EXPECT_FLOAT_EQ(bom.GetWidthInPixels(), 7);

    // The constructor writes its sizes with the unit suffix, while SetWidthInPixels afterwards
    // writes a bare number.
    TBGRASVG created(3, 4, U::cuMillimeter);
    EXPECT_STREQ(created.GetXmlNode().attribute("width").value(), "3mm");
    created.SetWidthInPixels(12);
    EXPECT_STREQ(created.GetXmlNode().attribute("width").value(), "12");
    EXPECT_TRUE(created.GetZoomable());
    created.SetZoomable(false);
    EXPECT_FALSE(created.GetZoomable());
    created.SetColor({255, 0, 0, 255});
    EXPECT_EQ(created.GetColor(), (TBGRAPixel{255, 0, 0, 255}));
    // The colour is written as a keyword when one matches, here red for opaque 255, 0, 0.
    EXPECT_STREQ(created.GetXmlNode().attribute("color").value(), "red");
}

TEST(SvgDocument, FailedReadsKeepThePreviousDrawing)
{
    TBGRASVG document;
    document.ParseText("<svg width='42'><g id='kept'/></svg>");
    // A snapshot of the text, taken so that each failed parse below can be checked against it.
    const std::string before = document.GetSvgText();
    const std::string malformed = MessageOf([&] { document.ParseText("<svg><g></svg>"); });
    // A malformed document reports the byte position of its error rather than a fixed message.
    EXPECT_NE(malformed.find("at byte"), std::string::npos) << malformed;
    EXPECT_EQ(MessageOf([&] { document.ParseText("<!-- nothing -->"); }), "Root node not found");
    // The root with MaxSvgNestingDepth nested groups inside it, a depth that the parser refuses.
    std::string deep = "<svg>";
    for (int i = 0; i < MaxSvgNestingDepth; ++i)
        deep += "<g>";
    for (int i = 0; i < MaxSvgNestingDepth; ++i)
        deep += "</g>";
    EXPECT_EQ(MessageOf([&] { document.ParseText(deep + "</svg>"); }), "SVG elements nested too deeply");
    // Neither the text, nor the size, nor the identifier index may change after any of the three
    // failed parses.
    EXPECT_EQ(document.GetSvgText(), before);
    EXPECT_FLOAT_EQ(document.GetWidthInPixels(), 42);
    EXPECT_NE(document.FindElementById<TSVGGroup>("kept"), nullptr);
}

TEST(SvgDocument, HostileSizesGiveFiniteGettersAndDrawAtOnce)
{
    // Negative, zero, tiny, huge, infinite and NaN sizes and view boxes, also with physical units
    // that overflow when they are converted.
    for (const char *attributes :
         {"width='-5' height='-5' viewBox='0 0 -1 -1'", "width='0' height='0'", "width='1e-30' height='1e38'",
          "width='3e38' height='3e38' viewBox='1e38 1e38 1e-38 3e38'", "width='Inf' height='NaN' viewBox='NaN 0 Inf 1'",
          "width='1e38in' height='1e38pc'"}) {
        auto document = TBGRASVG::CreateWithText(std::string("<svg ") + attributes + "/>");
        // The filler records the matrix handed to the content, so a non-finite scale from these
        // sizes would show there.
        BoxFiller &filler = document->Content().AppendElement<BoxFiller>();
        for (float value :
             {document->GetWidthInPixels(), document->GetHeightInPixels(), document->GetPreservedWidthInPixels(),
              document->GetPreservedHeightInPixels(), document->GetPreserveScale().x, document->GetPreserveScale().y})
            EXPECT_TRUE(std::isfinite(value)) << attributes;
        TBGRABitmap bitmap(32, 32);
        Canvas2D canvas(bitmap);
        document->DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, 32, 32);
        // Whatever the sizes are, the canvas must get its transform back after drawing.
        EXPECT_EQ(canvas.getTransform(), AffineMatrixIdentity()) << attributes;
        // A degenerate size may skip drawing, leaving seen equal to the identity; otherwise the
        // matrix given to the content must be finite.
        EXPECT_TRUE(IsAffineMatrixFinite(filler.seen) || filler.seen == AffineMatrixIdentity()) << attributes;
    }
}

TEST(SvgDocument, DrawStretchedMeetsAndSlicesAndLeavesTheCanvasAsItWas)
{
    auto document = TBGRASVG::CreateWithText("<svg viewBox='0 0 10 10'/>");
    BoxFiller &filler = document->Content().AppendElement<BoxFiller>();
    const auto ink = [&](bool slice) {
        TBGRABitmap bitmap(100, 50);
        Canvas2D canvas(bitmap);
        // A zero translation leaves the transform at the identity, which is what the check after
        // drawing compares against.
        canvas.translate(0, 0);
        // Set before drawing, so the check afterwards shows whether the document leaves the canvas
        // blend setting as it found it.
        canvas.linearBlend(false);
        document->DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, slice, 0, 0, 100, 50);
        EXPECT_EQ(canvas.getTransform(), AffineMatrixIdentity());
        EXPECT_FALSE(canvas.linearBlend());
        return bitmap;
    };
    // Meet uses the smaller scale, min(100 / 10, 50 / 10) = 5: a 50 by 50 square centred at x 25
    // to 75, which the pixel probes check on both sides of each edge.
    const TBGRABitmap meet = ink(false);
    EXPECT_EQ(meet.GetPixelAt(24, 25).alpha, 0);
    EXPECT_EQ(meet.GetPixelAt(25, 25).alpha, 255);
    EXPECT_EQ(meet.GetPixelAt(74, 0).alpha, 255);
    EXPECT_EQ(meet.GetPixelAt(75, 25).alpha, 0);
    EXPECT_EQ(filler.seen, (TAffineMatrix{5, 0, 25, 0, 5, 0}));
    // Slice uses the larger scale, 10, making a 100 by 100 square centred vertically at (50 − 100)
    // / 2 = −25, so every corner is covered.
    const TBGRABitmap slice = ink(true);
    EXPECT_EQ(slice.GetPixelAt(0, 0).alpha, 255);
    EXPECT_EQ(slice.GetPixelAt(99, 49).alpha, 255);
    EXPECT_EQ(filler.seen, (TAffineMatrix{10, 0, 0, 0, 10, -25}));

    // A view box away from the origin is moved there before it is scaled.
    auto moved = TBGRASVG::CreateWithText("<svg viewBox='10 10 10 10'/>");
    // With left at 10 the filler covers the whole view box, so after the move and the 5× scale it
    // must reach both corners of the 50 by 50 bitmap.
    moved->Content().AppendElement<BoxFiller>().left = 10;
    TBGRABitmap bitmap(50, 50);
    Canvas2D canvas(bitmap);
    moved->StretchDraw(canvas, false, 0, 0, 50, 50);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0).alpha, 255);
    EXPECT_EQ(bitmap.GetPixelAt(49, 49).alpha, 255);
}

TEST(SvgDocument, AlignmentsAndMatrices)
{
    using A = TAlignment;
    using L = TTextLayout;
    auto document =
        TBGRASVG::CreateWithText("<svg width='40' height='20' viewBox='0 0 10 10' preserveAspectRatio='none'/>");
    BoxFiller &filler = document->Content().AppendElement<BoxFiller>();
    TBGRABitmap bitmap(8, 8);
    Canvas2D canvas(bitmap);
    // "none" stretches only through the matrix; the drawings keep the aspect.
    EXPECT_EQ(document->ViewBoxToUnitMatrix(U::cuPixel), (TAffineMatrix{4, 0, 0, 0, 2, 0}));
    document->StretchDraw(canvas, true, 0, 0, 40, 20);
    // This call keeps the aspect: scale min(4, 2) = 2 makes the drawing 20 wide, centred in 40 at
    // (40 − 20) / 2 = 10.
    EXPECT_EQ(filler.seen, (TAffineMatrix{2, 0, 10, 0, 2, 0}));
    document->Draw(canvas, U::cuPixel, 1, 1);
    // Draw at (1, 1) gives the same scale and centring, shifted by the position: 10 + 1 and 0 + 1.
    EXPECT_EQ(filler.seen, (TAffineMatrix{2, 0, 11, 0, 2, 1}));

    // The aligned drawing is 10 by 10 pixels at scale 1, so centring moves it by half (−5) and
    // right or bottom by the whole size (−10).
    const std::tuple<A, L, TPointF> offsets[] = {
        {A::taLeftJustify, L::tlTop, {0, 0}},
        {A::taCenter, L::tlCenter, {-5, -5}},
        {A::taRightJustify, L::tlBottom, {-10, -10}},
    };
    for (const auto &[horizontal, vertical, offset] : offsets) {
        EXPECT_EQ(document->GetAlignmentOffset(horizontal, vertical, U::cuPixel), offset);
        document->DrawAligned(canvas, horizontal, vertical, 3, 4, U::cuPixel, false);
        EXPECT_EQ(filler.seen, AffineMatrixTranslation(3 + offset.x, 4 + offset.y));
        document->DrawAlignedAtDpi(canvas, horizontal, vertical, 3, 4, {192, 96}, false);
        // 192 per inch is twice 96 across and 96 is once down, so only the horizontal offset and
        // scale double.
        EXPECT_EQ(filler.seen, (TAffineMatrix{2, 0, 3 + 2 * offset.x, 0, 1, 4 + offset.y}));
    }
    EXPECT_EQ(document->GetPreserveScale(), (TPointF{4, 2}));
    EXPECT_EQ(document->GetAlignmentMatrix(A::taLeftJustify, L::tlTop, U::cuPixel, true), AffineMatrixScale(4, 2));
    // 48 and 192 per inch give scales of 0.5 and 2 on the two axes.
    document->DrawAtDpi(canvas, 1, 2, {48, 192});
    EXPECT_EQ(filler.seen, (TAffineMatrix{0.5f, 0, 1, 0, 2, 2}));
    // One resolution for both directions, and rectangles given by their corners.
    document->DrawAtDpi(canvas, 1, 2, 192.0f);
    EXPECT_EQ(filler.seen, (TAffineMatrix{2, 0, 1, 0, 2, 2}));
    // 48 per inch is a 0.5 scale; multiplied by the preserve scale (4, 2) it gives 2 across and 1
    // down.
    document->DrawAlignedAtDpi(canvas, A::taLeftJustify, L::tlTop, 3, 4, 48.0f, true);
    EXPECT_EQ(filler.seen, (TAffineMatrix{2, 0, 3, 0, 1, 4}));
    document->StretchDraw(canvas, false, TSVGRectF{0, 0, 40, 20});
    EXPECT_EQ(filler.seen, (TAffineMatrix{4, 0, 0, 0, 2, 0}));
    // Meet at scale 2 gives a width of 20; right-justified in the rectangle from 10 to 50, it
    // starts at 10 + (40 − 20) = 30.
    document->DrawStretched(canvas, A::taRightJustify, L::tlTop, false, TSVGRectF{10, 0, 50, 20});
    EXPECT_EQ(filler.seen, (TAffineMatrix{2, 0, 30, 0, 2, 0}));
    // The same alignment without a rectangle origin: the offset is 40 − 20 = 20.
    EXPECT_EQ(document->GetStretchMatrix(A::taRightJustify, L::tlTop, false, 40, 20),
              (TAffineMatrix{2, 0, 20, 0, 2, 0}));
    EXPECT_EQ(document->GetStretchMatrix(false, 40, 20), (TAffineMatrix{4, 0, 0, 0, 2, 0}));
    // After every draw call above, the canvas transform must be back at the identity.
    EXPECT_EQ(canvas.getTransform(), AffineMatrixIdentity());
}

TEST(SvgDocument, WrittenBackUnchangedWithTheNeededDeclarations)
{
    ASSERT_TRUE(testsupport::HaveProgram("xmllint"));
    const std::string data = FEROLUX_TEST_DATA;
    for (const char *name : {"cdata-style-pi.svg", "drawing-comments-metadata.svg", "illustration-entities.svg",
                             "drawing-text.svg", "definitions-every-class.svg"}) {
        const std::string path = data + "/svg/" + name;
        auto document = TBGRASVG::CreateWithFile(path);
        QTemporaryDir dir;
        const std::string written = dir.filePath("w.svg").toStdString();
        document->WriteFile(written);
        // The file goes in as the shell's $1 rather than inside the command string, and stderr is
        // discarded, so only the canonical XML is compared.
        const auto canonical = [](const std::string &file) {
            QByteArray output;
            // A declared outside DTD is not fetched; xmllint's complaint about that is no part of the text.
            EXPECT_EQ(testsupport::RunProgram(
                          "sh", {"-c", "xmllint --c14n --nonet \"$1\" 2>/dev/null", "sh", QString::fromStdString(file)},
                          &output),
                      0);
            return output.toStdString();
        };
        EXPECT_EQ(canonical(written), canonical(path)) << name;
        // A copy must write exactly the same text as the document it was copied from.
        EXPECT_EQ(document->MakeCopy()->GetSvgText(), document->GetSvgText()) << name;
    }
    // Prefixed attributes with no declared namespaces: writing must add the default SVG namespace
    // and one declaration for each prefix used.
    auto linked = TBGRASVG::CreateWithText("<svg><g xlink:href='#a' inkscape:label='x'/></svg>");
    const std::string text = linked->GetSvgText();
    EXPECT_NE(text.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << text;
    EXPECT_NE(text.find("xmlns:xlink=\"http://www.w3.org/1999/xlink\""), std::string::npos) << text;
    EXPECT_NE(text.find("xmlns:inkscape="), std::string::npos) << text;
    // A document's own default namespace is kept, and xlink is declared only when something uses
    // it.
    auto plain = TBGRASVG::CreateWithText("<svg xmlns='urn:other'><g/></svg>");
    EXPECT_EQ(plain->GetSvgText().find("xlink"), std::string::npos);
    EXPECT_NE(plain->GetSvgText().find("xmlns=\"urn:other\""), std::string::npos);
}

TEST(SvgDocument, AWriteFailingMidwayLeavesTheOldFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("d.svg").toStdString();
    const std::string original = "<svg width='1'/>";
    testsupport::WriteFileBytes(path, std::vector<uint8_t>(original.begin(), original.end()));
    auto document = TBGRASVG::CreateWithText("<svg width='20' height='20'><g id='long-enough-to-fail'/></svg>");
    {
        // The limit holds only inside this block, and the document's text is longer than 16 bytes,
        // so the write fails partway through.
        testsupport::FileSizeLimit limit(16);
        EXPECT_ANY_THROW(document->WriteFile(path));
    }
    // The failed write must leave the old file byte for byte as it was.
    EXPECT_EQ(testsupport::ReadFileBytes(path), std::vector<uint8_t>(original.begin(), original.end()));
    // No temporary or hidden file may be left beside the target either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"d.svg"});
}

TEST(SvgDocument, LayersAndElementsById)
{
    auto document = TBGRASVG::CreateWithText("<svg><g id='a' inkscape:groupmode='layer'/><g/><g id='b' "
                                             "inkscape:groupmode='layer'><g id='c' inkscape:groupmode='layer'/></g>"
                                             "<g inkscape:groupmode='Layer'/></svg>");
    // Only the groups directly below the root marked exactly "layer" count: a and b, not the
    // nested c or the capitalised "Layer".
    EXPECT_EQ(document->LayerCount(), 2);
    EXPECT_EQ(document->LayerGroup(1), document->FindElementById<TSVGGroup>("b"));
    // An index past the last layer gives null rather than throwing.
    EXPECT_EQ(document->LayerGroup(2), nullptr);
    EXPECT_EQ(document->FindElementById("c"), nullptr); // registered in its group's own link
    EXPECT_EQ(document->FindElementById<TSVGGroup>("a"), document->LayerGroup(0));
}
