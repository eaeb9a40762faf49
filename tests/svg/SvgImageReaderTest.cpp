// The SVG reader of the format registry: sizes, the content check, the quick size query and the
// draft, the class library's 16-bit images, errors and sizes no bitmap can hold, and drawings
// loaded by content compared with rsvg-convert.
#include "SvgImageReader.h"

#include "../formats/MessageOf.h"
#include "BGRASVG.h"
#include "Exceptions.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "ImageHandlerList.h"
#include "ReferenceComparison.h"
#include "RegisterFormats.h"
#include "SvgContentCheck.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

const std::string SvgOpen = "<svg xmlns='http://www.w3.org/2000/svg' ";
const std::string RedBox = "<rect x='-1e6' y='-1e6' width='2e6' height='2e6' fill='red'/></svg>";

// Writes the text and then rewinds to position 0, so every reader starts at the first byte instead
// of at the end left behind by WriteBuffer.
TMemoryStream StreamOf(const std::string &text)
{
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    return stream;
}

// Takes the reader from the caller, so a case can set RenderScale beforehand and check LastWidth
// and LastHeight afterwards.
TBGRABitmap Read(const std::string &text, TFPReaderSVG &reader)
{
    TMemoryStream stream = StreamOf(text);
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    return bitmap;
}

TBGRABitmap Read(const std::string &text)
{
    TFPReaderSVG reader;
    return Read(text, reader);
}

// Fully opaque red. This is what RedBox leaves in every pixel it covers.
constexpr TBGRAPixel Red{255, 0, 0, 255};

// A comment and a line break, `length` bytes in all.
std::string PrologueOf(size_t length)
{
    // "<!--", "-->" and the line break take 8 bytes, so the '=' run fills the rest. For example,
    // length 20 gives 12 '=' characters. The length must be at least 8.
    return "<!--" + std::string(length - 8, '=') + "-->\n";
}

} // namespace

TEST(SvgImageReader, SizesTheBitmapFromTheDrawing)
{
    struct Case {
        std::string attributes;
        float scale;
        int width, height;
    };
    // These cases show that the view box, when present, sets the pixel size. With 'none' the width
    // and height set it instead, and RenderScale multiplies the result. At scale 2, the 10 x 10
    // view box gives 20 x 20, not 400 x 200. One inch counts as 96 pixels. A 0 x 0 drawing gives
    // an empty bitmap.
    const Case cases[] = {
        {"width='200mm' height='100mm' viewBox='0 0 200 100'", 1, 200, 100},
        {"width='10.2' height='5'", 1, 11, 5},
        // The ceiling of the scaled size, not the scaled ceiling (11 x 1.5 would give 17).
        {"width='10.2' height='5'", 1.5f, 16, 8},
        {"width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='none'", 1, 200, 100},
        {"width='200' height='100' viewBox='0 0 10 10'", 2, 20, 20},
        {"width='1in' height='0.5in'", 1, 96, 48},
        {"width='0' height='0'", 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attributes + " x " + std::to_string(c.scale));
        TFPReaderSVG reader;
        reader.RenderScale = c.scale;
        const TBGRABitmap bitmap = Read(SvgOpen + c.attributes + ">" + RedBox, reader);
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(reader.LastWidth, c.width);
        EXPECT_EQ(reader.LastHeight, c.height);
        // Empty bitmaps have no middle pixel to sample.
        if (c.width > 0) {
            // A red middle pixel shows that RedBox was drawn across the area the size calculation
            // produced.
            EXPECT_EQ(bitmap.GetPixelAt(c.width / 2, c.height / 2), Red);
        }
    }
}

TEST(SvgImageReader, KeepsTheProportionsWhenTheDrawingSaysNone)
{
    const TBGRABitmap bitmap = Read(SvgOpen + "width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='none'>"
                                              "<rect width='10' height='10' fill='red'/></svg>");
    // The bitmap takes the 200 x 100 width and height. The 10 x 10 view box is still scaled by 10
    // in both directions into the height, so its ink spans x 50 to 150.
    ASSERT_EQ(bitmap.Width(), 200);
    // The 100 x 100 drawing in the middle, transparent bands left and right.
    for (const int x : {51, 100, 148})
        EXPECT_EQ(bitmap.GetPixelAt(x, 50), Red) << x;
    // The samples stay a couple of pixels away from the band edges at 50 and 150, so antialiasing
    // cannot decide the result.
    for (const int x : {10, 48, 152, 190})
        EXPECT_EQ(bitmap.GetPixelAt(x, 50), BGRAPixelTransparent) << x;
}

TEST(SvgImageReader, DrawsOverWhateverTheTargetHeld)
{
    TFPReaderSVG reader;
    TMemoryStream stream = StreamOf(SvgOpen + "width='4' height='4'><rect width='2' height='4' fill='red'/></svg>");
    // The target starts opaque and already 4 x 4. A transparent pixel at (3,3) after reading
    // proves the old contents are cleared, not left under the drawing.
    TBGRABitmap bitmap(4, 4, TBGRAPixel{0, 0, 255, 255});
    reader.ReadImage(&stream, &bitmap);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), Red);
    EXPECT_EQ(bitmap.GetPixelAt(3, 3), BGRAPixelTransparent);
}

// The class library's own images take every 8-bit channel c as c x 257, edge pixels included.
TEST(SvgImageReader, FillsSixteenBitImagesChannelByChannel)
{
    // The 0.6 opacity and the fractional radius and positions produce partly covered pixels, so
    // the 16-bit comparison also covers blended values.
    const std::string drawing =
        SvgOpen + "width='24' height='16'><circle cx='12' cy='8' r='6.3' fill='rgb(10,128,255)' opacity='0.6'/>"
                  "<rect x='1.5' y='1.5' width='5' height='3' fill='#ff8000'/></svg>";
    // The 8-bit reading of the same text is the reference for every 16-bit pixel.
    const TBGRABitmap expected = Read(drawing);
    TFPReaderSVG reader;
    TMemoryStream stream = StreamOf(drawing);
    TFPMemoryImage image;
    reader.ReadImage(&stream, &image);
    ASSERT_EQ(image.Width(), 24);
    ASSERT_EQ(image.Height(), 16);
    int partlyCovered = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            const TBGRAPixel p = expected.GetPixelAt(x, y);
            // Multiplying by 257 maps 0..255 exactly onto 0..65535. For example, 128 becomes
            // 32896, which is 0x8080.
            const TFPColor wide{static_cast<uint16_t>(p.red * 257), static_cast<uint16_t>(p.green * 257),
                                static_cast<uint16_t>(p.blue * 257), static_cast<uint16_t>(p.alpha * 257)};
            EXPECT_EQ(image.GetColor(x, y), wide) << x << "," << y;
            // The circle's inside has alpha of about 153 at opacity 0.6, so this counts mostly its
            // antialiased edge. The check below needs more than 10 such pixels so the edges really
            // are compared.
            partlyCovered += p.alpha > 0 && p.alpha < 150;
        }
    }
    EXPECT_GT(partlyCovered, 10);
    // Pixel (3,2) lies wholly inside the rectangle spanning 1.5..6.5 by 1.5..4.5, and the circle
    // starts at x 5.7. So the pixel is pure opaque #ff8000, with 0x80 widened to 0x8080.
    EXPECT_EQ(image.GetColor(3, 2), (TFPColor{0xFFFF, 0x8080, 0, 0xFFFF}));
}

// The content check looks past a prologue for the first element, which must be "svg"; the reader
// refuses anything else with its wrong-format error, and content detection finds no format in it.
TEST(SvgImageReader, ChecksThatTheFirstElementIsSvg)
{
    const std::string body = "xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>";
    struct Case {
        std::string text;
        bool accepted;
    };
    // At SvgPrologueLimit - 5, "<svg " ends exactly at the limit and is accepted; one byte more
    // pushes it past and it is refused. The long doctype case hides '>' and ']>' inside comments,
    // entity values and processing instructions, so the scan must skip each construct by its own
    // closing marker. Unclosed comments, an unclosed doctype and truncated text all fail.
    const Case cases[] = {
        {"<?xml version='1.0'?><svg " + body, true},
        {"<svg " + body, true},
        {"<svg\n" + body, true},
        {"<svg\t" + body, true},
        {"\xEF\xBB\xBF<svg " + body, true},
        {" \r\n\t<svg " + body, true},
        {"<!-- drawing --><svg " + body, true},
        {"<?xml version='1.0'?>\n<!-- > -->\n<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'svg11.dtd' [\n"
         "<!ENTITY arrow '->'>\n<!-- ]> -->\n<?keep ]>?>\n]>\n<?editor data?>\n<svg " +
             body,
         true},
        {PrologueOf(SvgPrologueLimit - 5) + "<svg " + body, true},
        {PrologueOf(SvgPrologueLimit - 4) + "<svg " + body, false},
        {"<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'><svg " + body + "</html>", false},
        {"<SVG " + body, false},
        {"<svgz " + body, false},
        {"drawing <svg " + body, false},
        {"<!-- open comment <svg " + body, false},
        {"<!DOCTYPE svg [<!ENTITY a '>'> <svg " + body, false},
        {"<?xml", false},
        {"<svg", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        TFPReaderSVG reader;
        TMemoryStream stream = StreamOf(c.text);
        stream.SetPosition(0);
        // CheckStream, and then GuessImageFormat, must leave the stream at 0. The read that
        // follows depends on starting at the first byte again.
        EXPECT_EQ(reader.CheckStream(&stream), c.accepted);
        EXPECT_EQ(stream.Position(), 0);
        if (c.text.size() >= 8) {
            EXPECT_EQ(GuessImageFormat(&stream, ""), c.accepted ? ifSvg : ifUnknown);
            EXPECT_EQ(stream.Position(), 0);
        }
        TBGRABitmap bitmap;
        // ReadImage runs the same check. Refused texts raise the wrong-format error before any
        // parsing, and accepted ones read without an exception.
        EXPECT_EQ(MessageOf([&] { reader.ReadImage(&stream, &bitmap); }),
                  c.accepted ? "(no exception)" : "Wrong image format");
    }
}

TEST(SvgImageReader, PassesTheDocumentsErrorsOn)
{
    struct Case {
        std::string text;
        std::string message;
        // Reading runs the content check first, which wants an "svg" element.
        std::string readMessage;
    };
    // The first text has no element at all, so the content check refuses it before the parser can
    // report the missing root. The second passes the check and fails in the parser, so both paths
    // give the parser's message.
    const Case cases[] = {
        {"<?xml version='1.0'?>\n<!-- nothing else -->\n", "Root node not found", "Wrong image format"},
        {"<svg width='2'><rect></svg>", "Start-end tags mismatch at byte 23", "Start-end tags mismatch at byte 23"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TFPReaderSVG reader;
        TMemoryStream stream = StreamOf(c.text);
        // The target starts 3 x 3. A failed read must leave its size and LastWidth unchanged.
        TBGRABitmap bitmap(3, 3, Red);
        EXPECT_EQ(MessageOf([&] { reader.ReadImage(&stream, &bitmap); }), c.readMessage);
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(reader.LastWidth, 0);
        // The stream is rewound before each call, whatever the previous call consumed.
        stream.SetPosition(0);
        // PeekImageInfo and DecodeDraftBitmap report the parser's own message, not the
        // wrong-format one. This shows they do not run the content check.
        EXPECT_EQ(MessageOf([&] { reader.PeekImageInfo(stream); }), c.message);
        stream.SetPosition(0);
        int width = 0, height = 0;
        EXPECT_EQ(MessageOf([&] { reader.DecodeDraftBitmap(stream, 8, 8, width, height); }), c.message);
    }
}

TEST(SvgImageReader, PeeksAtTheViewBoxSize)
{
    struct Case {
        std::string attributes;
        TQuickImageInfo info;
    };
    // The peek reports the view box size, 10 x 10, rounding fractions up: 10.2 gives 11. It also
    // reports 20000 x 20000, which ReadImage refuses. Sizes that are too large to represent, at
    // either place, give an empty info.
    const Case cases[] = {
        {"width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='none'", {10, 10, 24, 8}},
        {"width='10.2' height='5'", {11, 5, 24, 8}},
        {"width='20000' height='20000'", {20000, 20000, 24, 8}},
        {"width='1e30' height='10'", {}},
        {"width='1' height='1' viewBox='0 0 1e30 1e30'", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attributes);
        TFPReaderSVG reader;
        // A scale of 3 does not change the peeked size. 10.2 still gives 11, not 31.
        reader.RenderScale = 3;
        TMemoryStream stream = StreamOf(SvgOpen + c.attributes + "/>");
        EXPECT_EQ(reader.PeekImageInfo(stream), c.info);
    }
}

TEST(SvgImageReader, DraftsKeepTheProportionsInsideTheAskedSize)
{
    struct Case {
        std::string attributes;
        int maxWidth, maxHeight;
        int draftWidth, draftHeight; // -1: no draft
        int naturalWidth, naturalHeight;
    };
    // The draft fits the rounded natural size into the box and keeps its proportions. 200 x 100
    // into 50 x 50 gives 50 x 25. 11 x 5 into 100 x 100 gives 100 x 5 / 11 = 45.45, rounded up to
    // 46. Small drawings are enlarged, so 3 x 3 becomes 7 x 7. A zero-width box gives an empty but
    // present draft. An empty or oversized drawing gives no draft.
    const Case cases[] = {
        {"width='200' height='100'", 50, 50, 50, 25, 200, 100},
        {"width='10.2' height='5'", 100, 100, 100, 46, 11, 5},
        {"width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='none'", 40, 10, 20, 10, 200, 100},
        {"width='3' height='3'", 7, 7, 7, 7, 3, 3},
        {"width='20000' height='20000'", 64, 30, 30, 30, 20000, 20000},
        {"width='30' height='10'", 0, 10, 0, 0, 30, 10},
        {"width='0' height='10'", 50, 50, -1, -1, 0, 10},
        {"width='0' height='0'", 50, 50, -1, -1, 0, 0},
        {"width='1e30' height='10'", 50, 50, -1, -1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attributes + " into " + std::to_string(c.maxWidth) + "x" + std::to_string(c.maxHeight));
        TFPReaderSVG reader;
        TMemoryStream stream = StreamOf(SvgOpen + c.attributes + ">" + RedBox);
        // Starting at -1 proves the call writes the natural size even when it returns no draft.
        int naturalWidth = -1, naturalHeight = -1;
        const std::unique_ptr<TBGRABitmap> draft =
            reader.DecodeDraftBitmap(stream, c.maxWidth, c.maxHeight, naturalWidth, naturalHeight);
        EXPECT_EQ(naturalWidth, c.naturalWidth);
        EXPECT_EQ(naturalHeight, c.naturalHeight);
        if (c.draftWidth < 0) {
            EXPECT_EQ(draft, nullptr);
            continue;
        }
        ASSERT_NE(draft, nullptr);
        EXPECT_EQ(draft->Width(), c.draftWidth);
        EXPECT_EQ(draft->Height(), c.draftHeight);
        // Empty drafts have no corner pixels.
        if (!draft->Empty()) {
            // Stretched to the whole draft: ink in every corner.
            EXPECT_EQ(draft->GetPixelAt(0, 0), Red);
            EXPECT_EQ(draft->GetPixelAt(draft->Width() - 1, draft->Height() - 1), Red);
        }
    }
}

// Sizes past the bitmap limits are refused before a pixel exists; view boxes that are no numbers
// or negative count as absent, so the width and height decide.
TEST(SvgImageReader, RefusesSizesNoBitmapCanHold)
{
    struct Case {
        std::string attributes;
        std::string message; // empty: loads at the size below
        int width = 0, height = 0;
    };
    // The first three cases overflow and are refused with the pixel size in the message. Infinity
    // as a width gives an empty side, 0. Invalid or negative view boxes with finite sides fall
    // back to the width and height, 30 x 20. The last case gives 0 x 10.
    const Case cases[] = {
        {"width='10' height='10' viewBox='0 0 1e30 1e30'", "Image too large: 16777217 x 16777217"},
        {"width='20000' height='20000'", "Image too large: 20000 x 20000"},
        {"width='1e30' height='5'", "Image too large: 16777217 x 5"},
        // Not numbers: an empty side, as the document's sizes give it.
        {"width='Inf' height='5'", "", 0, 5},
        {"width='30' height='20' viewBox='0 0 Inf Inf'", "", 30, 20},
        {"width='30' height='20' viewBox='0 0 NaN NaN'", "", 30, 20},
        {"width='30' height='20' viewBox='0 0 -5 10'", "", 30, 20},
        {"width='30' height='20' viewBox='0 0 Inf 10'", "", 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attributes);
        TFPReaderSVG reader;
        TMemoryStream stream = StreamOf(SvgOpen + c.attributes + "/>");
        TBGRABitmap bitmap;
        if (c.message.empty()) {
            reader.ReadImage(&stream, &bitmap);
            EXPECT_EQ(bitmap.Width(), c.width);
            EXPECT_EQ(bitmap.Height(), c.height);
            continue;
        }
        try {
            reader.ReadImage(&stream, &bitmap);
            // This is reached only if the read does not throw.
            ADD_FAILURE() << "read";
        } catch (const EImageTooLarge &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The refusal comes before the target is resized, so the target keeps its empty size.
        EXPECT_EQ(bitmap.Width(), 0);
    }
}

TEST(SvgImageReader, RegistersAsTheFormatsReaderAndAsAnImageHandler)
{
    RegisterSvgFormat();
    EXPECT_NE(dynamic_cast<TFPReaderSVG *>(CreateImageFormatReader(ifSvg).get()), nullptr);
    // Registering a second time must not add a second handler entry, as the count below checks.
    RegisterSvgImageHandler();
    RegisterSvgImageHandler();
    int entries = 0;
    for (const TImageHandlerEntry &entry : ImageHandlerList::Instance().Entries())
        entries += entry.TypeName == "Scalable Vector Graphic";
    EXPECT_EQ(entries, 1);
    // ".SVG", with a dot and in capitals, still finds the entry stored as "svg". The lookup
    // ignores case and the leading dot.
    const TImageHandlerEntry *entry = ImageHandlerList::Instance().FindByExtension(".SVG");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->TypeName, "Scalable Vector Graphic");
    EXPECT_EQ(entry->Extensions, "svg");
    EXPECT_NE(dynamic_cast<TFPReaderSVG *>(entry->CreateReader().get()), nullptr);
}

// Drawings whose view box has the proportions of their size, saved under a name that tells
// nothing, load by their content as rsvg-convert draws them at our size.
TEST(SvgImageReader, LoadsDrawingsByContentAsRsvgDrawsThem)
{
    RegisterImageFormats();
    RegisterSvgFormat();
    QTemporaryDir dir;
    for (const char *name : {"shapes", "viewbox-offset", "gradients-linear", "transforms"}) {
        SCOPED_TRACE(name);
        // The name "x.dat" gives the loader no extension to go by, so only content detection can
        // find the SVG format.
        const std::string path = dir.filePath("x.dat").toStdString();
        WriteFileBytes(path, ReadFileBytes(DataPath("svg/reference/" + std::string(name) + ".svg")));
        TBGRABitmap ours;
        TUniversalDrawer::LoadFromFile(ours, path);
        ASSERT_GT(ours.Width(), 0);
        const QString png = dir.filePath("reference.png");
        // rsvg-convert draws at our bitmap's size, so the two pictures can be compared pixel by
        // pixel.
        ASSERT_EQ(RunProgram("rsvg-convert", {"-w", QString::number(ours.Width()), "-h", QString::number(ours.Height()),
                                              "-o", png, QString::fromStdString(path)}),
                  0);
        const ReferenceComparison comparison = CompareWithReference(ours, LoadReferencePicture(png.toStdString()));
        EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo)) << comparison.Summary();
    }
}

// Drawings found by content behind the prologues drawing programs write load as rsvg-convert draws
// them; a file whose first element is not "svg", or comes too late, is no picture format at all.
TEST(SvgImageReader, FindsDrawingsBehindTheirPrologue)
{
    RegisterImageFormats();
    RegisterSvgFormat();
    const std::vector<uint8_t> bytes = ReadFileBytes(DataPath("svg/reference/shapes.svg"));
    const std::string drawing(bytes.begin(), bytes.end());
    // The file must begin with "<svg ", so that dropping four bytes leaves the rest starting with
    // the blank after the name.
    ASSERT_EQ(drawing.rfind("<svg ", 0), 0u);
    const std::string rest = drawing.substr(4);
    struct Case {
        const char *name;
        std::string text;
        bool accepted;
    };
    // The line-break and tab cases also drop that leading blank from the rest, so only the new
    // separator follows the name. The two limit cases mirror the ones the content check is tested
    // with.
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF<svg" + rest, true},
        {"blanks and line breaks", "\n \r\n\t<svg" + rest, true},
        {"comment", "<!-- drawn by hand -->\n<svg" + rest, true},
        {"doctype",
         "<?xml version='1.0' encoding='UTF-8' standalone='no'?>\n<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN'"
         " 'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>\n<svg" +
             rest,
         true},
        {"line break after the name", "<svg\n" + rest.substr(1), true},
        {"tab after the name", "<svg\t" + rest.substr(1), true},
        {"prologue at the limit", PrologueOf(SvgPrologueLimit - 5) + "<svg" + rest, true},
        {"prologue past the limit", PrologueOf(SvgPrologueLimit - 4) + "<svg" + rest, false},
        {"xml of another kind", "<?xml version='1.0'?>\n<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>\n",
         false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.filePath("x.dat").toStdString();
        WriteFileBytes(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        TBGRABitmap ours;
        const std::string message = MessageOf([&] { TUniversalDrawer::LoadFromFile(ours, path); });
        if (!c.accepted) {
            // A refused file fails in the loader with its unknown-format message, because
            // detection found no format. The reader's wrong-format error is never reached.
            EXPECT_EQ(message, "The image format is unknown.");
            continue;
        }
        ASSERT_EQ(message, "(no exception)");
        const QString png = dir.filePath("reference.png");
        ASSERT_EQ(RunProgram("rsvg-convert", {"-w", QString::number(ours.Width()), "-h", QString::number(ours.Height()),
                                              "-o", png, QString::fromStdString(path)}),
                  0);
        const ReferenceComparison comparison = CompareWithReference(ours, LoadReferencePicture(png.toStdString()));
        EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo)) << comparison.Summary();
    }
}
