// SVG layers of OpenRaster documents, read and written, against rsvg-convert's rendering of the
// members at 90 dpi placed at the layers' x, y.
#include "BGRAOpenRaster.h"

#include "BGRALayerSVGOriginal.h"
#include "BGRASVG.h"
#include "OraBuilders.h"
#include "ReferenceComparison.h"
#include "RegisterFormats.h"
#include "RegisterLayeredFormats.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace oratest;

// The start of every message the reader throws. Tests compare `Prefix` plus a part's own message,
// or use `rfind(Prefix + ..., 0) == 0` to check only how an error begins.
const std::string Prefix = "Error while loading OpenRaster file. ";

// Builds a minimal stack.xml: one image of the given width and height whose single stack holds
// `layers` verbatim. Nothing is escaped, so names and attributes must not contain quotes.
std::string Stack(const std::string &layers, int width, int height)
{
    return "<?xml version=\"1.0\"?><image w=\"" + std::to_string(width) + "\" h=\"" + std::to_string(height) +
           "\"><stack>" + layers + "</stack></image>";
}

// Writes one layer element with integer placement. For example, `LayerAt("big.svg", 3, 4)` gives
// `<layer src="big.svg" x="3" y="4"/>`.
std::string LayerAt(const std::string &src, int x, int y)
{
    return "<layer src=\"" + src + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>";
}

// Reads the bytes through the public reader and returns the exception text, or an empty string
// when the read succeeds. `RegisterAll` runs first, as it does before every read in these tests.
std::string ReadError(const Bytes &file)
{
    RegisterAll();
    TMemoryStream stream(file);
    TBGRABitmap picture;
    try {
        TFPReaderOpenRaster().ReadImage(&stream, &picture);
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// Casts the layer's original to the SVG kind. A layer without an original, or with another kind,
// raises a `runtime_error` naming the index, so the test fails with a message instead of
// dereferencing null.
const TBGRALayerSVGOriginal &SvgOriginal(const TBGRAOpenRasterDocument &document, int index)
{
    const auto *original = dynamic_cast<const TBGRALayerSVGOriginal *>(document.LayerOriginal(index));
    if (!original)
        throw std::runtime_error("layer " + std::to_string(index) + " is not an SVG layer");
    return *original;
}

// Copies member bytes byte for byte into a string so tests can search it with `find`.
std::string Text(const Bytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Returns true when every pixel has alpha 0. A picture with no pixels also counts as transparent,
// because `all_of` over an empty range is true.
bool IsTransparent(const TBGRABitmap &picture)
{
    return std::all_of(picture.Data(), picture.Data() + picture.PixelCount(),
                       [](TBGRAPixel p) { return p.alpha == 0; });
}

// rsvg-convert's rendering of an SVG file at 90 dpi, placed at (x, y) on a transparent document.
TBGRABitmap ReferenceLayer(const std::string &svgText, int x, int y, int width, int height)
{
    // The temporary folder and both files are removed when `folder` leaves scope, which happens
    // after the PNG has been loaded into memory.
    QTemporaryDir folder;
    const QString svgPath = QDir(folder.path()).filePath("member.svg");
    const QString pngPath = QDir(folder.path()).filePath("member.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), TextBytes(svgText));
    QByteArray output;
    // This is `EXPECT`, not `ASSERT`, so a failed run is reported with the program's output and
    // the SVG text. Both axes use 90 dpi, the pixels per inch that `DocumentWithSvgLayer` gives
    // its drawings.
    EXPECT_EQ(
        testsupport::RunProgram("rsvg-convert", {"--dpi-x", "90", "--dpi-y", "90", "-o", pngPath, svgPath}, &output), 0)
        << output.toStdString() << svgText;
    const TBGRABitmap member = testsupport::LoadReferencePicture(pngPath.toStdString());
    // The member is copied, not blended, onto a transparent canvas the size of the document. This
    // matches a layer whose bitmap covers the whole document with the drawing at x, y inside it.
    TBGRABitmap placed(width, height, BGRAPixelTransparent);
    // Pixels that land outside the canvas are dropped. For example, with x = -6 the columns 0 to 5
    // of the member are skipped, so negative offsets clip at the top and left.
    for (int row = 0; row < member.Height(); ++row)
        for (int column = 0; column < member.Width(); ++column)
            if (column + x >= 0 && column + x < width && row + y >= 0 && row + y < height)
                placed.SetPixelAt(column + x, row + y, member.GetPixelAt(column, row));
    return placed;
}

} // namespace

TEST(OpenRasterHostile, SvgMembersNamedByManyLayersAreParsedAndDrawnOnce)
{
    // A 2 x 2 drawing whose top-left pixel is red.
    const std::string small = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2">)x"
                              R"x(<rect width="1" height="1" fill="red"/></svg>)x";
    std::string many;
    // 100,000 layers without x or y, all naming the same member.
    for (int i = 0; i < 100000; ++i)
        many += R"x(<layer src="s.svg"/>)x";
    auto document = Load(OraArchive(Stack(many, 2, 2), {{"s.svg", TextBytes(small)}}));
    ASSERT_EQ(document->LayerCount(), 100000);
    // The two addresses being equal shows that the member was parsed once and its `TBGRASVG` is
    // shared by the first and the last layer.
    EXPECT_EQ(&SvgOriginal(*document, 0).Svg(), &SvgOriginal(*document, 99999).Svg());
    EXPECT_EQ(document->LayerBitmap(99999).GetPixelAt(0, 0), BGRA(255, 0, 0));

    // A member of megabytes named by a thousand layers: drawn once where they lie alike, and
    // refused once the layers at other places would draw it again too often.
    std::string large = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)x";
    // 3 << 19 is 1,572,864 bytes. Every appended rect is the same shape, so however long the text
    // grows, the drawing stays one 30 x 20 rectangle at (1, 2).
    while (large.size() < (3u << 19))
        large += R"x(<rect x="1" y="2" width="30" height="20" fill="#123456"/>)x";
    large += "</svg>";
    std::string alike, apart;
    for (int i = 0; i < 1000; ++i) {
        alike += LayerAt("big.svg", 3, 4);
        // `i % 40` spreads the layers over 40 different x offsets, so a rendering at one place
        // cannot serve the layers at the other places.
        apart += LayerAt("big.svg", i % 40, 0);
    }
    auto heavy = Load(OraArchive(Stack(alike, 64, 64), {{"big.svg", TextBytes(large)}}));
    ASSERT_EQ(heavy->LayerCount(), 1000);
    EXPECT_EQ(&SvgOriginal(*heavy, 0).Svg(), &SvgOriginal(*heavy, 999).Svg());
    // Pixel (4, 6) is the rectangle's corner (1, 2) moved by the layer offset (3, 4), so it shows
    // the fill colour.
    EXPECT_EQ(heavy->LayerBitmap(999).GetPixelAt(4, 6), BGRA(0x12, 0x34, 0x56));
    const std::string error = ReadError(OraArchive(Stack(apart, 64, 64), {{"big.svg", TextBytes(large)}}));
    // `rfind(..., 0) == 0` checks only that the message begins with the prefix and the budget
    // text. Whatever the reader appends after that is left open.
    EXPECT_EQ(error.rfind(Prefix + "Layered document too large", 0), 0u) << error;
}

namespace {

// The SVG namespace attribute, spliced in after `"<svg "` in every member built here.
constexpr const char *SvgNs = R"x(xmlns="http://www.w3.org/2000/svg")x";

// One member drawn at x, y in the 50 x 40 document. `name` labels the `SCOPED_TRACE` so a failure
// shows which drawing it came from.
struct SvgLayerCase {
    const char *name;
    std::string member;
    int x, y;
    // Opaque shapes on whole pixels match within 1; anti-aliased edges by the reference comparison.
    bool wholePixels;
};

// A drawing our writer wraps: a rotated group whose original viewBox does not start at 0, declaring
// its prefix as rsvg-convert requires; the content stays inside the wrapped file's viewBox.
std::string WrappedMember()
{
    // The group transform translate(12 -16) rotate(25) and the original viewBox 10 20 30 20 are
    // exactly the values the unwrapping test expects to get back.
    return std::string("<svg ") + SvgNs +
           R"x( xmlns:bgra="https://example.org/bgra" width="40" height="30" viewBox="0 0 40 30">)x"
           R"x(<g transform="translate(12 -16) rotate(25)" bgra:originalViewBox="10 20 30 20">)x"
           R"x(<rect x="10" y="20" width="20" height="10" fill="#208040"/>)x"
           R"x(<circle cx="24" cy="24" r="5" fill="#a02060" stroke="#102080" stroke-width="1.5"/></g></svg>)x";
}

std::vector<SvgLayerCase> SvgLayerCases()
{
    // The start tag is left open; each case appends its own size, viewBox and children.
    const std::string svg = std::string("<svg ") + SvgNs;
    // Offsets include (-6, -9), so clipping at the edge is compared too. In the inches case, 0.5in
    // x 0.25in at 90 dpi is 45 x 22.5 pixels, which scales the 30 x 15 viewBox by 1.5.
    return {
        {"opaque rectangles",
         svg + R"x( width="24" height="16"><rect x="2" y="3" width="10" height="8" fill="#c83214"/>)x"
               R"x(<rect x="8" y="6" width="14" height="9" fill="rgb(20,90,250)"/></svg>)x",
         5, 7, true},
        {"past the top-left edge",
         svg + R"x( width="20" height="20"><rect width="20" height="20" fill="#40c0f0"/></svg>)x", -6, -9, true},
        {"viewBox scaled into inches",
         svg +
             R"x( width="0.5in" height="0.25in" viewBox="10 10 30 15"><rect x="12" y="12" width="10" height="5" fill="#f0a000"/>)x"
             R"x(<ellipse cx="30" cy="18" rx="8" ry="5" fill="#000080"/></svg>)x",
         3, 4, false},
        {"wrapped, rotated, original viewBox at 10 20", WrappedMember(), 3, 2, false},
        // The group is not alone: nothing is unwrapped and the attribute means nothing.
        {"group with a sibling stays",
         svg + R"x( xmlns:bgra="https://example.org/bgra" width="30" height="30">)x"
               R"x(<g transform="translate(4 4)" bgra:originalViewBox="50 50 10 10">)x"
               R"x(<rect width="12" height="12" fill="#806040"/></g>)x"
               R"x(<rect x="20" y="20" width="6" height="6" fill="#204080"/></svg>)x",
         1, 1, true},
    };
}

} // namespace

TEST(OpenRasterSvgLayer, DrawsAsRsvgConvertDrawsTheMemberAtItsPlace)
{
    // The test is skipped, not failed, when the reference renderer is missing.
    if (!testsupport::HaveProgram("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    constexpr int width = 50, height = 40;
    for (const SvgLayerCase &c : SvgLayerCases()) {
        SCOPED_TRACE(c.name);
        // The member sits in a subfolder, and the layer's name is only its file name, "l.svg".
        auto document = Load(
            OraArchive(Stack(LayerAt("data/l.svg", c.x, c.y), width, height), {{"data/l.svg", TextBytes(c.member)}}));
        ASSERT_EQ(document->LayerCount(), 1);
        EXPECT_EQ(document->LayerName(0), "l.svg");
        // The offset stays (0, 0) because the drawing is rendered into a document-sized bitmap at
        // x, y. That is why the reference is placed on a full 50 x 40 canvas.
        EXPECT_EQ(document->LayerOffset(0), (TPoint{0, 0}));
        const TBGRABitmap &ours = document->LayerBitmap(0);
        const TBGRABitmap reference = ReferenceLayer(c.member, c.x, c.y, width, height);
        ASSERT_EQ(ours.Width(), width);
        ASSERT_EQ(ours.Height(), height);
        // Whole-pixel cases must match within one channel step. The others go through the
        // reference comparison, because edge smoothing differs between the two renderers.
        if (c.wholePixels) {
            EXPECT_LE(LargestChannelDifference(ours, reference), 1);
        } else {
            const testsupport::ReferenceComparison comparison = testsupport::CompareWithReference(ours, reference);
            EXPECT_TRUE(comparison.Passes(testsupport::FlatToleranceAgainstCairo)) << comparison.Summary();
        }
    }
}

TEST(OpenRasterSvgLayer, UnwrappingRestoresTheOriginalViewBoxAndContent)
{
    auto document = Load(OraArchive(Stack(LayerAt("w.svg", 0, 0), 50, 40), {{"w.svg", TextBytes(WrappedMember())}}));
    TBGRASVG &svg = SvgOriginal(*document, 0).Svg();
    // After unwrapping, the viewBox is the one stored in the marker attribute, and the size in
    // pixels equals that viewBox (30 x 20), not the wrapper's 40 x 30.
    EXPECT_EQ(svg.GetViewBoxRect(), (TSVGViewBox{10, 20, 30, 20}));
    EXPECT_FLOAT_EQ(svg.GetWidthInPixels(), 30);
    EXPECT_FLOAT_EQ(svg.GetHeightInPixels(), 20);
    // The wrapping group is gone, and its two children are now the top-level content.
    ASSERT_EQ(svg.Content().CountItems(), 2);
    EXPECT_EQ(svg.Content().ElementAt(0)->GetXmlNode().name(), std::string("rect"));
    EXPECT_EQ(svg.Content().ElementAt(1)->GetXmlNode().name(), std::string("circle"));
    EXPECT_EQ(svg.GetSvgText().find("originalViewBox"), std::string::npos);
    // viewBox mapping x group transform x the original viewBox's origin.
    const TAffineMatrix expected = AffineMatrixTranslation(12, -16) * AffineMatrixRotation(25 * 3.14159265f / 180) *
                                   AffineMatrixTranslation(10, 20);
    const TAffineMatrix matrix = document->LayerOriginalMatrix(0);
    // Each matrix entry is compared within 1e-4, since both sides are computed in float.
    for (float value : {matrix.m11 - expected.m11, matrix.m12 - expected.m12, matrix.m13 - expected.m13,
                        matrix.m21 - expected.m21, matrix.m22 - expected.m22, matrix.m23 - expected.m23})
        EXPECT_NEAR(value, 0, 1e-4);
}

// Builds well-formed text of `depth` nested empty groups. With 5000 levels the member is refused
// only for its depth.
std::string DeeplyNested(int depth)
{
    std::string text = std::string("<svg ") + SvgNs + ">";
    for (int i = 0; i < depth; ++i)
        text += "<g>";
    for (int i = 0; i < depth; ++i)
        text += "</g>";
    return text + "</svg>";
}

TEST(OpenRasterSvgLayer, DamagedMembersFailTheRead)
{
    const struct {
        const char *name;
        std::string member;
    } cases[] = {
        {"unclosed element", std::string("<svg ") + SvgNs + "><rect width=\"3\""},
        {"no element", "<!-- nothing -->"},
        {"empty", ""},
        {"nested too deeply", DeeplyNested(5000)},
    };
    // All four damaged texts, whatever their parse failure, give the same single message under the
    // prefix.
    for (const auto &c : cases)
        EXPECT_EQ(ReadError(OraArchive(Stack(LayerAt("bad.svg", 0, 0), 4, 4), {{"bad.svg", TextBytes(c.member)}})),
                  Prefix + "SVG layer format error")
            << c.name;
}

TEST(OpenRasterSvgLayer, PicturesNamedByFileOrNetworkAddressDrawNothing)
{
    QTemporaryDir folder;
    const std::string picture = QDir(folder.path()).filePath("picture.png").toStdString();
    testsupport::WriteFileBytes(picture, PngOf(TBGRABitmap(8, 8, BGRA(200, 10, 10))));
    const QString saved = QDir::currentPath();
    // The working directory is changed so that the relative href "picture.png" would resolve to
    // that file. It is restored right after the load.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const std::string member =
        std::string("<svg ") + SvgNs +
        R"x( xmlns:xlink="http://www.w3.org/1999/xlink" width="8" height="8">)x"
        R"x(<image href="picture.png" width="8" height="8"/>)x"
        R"x(<image xlink:href=")x" +
        picture + R"x(" width="8" height="8"/><image href="file://)x" + picture +
        R"x(" width="8" height="8"/><image href="http://127.0.0.1:9/p.png" width="8" height="8"/></svg>)x";
    auto document = Load(OraArchive(Stack(LayerAt("i.svg", 0, 0), 8, 8), {{"i.svg", TextBytes(member)}}));
    QDir::setCurrent(saved);
    // None of the four images draws, so the layer stays fully transparent.
    EXPECT_TRUE(IsTransparent(document->LayerBitmap(0)));
}

TEST(OpenRasterSvgLayer, ManySvgLayersStopAtTheDocumentBudget)
{
    // While this `PictureLimit` of 1 << 20 is held, twenty 512 x 512 layers, each drawn at its own
    // x, go past the budget even though the member is only 4 x 4.
    const testsupport::PictureLimit limit(1 << 20);
    std::string layers;
    for (int i = 0; i < 20; ++i)
        layers += LayerAt("s.svg", i, 0);
    // A self-closing, empty 4 x 4 drawing. The cost comes from the document-sized layers, not from
    // the member.
    const std::string member = std::string("<svg ") + SvgNs + R"x( width="4" height="4"/>)x";
    const std::string error = ReadError(OraArchive(Stack(layers, 512, 512), {{"s.svg", TextBytes(member)}}));
    EXPECT_EQ(error.rfind(Prefix + "Layered document too large", 0), 0u) << error;
}

namespace {

// Finds the layer by its src in the stack text, then the first `" attr=\""` after it, and parses
// the integer behind the quote. `attribute.size() + 3` skips the space, the name, `=` and `"`; for
// example, in ` x="3"` it lands on `3`. `stoi` stops at the closing quote. A missing layer makes
// the second `find` start at npos, so both failures throw.
int LayerAttribute(const std::string &stack, const std::string &src, const std::string &attribute)
{
    const size_t layer = stack.find("src=\"" + src + "\"");
    const size_t value = stack.find(" " + attribute + "=\"", layer);
    if (layer == std::string::npos || value == std::string::npos)
        throw std::runtime_error("no " + attribute + " for " + src + " in " + stack);
    return std::stoi(stack.substr(value + attribute.size() + 3));
}

// Builds a 50 x 40 document in memory rather than from a file. The member is parsed at 90 pixels
// per inch and added as an owned original sized to the document. The matrix is set before
// `RenderLayerFromOriginal`, so the layer bitmap already shows the placed drawing before any save.
std::unique_ptr<TBGRAOpenRasterDocument> DocumentWithSvgLayer(const std::string &member, const TAffineMatrix &matrix)
{
    RegisterAll();
    auto document = std::make_unique<TBGRAOpenRasterDocument>(50, 40);
    auto svg = std::make_unique<TBGRASVG>();
    svg->SetPixelsPerInch(90);
    svg->ParseText(member);
    const int index =
        document->AddLayerFromOwnedOriginal(std::make_unique<TBGRALayerSVGOriginal>(std::move(svg), 50, 40));
    document->SetLayerOriginalMatrix(index, matrix);
    document->RenderLayerFromOriginal(index);
    return document;
}

} // namespace

TEST(OpenRasterSvgWriter, LayerPlacedByWholePixelsIsWrittenWithPlainNumbersAtItsOffset)
{
    // The member mixes units: width and height in inches, the rect at 0.1in and 2mm, and the
    // circle's radius in inches. The writer must express all of them as plain numbers.
    const std::string member = std::string("<svg ") + SvgNs +
                               R"x( width="0.5in" height="0.25in" viewBox="0 0 30 15">)x"
                               R"x(<rect x="0.1in" y="2mm" width="10" height="5" fill="#f0a000"/>)x"
                               R"x(<circle cx="20" cy="8" r="0.05in" fill="#0050a0"/></svg>)x";
    // The first child is the top layer, so the PNG becomes layer 0 and the SVG layer 1. The saved
    // members are named after these indexes.
    auto document =
        Load(OraArchive(Stack(R"x(<layer src="a.svg" x="3" y="4"/><layer src="b.png"/>)x", 50, 40),
                        {{"a.svg", TextBytes(member)}, {"b.png", PngOf(TBGRABitmap(5, 5, BGRA(1, 2, 3)))}}));
    const TBGRABitmap before = document->LayerBitmap(1);
    const Members members = ReadZipMembers(Saved(*document));
    const std::string stack = Text(Member(members, "stack.xml"));
    // A layer placed by whole pixels is written unwrapped, with its offset (3, 4) as the layer's x
    // and y.
    EXPECT_EQ(LayerAttribute(stack, "data/layer1.svg", "x"), 3);
    EXPECT_EQ(LayerAttribute(stack, "data/layer1.svg", "y"), 4);
    EXPECT_NE(stack.find(R"x(src="data/layer0.png")x"), std::string::npos) << stack;

    const std::string written = Text(Member(members, "data/layer1.svg"));
    // Neither unit suffix nor the wrapper marker may remain in the written member.
    for (const char *unit : {"in\"", "mm\"", "originalViewBox"})
        EXPECT_EQ(written.find(unit), std::string::npos) << unit << " in " << written;
    auto reread = TBGRASVG::CreateWithText(written);
    reread->SetPixelsPerInch(90);
    // 0.5in and 0.25in at 90 pixels per inch are 45 and 22.5 pixels, so the written size keeps the
    // original's size in pixels.
    EXPECT_FLOAT_EQ(reread->GetWidthInPixels(), 45);
    EXPECT_FLOAT_EQ(reread->GetHeightInPixels(), 22.5);

    // The saved members are repacked and read again. The layer keeps its name a.svg, not the
    // member's name layer1.svg, and draws within one step of the original.
    auto reloaded = Load(ZipArchive(members));
    ASSERT_EQ(reloaded->LayerCount(), 2);
    EXPECT_EQ(reloaded->LayerName(1), "a.svg");
    EXPECT_LE(LargestChannelDifference(reloaded->LayerBitmap(1), before), 1);
}

// Layers not placed by whole pixels are written wrapped; reading the member back, and rsvg-convert
// drawing it at the written x, y, both give the layer as it was. The open drawing is left alone, so a
// second save writes the same.
TEST(OpenRasterSvgWriter, OtherLayersAreWrappedAndComeBackAsTheyWere)
{
    // A viewBox of 40 x 24 starting at 5, 5, shown at 20 x 12, so it is drawn at half scale from a
    // shifted origin.
    const std::string plain =
        std::string("<svg ") + SvgNs +
        R"x( width="20" height="12" viewBox="5 5 40 24"><rect x="6" y="6" width="30" height="16" fill="#c04010"/>)x"
        R"x(<circle cx="38" cy="20" r="6" fill="#1060c0"/></svg>)x";
    // One document is read from the wrapped member at 3, 2. The other two are built with
    // placements that are not whole pixels: a half-pixel translation, and a scale combined with a
    // rotation.
    const struct {
        const char *name;
        std::unique_ptr<TBGRAOpenRasterDocument> document;
    } cases[] = {
        {"read wrapped, rotated, original viewBox at 10 20",
         Load(OraArchive(Stack(LayerAt("w.svg", 3, 2), 50, 40), {{"w.svg", TextBytes(WrappedMember())}}))},
        {"half-pixel translation", DocumentWithSvgLayer(plain, AffineMatrixTranslation(2.5f, 3.25f))},
        {"scaled and rotated",
         DocumentWithSvgLayer(plain, AffineMatrixTranslation(8, 4) * AffineMatrixScale(1.5f, 1.5f) *
                                         AffineMatrixRotation(-0.2f))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TBGRAOpenRasterDocument &document = *c.document;
        const TBGRABitmap before = document.LayerBitmap(0);
        const Bytes saved = Saved(document);
        const Members members = ReadZipMembers(saved);
        // Saving twice gives identical members, so the first save did not change the open drawing.
        EXPECT_EQ(members, ReadZipMembers(Saved(document)));
        // Rendering the original again with the layer's matrix reproduces the bitmap exactly, with
        // a largest difference of 0.
        TBGRABitmap again(50, 40, BGRAPixelTransparent);
        SvgOriginal(document, 0).Render(again, document.LayerOriginalMatrix(0));
        EXPECT_EQ(LargestChannelDifference(again, before), 0);

        const std::string written = Text(Member(members, "data/layer0.svg"));
        // The wrapped form declares the `bgra` prefix and stores the original viewBox in the
        // group's attribute.
        EXPECT_NE(written.find("xmlns:bgra=\""), std::string::npos) << written;
        EXPECT_NE(written.find("bgra:originalViewBox=\""), std::string::npos) << written;
        auto reloaded = Load(saved);
        const testsupport::ReferenceComparison back =
            testsupport::CompareWithReference(reloaded->LayerBitmap(0), before);
        // Reading the saved file back gives the layer within a tolerance of 2 under the reference
        // comparison.
        EXPECT_TRUE(back.Passes(2)) << back.Summary();

        if (testsupport::HaveProgram("rsvg-convert")) {
            const std::string stack = Text(Member(members, "stack.xml"));
            // The reference renderer draws the written member at the x, y read from the written
            // stack. This must match the layer as it was before saving.
            const TBGRABitmap reference = ReferenceLayer(written, LayerAttribute(stack, "data/layer0.svg", "x"),
                                                         LayerAttribute(stack, "data/layer0.svg", "y"), 50, 40);
            const testsupport::ReferenceComparison drawn = testsupport::CompareWithReference(before, reference);
            EXPECT_TRUE(drawn.Passes(testsupport::FlatToleranceAgainstCairo)) << drawn.Summary() << written;
        }
    }
}
