/*
 * Tests reading OpenRaster archives into a picture or a layered document, comparing against
 * ImageMagick's `convert`, against files exported by a real painting program, and against fixed
 * messages and attribute rules. `Read` runs the public reader and collects the picture, the
 * reader's size and layer count, and any error text. `Stack` writes the stack.xml text, while the
 * archive builders of `OraBuilders.h` pack it with the members. Formats are registered with
 * `RegisterAll` before reading, because layers and merged images are decoded as pictures. Tests
 * that change the current directory restore it right after the read.
 */
#include "BGRAOpenRaster.h"

#include "Exceptions.h"
#include "ImageFormatDetection.h"
#include "ImageHandlerList.h"
#include "ImageOracle.h"
#include "LayeredDocuments.h"
#include "OraBuilders.h"
#include "RecordingLoadListener.h"
#include "RegisterFormats.h"
#include "RegisterLayeredFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <zlib.h>

namespace {

using namespace oratest;
using Op = TBlendOperation;

// The outcome of one read. `width`, `height` and `layers` are taken from the reader even after an
// exception, and `error` stays empty on success.
struct ReadResult {
    TBGRABitmap picture;
    int width = 0, height = 0, layers = 0;
    std::string error;
};

// The reader is kept outside the `try`, so its size and layer count can be read whether
// `ReadImage` returned or threw.
ReadResult Read(const Bytes &file)
{
    RegisterAll();
    ReadResult r;
    TMemoryStream stream(file);
    TFPReaderOpenRaster reader;
    try {
        reader.ReadImage(&stream, &r.picture);
    } catch (const std::exception &e) {
        r.error = e.what();
    }
    r.width = reader.Width();
    r.height = reader.Height();
    r.layers = reader.LayerCount();
    return r;
}

// The default image is 40 x 30. Tests replace the attributes to give a gamma setting, upper-case
// names or invalid sizes.
std::string Stack(const std::string &layers, const std::string &imageAttributes = R"(w="40" h="30")")
{
    return "<?xml version=\"1.0\"?><image " + imageAttributes + "><stack>" + layers + "</stack></image>";
}

// The start of every message the reader throws.
const std::string Prefix = "Error while loading OpenRaster file. ";

// ---- composition against ImageMagick ----

// One layer of ImageMagick's chain, bottom first.
struct ChainStep {
    // The member's name without ".png".
    const char *member;
    // The `-geometry` offset of the member on the 40 x 30 canvas.
    int x = 0, y = 0;
    // Layer opacity as 0 to 255. For example, opacity="0.6" in the stack appears here as 153.
    uint8_t opacity = 255;
    // ImageMagick's compose operator name.
    const char *compose = "Over";
    // Composed with the colour channels raised to 1.7 before and to 1 / 1.7 after.
    bool gamma = false;
};

// A stack for our reader, and the equivalent ImageMagick chain listed from the bottom up.
struct CompositionCase {
    std::string name;
    std::string stack;
    std::vector<ChainStep> chain;
};

// Lets GoogleTest print a case by its name instead of dumping its bytes.
void PrintTo(const CompositionCase &c, std::ostream *os)
{
    *os << c.name;
}

// The layer pictures: opaque and translucent ones of several sizes, and two with channels kept off
// the extremes, where ImageMagick's dodge departs from the W3C formula.
const std::vector<std::pair<std::string, TBGRABitmap>> &LayerPictures()
{
    // Built once and shared by every parameterised case. The names are used both as archive member
    // names and as file names for the chain.
    static const std::vector<std::pair<std::string, TBGRABitmap>> pictures = {
        {"a", Pattern(40, 30, 1, false)},
        {"b", Pattern(20, 20, 3, true)},
        {"c", Pattern(25, 15, 5, false)},
        {"d", Pattern(30, 25, 6, true)},
        {"base", Pattern(40, 30, 2, false, 10, 245)},
        {"m", Pattern(40, 30, 7, false, 10, 245)},
    };
    return pictures;
}

// Raises the colour channels to `power`. `+channel` resets the channel selection, so alpha is
// untouched.
QStringList PowerSteps(const char *power)
{
    return {"-channel", "RGB", "-evaluate", "pow", power, "+channel"};
}

// Starts from a transparent 40 x 30 canvas and composes each step onto it. The member is loaded
// inside parentheses, so the opacity and gamma changes apply to it alone. The result is written as
// 8-bit PAM and read back.
OraclePicture ImageMagickChain(const OracleDir &dir, const std::vector<ChainStep> &chain)
{
    QStringList args{"-size", "40x30", "xc:none"};
    for (const ChainStep &step : chain) {
        // In a gamma step, the canvas is raised to 1.7 before the layer is added.
        if (step.gamma)
            args << PowerSteps("1.7");
        args << "(" << QString::fromStdString(dir.Path(std::string(step.member) + ".png"));
        // `-alpha set` gives an opaque picture an alpha channel, which is then multiplied. For
        // example, 153 gives "0.600000".
        if (step.opacity != 255)
            args << "-alpha"
                 << "set"
                 << "-channel"
                 << "A"
                 << "-evaluate"
                 << "multiply" << QString::number(step.opacity / 255.0, 'f', 6) << "+channel";
        // The layer itself is raised to 1.7 inside the parentheses, after its opacity is applied.
        if (step.gamma)
            args << PowerSteps("1.7");
        char geometry[64];
        // `%+d` always writes a sign. Offsets -5, -6 give "-5-6", and 30, 20 give "+30+20".
        std::snprintf(geometry, sizeof geometry, "%+d%+d", step.x, step.y);
        args << ")"
             << "-geometry" << geometry << "-compose" << step.compose << "-composite";
        // 0.5882... is 1 / 1.7, which undoes the raise once the layer is composed.
        if (step.gamma)
            args << PowerSteps("0.58823529411764705");
    }
    const std::string out = dir.Path("flat.pam");
    args << "-depth"
         << "8" << QString::fromStdString("PAM:" + out);
    dir.Run("convert", args);
    return ReadNetpbm(out);
}

std::vector<CompositionCase> CompositionCases()
{
    // The first child is on top, so each chain lists the layers in reverse and leaves hidden ones
    // out. x="-5.4" becomes -5, and opacity 0.5 becomes 128. A layer's gamma-correction overrides
    // the image's, so in the gamma-corrected image "no" gives a linear step. In the linear image,
    // "on" gives a gamma step.
    std::vector<CompositionCase> cases = {
        {"offsets_opacity_visibility_first_child_on_top",
         Stack(R"(<layer src="data/c.png" x="30" y="20" composite-op="svg:src-over"/>)"
               R"(<layer src="data/d.png" x="-3" y="4" opacity="0.6"/>)"
               R"(<layer src="data/b.png" x="-5.4" y="-6"/>)"
               R"(<layer src="data/c.png" visibility="hidden"/>)"
               R"(<layer src="data/a.png"/>)"),
         {{"a"}, {"b", -5, -6}, {"d", -3, 4, 153}, {"c", 30, 20}}},
        {"nested_stacks_in_place_and_a_hidden_stack",
         Stack(R"(<layer src="data/b.png" x="10" y="5"/>)"
               R"(<stack><layer src="data/c.png" x="2" y="3"/><layer src="data/d.png" x="5" y="-2"/></stack>)"
               R"(<stack visibility="hidden"><layer src="data/b.png"/><stack><layer src="data/c.png"/></stack></stack>)"
               R"(<layer src="data/a.png"/>)"),
         {{"a"}, {"d", 5, -2}, {"c", 2, 3}, {"b", 10, 5}}},
        {"gamma_corrected_image_with_linear_and_corrected_layers",
         Stack(R"(<layer src="data/c.png" x="12" y="9" opacity="0.5"/>)"
               R"(<layer src="data/d.png" x="3" y="2" gamma-correction="no"/>)"
               R"(<layer src="data/b.png" composite-op="svg:difference" gamma-correction="yes"/>)"
               R"(<layer src="data/a.png"/>)",
               R"(w="40" h="30" gamma-correction="yes")"),
         {{"a"}, {"b", 0, 0, 255, "Difference", true}, {"d", 3, 2}, {"c", 12, 9, 128, "Over", true}}},
        {"linear_image_with_a_gamma_corrected_overlay",
         Stack(R"(<layer src="data/b.png" x="8" y="4" composite-op="svg:overlay" gamma-correction="on"/>)"
               R"(<layer src="data/d.png" x="3" y="2" gamma-correction="off"/>)"
               R"(<layer src="data/a.png"/>)",
               R"(w="40" h="30" gamma-correction="no")"),
         {{"a"}, {"d", 3, 2}, {"b", 8, 4, 255, "Overlay", true}}},
    };
    // Each SVG mode is paired with ImageMagick's operator for it. "plus" is matched by
    // LinearDodge.
    const std::pair<const char *, const char *> modes[] = {
        {"multiply", "Multiply"},     {"screen", "Screen"},        {"overlay", "Overlay"},
        {"darken", "Darken"},         {"lighten", "Lighten"},      {"color-dodge", "ColorDodge"},
        {"color-burn", "ColorBurn"},  {"hard-light", "HardLight"}, {"soft-light", "SoftLight"},
        {"difference", "Difference"}, {"exclusion", "Exclusion"},  {"plus", "LinearDodge"},
    };
    // Each mode gives a case named svg_<mode>, with dashes turned into underscores so the name is
    // a valid test name. It draws m.png over base.png.
    for (const auto &[mode, compose] : modes) {
        std::string name = std::string("svg_") + mode;
        std::replace(name.begin(), name.end(), '-', '_');
        cases.push_back({name,
                         Stack(std::string(R"(<layer src="data/m.png" composite-op="svg:)") + mode +
                               R"("/><layer src="data/base.png"/>)"),
                         {{"base"}, {"m", 0, 0, 255, compose}}});
    }
    return cases;
}

class OpenRasterComposition : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(OpenRasterComposition, EqualsImageMagickChainOfTheSameLayers)
{
    // The test is skipped, not failed, when ImageMagick is missing.
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const CompositionCase &c = GetParam();
    OracleDir dir;
    Members members;
    // Each picture is saved as PAM and turned into PNG by `convert`. The same PNG bytes go into
    // the archive and into the chain, so both sides decode identical members.
    for (const auto &[name, picture] : LayerPictures()) {
        const std::string pam = dir.Save(name + ".pam", PamBytes(picture));
        dir.Run("convert", {QString::fromStdString(pam), QString::fromStdString(dir.Path(name + ".png"))});
        members.push_back({"data/" + name + ".png", testsupport::ReadFileBytes(dir.Path(name + ".png"))});
    }
    const ReadResult r = Read(OraArchive(c.stack, members));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.picture.Width(), 40);
    ASSERT_EQ(r.picture.Height(), 30);
    EXPECT_LE(LargestVisibleDifference(r.picture, ImageMagickChain(dir, c.chain)), 2);
}

// The case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Stacks, OpenRasterComposition, ::testing::ValuesIn(CompositionCases()),
                         [](const auto &info) { return info.param.name; });

// ---- documents of a real writer ----

// Krita's files, made by tests/data/ora/krita/make-krita-files.sh.
TEST(OpenRasterKrita, OurCompositionEqualsKritasExport)
{
    // The file has no merged image, so every layer is composed and compared with the program's own
    // export within 2 per channel.
    const ReadResult r = Read(testsupport::ReadFileBytes(testsupport::DataPath("ora/krita/layers.ora")));
    ASSERT_EQ(r.error, "");
    TBGRABitmap krita;
    TUniversalDrawer::LoadFromFile(krita, testsupport::DataPath("ora/krita/layers-krita.png"));
    ASSERT_EQ(r.picture.Width(), krita.Width());
    ASSERT_EQ(r.picture.Height(), krita.Height());
    // The document holds 11 layers.
    EXPECT_EQ(r.layers, 11);
    EXPECT_LE(LargestChannelDifference(r.picture, krita), 2);
}

TEST(OpenRasterKrita, KritasOwnDocumentShowsItsMergedImageAndComposesAlike)
{
    // The merged image is read by content, before the document reader would register the formats.
    RegisterAll();
    // This file is the program's own save, which carries a merged image.
    const Bytes saved = testsupport::ReadFileBytes(testsupport::DataPath("ora/krita/krita-saved.ora"));
    Members members = ReadZipMembers(saved);
    const auto merged =
        std::find_if(members.begin(), members.end(), [](const auto &m) { return m.first == "mergedimage.png"; });
    ASSERT_NE(merged, members.end());
    TMemoryStream mergedStream(merged->second);
    TBGRABitmap expected;
    TUniversalDrawer::LoadFromStream(expected, mergedStream);

    // With a merged image present, the read shows that image unchanged.
    const ReadResult quick = Read(saved);
    ASSERT_EQ(quick.error, "");
    EXPECT_TRUE(SamePixels(quick.picture, expected));

    // Removing the merged image forces the layers to be composed. The result must come within 2 of
    // the image the program stored.
    members.erase(merged);
    const ReadResult composed = Read(ZipArchive(members));
    ASSERT_EQ(composed.error, "");
    ASSERT_EQ(composed.picture.Width(), expected.Width());
    ASSERT_EQ(composed.picture.Height(), expected.Height());
    EXPECT_LE(LargestChannelDifference(composed.picture, expected), 2);
}

// ---- the quick path ----

TEST(OpenRasterReader, ShowsTheMergedImageWithoutDecodingLayers)
{
    const TBGRABitmap merged = Pattern(17, 11, 4, true);
    // Every named member is missing. No error is raised, because with a merged image the layers
    // are never decoded.
    const std::string stack = Stack(R"(<layer src="data/missing1.png"/><stack><layer src="data/x.png"/></stack>)"
                                    R"(<note/><layer src="data/missing2.png"/><layer src="data/missing3.png"/>)");
    const ReadResult r = Read(OraArchive(stack, {{"mergedimage.png", PngOf(merged)}}));
    ASSERT_EQ(r.error, "");
    // The picture is compared with what the PNG decodes to.
    EXPECT_TRUE(SamePixels(r.picture, Decoded(PngOf(merged))));
    EXPECT_EQ(r.width, 17);
    EXPECT_EQ(r.height, 11);
    // Only the three layer children of the top stack count: the nested stack's layer and the note
    // are left out.
    EXPECT_EQ(r.layers, 3);

    // Without "image" or without its stack the merged picture counts as one layer.
    for (const std::string &text : {std::string("<other/>"), std::string("<image w=\"1\" h=\"1\"/>")}) {
        const ReadResult single = Read(OraArchive(text, {{"mergedimage.png", PngOf(merged)}}));
        EXPECT_EQ(single.error, "") << text;
        EXPECT_EQ(single.layers, 1) << text;
    }
}

TEST(OpenRasterReader, LayersComposedWhenThereIsNoMergedImage)
{
    // A red 3 x 2 base and a blue 1 x 1 layer on top at (2, 1).
    const TBGRABitmap red(3, 2, BGRA(255, 0, 0)), blue(1, 1, BGRA(0, 0, 255));
    const ReadResult r =
        Read(OraArchive(Stack(R"(<layer src="b.png" x="2" y="1"/><layer src="r.png"/>)", R"(w="3" h="2")"),
                        {{"r.png", PngOf(red)}, {"b.png", PngOf(blue)}}));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.layers, 2);
    EXPECT_EQ(r.picture.GetPixelAt(0, 0), BGRA(255, 0, 0));
    EXPECT_EQ(r.picture.GetPixelAt(2, 1), BGRA(0, 0, 255));

    // Other targets get the picture in 16-bit channels.
    TMemoryStream stream(OraArchive(Stack(R"(<layer src="r.png"/>)", R"(w="3" h="2")"), {{"r.png", PngOf(red)}}));
    // A 16-bit target, so a full channel of 255 arrives as 0xFFFF.
    TFPMemoryImage image(1, 1);
    TFPReaderOpenRaster reader;
    reader.ReadImage(&stream, &image);
    ASSERT_EQ(image.Width(), 3);
    EXPECT_EQ(image.GetColor(2, 1).red, 0xFFFF);
    EXPECT_EQ(image.GetColor(2, 1).green, 0);
}

// The reader's own step, without the content check that the public read runs first.
class UncheckedReader : public TFPReaderOpenRaster {
public:
    using TFPReaderOpenRaster::ReadImageData;
};

TEST(OpenRasterReader, FailuresCarryThePartsMessagesUnderThePrefix)
{
    // Each case must fail with exactly the prefix plus its message. A missing mimetype gives the
    // same message as a wrong one, and a merged image does not stand in for a missing stack.
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    const std::string oneLayer = Stack(R"(<layer src="p.png"/>)");
    const struct {
        const char *name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"wrong mime type", ZipArchive({{"mimetype", TextBytes("image/png")}, {"stack.xml", TextBytes(oneLayer)}}),
         "Invalid mime type"},
        {"no mimetype", ZipArchive({{"stack.xml", TextBytes(oneLayer)}, {"p.png", png}}), "Invalid mime type"},
        {"no stack", ZipArchive({{"mimetype", TextBytes("image/openraster")}, {"p.png", png}}),
         "Layer stack not found"},
        {"merged image without stack",
         ZipArchive({{"mimetype", TextBytes("image/openraster")}, {"mergedimage.png", png}}), "Layer stack not found"},
        {"no image", OraArchive("<picture/>"), "Image node not found"},
        {"image below the root", OraArchive("<doc><image><stack/></image></doc>"), "Image node not found"},
        {"no stack node", OraArchive(R"(<image w="2" h="2"><layer src="p.png"/></image>)", {{"p.png", png}}),
         "Stack node not found"},
        {"layer without src", OraArchive(Stack(R"(<layer x="1"/>)"), {{"p.png", png}}), "Layer not found"},
        {"missing layer", OraArchive(Stack(R"(<layer src="q.png"/>)"), {{"p.png", png}}), "Layer not found"},
        {"layer names differ in case", OraArchive(Stack(R"(<layer src="P.png"/>)"), {{"p.png", png}}),
         "Layer not found"},
        {"damaged raster layer", OraArchive(oneLayer, {{"p.png", TextBytes("not a picture")}}),
         "Raster layer format error"},
        {"svg layer", OraArchive(Stack(R"(<layer src="v.svg"/>)"), {{"v.svg", TextBytes("<svg")}}),
         "SVG layer format error"},
        {"width with a unit", OraArchive(Stack("", R"(w="10px" h="5")")), "\"10px\" is not a valid integer value"},
        {"largest integer sizes", OraArchive(Stack("", R"(W="2147483647" H="2147483647")")),
         "Image too large: 2147483647 x 2147483647"},
        {"negative size", OraArchive(Stack("", R"(w="-4" h="5")")), "Invalid image size -4 x 5"},
        {"damaged xml", OraArchive("<image><stack></image>"), "Start-end tags mismatch at byte 16"},
    };
    for (const auto &c : cases) {
        TMemoryStream stream(c.file);
        TBGRABitmap picture;
        try {
            // Calling `ReadImageData` directly means archives the content check would refuse, such
            // as those with a wrong or missing mime type, reach the step that raises these
            // messages.
            UncheckedReader().ReadImageData(stream, picture);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception &e) {
            EXPECT_EQ(std::string(e.what()), Prefix + c.message) << c.name;
        }
    }
}

// ---- layer attributes ----

TEST(OpenRasterStack, LayerAttributesFollowTheirRules)
{
    // As the table shows, the composite-op name is case-insensitive, with or without "svg:"; the
    // "krita:" names accept "_" or "-". An unknown name falls back to `boTransparent`, as does
    // "svg:xor", while plain "xor" is `boXor`. The gamma-correction value is case-sensitive ("yes"
    // versus "Yes"). Opacity is clamped to 0..1, an invalid value gives 255, and 0.5 and 0.25
    // round to 128 and 64. Only "yes" and "1" count as visible. Offsets round half to even (2.5 →
    // 2, 3.5 → 4, -2.5 → -2), an invalid value gives 0, and huge values clamp to ±1073741823.
    const struct {
        std::string attributes;
        Op operation;
        uint8_t opacity;
        bool visible;
        TPoint offset;
    } cases[] = {
        {R"(composite-op="Multiply")", Op::boMultiply, 255, true, {0, 0}},
        {R"(composite-op="multiply")", Op::boMultiply, 255, true, {0, 0}},
        {R"(composite-op="svg:multiply")", Op::boMultiply, 255, true, {0, 0}},
        {R"(composite-op="krita:linear_dodge")", Op::boLinearAdd, 255, true, {0, 0}},
        {R"(composite-op="krita:linear-dodge")", Op::boLinearAdd, 255, true, {0, 0}},
        {R"(composite-op="KRITA:Inverse_Subtract")", Op::boLinearSubtractInverse, 255, true, {0, 0}},
        {R"(composite-op="xor")", Op::boXor, 255, true, {0, 0}},
        {R"(composite-op="svg:xor")", Op::boTransparent, 255, true, {0, 0}},
        {R"(composite-op="luminosity")", Op::boCorrectedLightness, 255, true, {0, 0}},
        {R"(composite-op="made-up")", Op::boTransparent, 255, true, {0, 0}},
        {R"(composite-op="svg:plus" gamma-correction="yes")", Op::boAdditive, 255, true, {0, 0}},
        {R"(composite-op="svg:multiply" gamma-correction="yes")", Op::boMultiply, 255, true, {0, 0}},
        {R"(composite-op="svg:plus" gamma-correction="Yes")", Op::boLinearAdd, 255, true, {0, 0}},
        {R"(gamma-correction="off")", Op::boLinearBlend, 255, true, {0, 0}},
        {R"(composite-op="svg:screen" gamma-correction="no")", Op::boScreen, 255, true, {0, 0}},
        {R"(opacity="1.5")", Op::boTransparent, 255, true, {0, 0}},
        {R"(opacity="-1")", Op::boTransparent, 0, true, {0, 0}},
        {R"(opacity="abc")", Op::boTransparent, 255, true, {0, 0}},
        {R"(opacity="0.5")", Op::boTransparent, 128, true, {0, 0}},
        {R"(OPACITY="0.25")", Op::boTransparent, 64, true, {0, 0}},
        {R"(visibility="yes")", Op::boTransparent, 255, true, {0, 0}},
        {R"(visibility="1")", Op::boTransparent, 255, true, {0, 0}},
        {R"(visibility="Visible")", Op::boTransparent, 255, false, {0, 0}},
        {R"(visibility="hidden")", Op::boTransparent, 255, false, {0, 0}},
        {R"(x="2.5" y="3.5")", Op::boTransparent, 255, true, {2, 4}},
        {R"(x="-2.5" y="abc")", Op::boTransparent, 255, true, {-2, 0}},
        {R"(x="1e20" y="-1e20")", Op::boTransparent, 255, true, {1073741823, -1073741823}},
    };
    // A 2 x 2 picture that every case uses as its single layer.
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    for (const auto &c : cases) {
        const auto document =
            Load(OraArchive(Stack("<layer src=\"data/p.png\" " + c.attributes + "/>"), {{"data/p.png", png}}));
        ASSERT_EQ(document->LayerCount(), 1) << c.attributes;
        EXPECT_EQ(document->LayerBlendOperation(0), c.operation) << c.attributes;
        EXPECT_EQ(document->LayerOpacity(0), c.opacity) << c.attributes;
        EXPECT_EQ(document->LayerVisible(0), c.visible) << c.attributes;
        EXPECT_EQ(document->LayerOffset(0).X, c.offset.X) << c.attributes;
        EXPECT_EQ(document->LayerOffset(0).Y, c.offset.Y) << c.attributes;
    }
}

TEST(OpenRasterStack, NamesSizesAndBlendingOfTheDocument)
{
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    // An element "layer" without attributes is no layer.
    const auto document =
        Load(OraArchive(Stack(R"(<layer src="dir/sub\p.png" name="Sky"/><layer/><layer src="dir/sub\p.png"/>)",
                              R"(H="7" gamma-correction="0")"),
                        {{"dir/sub\\p.png", png}}));
    ASSERT_EQ(document->LayerCount(), 2);
    EXPECT_EQ(document->LayerName(0), "p.png");
    EXPECT_EQ(document->LayerName(1), "Sky");
    // A missing w leaves the width at 0, and the upper-case H is read as the height.
    EXPECT_EQ(document->DocumentWidth(), 0);
    EXPECT_EQ(document->DocumentHeight(), 7);
    EXPECT_TRUE(document->LinearBlend());
    // The members are gone once the stack is read.
    EXPECT_EQ(document->ArchiveMember("dir/sub\\p.png"), nullptr);
    // The mime type survives the members being dropped.
    EXPECT_EQ(document->MimeType(), "image/openraster");

    // A document read again starts with linear blending on, whatever the previous one said.
    TMemoryStream first(OraArchive(Stack("", R"(w="1" h="1" gamma-correction="yes")")));
    TMemoryStream second(OraArchive(Stack("", R"(w="1" h="1")")));
    TBGRAOpenRasterDocument reused;
    reused.LoadFromStream(first);
    // gamma-correction="yes" turns linear blending off.
    EXPECT_FALSE(reused.LinearBlend());
    reused.LoadFromStream(second);
    EXPECT_TRUE(reused.LinearBlend());
}

TEST(OpenRasterStack, ListenersHearProgressAndTheEndAlsoAfterAFailure)
{
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    {
        RecordingLoadListener listener;
        // Four layer elements count as four steps of 25 percent. The recorded sequence is start,
        // 0, 25, 25, 50, 75, end.
        Load(OraArchive(Stack(R"(<layer src="p"/><stack><layer src="p"/><layer src="p"/></stack><layer src="p"/>)"),
                        {{"p", png}}));
        EXPECT_EQ(listener.events, (std::vector<std::string>{"start", "0", "25", "25", "50", "75", "end"}));
    }
    {
        // No layer to count: progress stays 0 instead of dividing by it.
        RecordingLoadListener listener;
        // A stack with no layers reports only 0, twice, between start and end.
        Load(OraArchive(Stack("<stack/><note/>")));
        EXPECT_EQ(listener.events, (std::vector<std::string>{"start", "0", "0", "end"}));
    }
    {
        RecordingLoadListener listener;
        TBGRAOpenRasterDocument document;
        // The second layer names a missing member. The load throws, yet the listener still hears
        // "end" and the mime type is kept.
        TMemoryStream stream(OraArchive(Stack(R"(<layer src="p"/><layer src="missing"/>)"), {{"p", png}}));
        EXPECT_THROW(document.LoadFromStream(stream), Exception);
        EXPECT_EQ(listener.events.back(), "end");
        EXPECT_EQ(document.MimeType(), "image/openraster");
    }
}

// ---- the archive ----

TEST(OpenRasterArchive, MembersByNameAndTheZipTest)
{
    // The two members differ only in the case of their names.
    const Bytes file = ZipArchive(
        {{"mimetype", TextBytes("image/openraster")}, {"a", TextBytes("first")}, {"A", TextBytes("second")}});
    TMemoryStream stream(file);
    TBGRAOpenRasterDocument document;
    EXPECT_EQ(document.MimeType(), "image/openraster");
    // Only the listed members are kept. The mimetype is not in the list, so the mime type is
    // empty, and the lookup by name is case-sensitive.
    document.ReadArchive(stream, std::vector<std::string>{"A"});
    EXPECT_EQ(document.MimeType(), "");
    EXPECT_EQ(document.ArchiveMember("a"), nullptr);
    ASSERT_NE(document.ArchiveMember("A"), nullptr);
    EXPECT_EQ(document.ArchiveMember("A")->ReadAll(), TextBytes("second"));
    // Rewound on every request.
    EXPECT_EQ(document.ArchiveMember("A")->ReadAll(), TextBytes("second"));

    // `SetArchiveMember` replaces an existing member or adds a new one, taking ownership of the
    // given stream.
    document.SetArchiveMember("A", std::make_unique<TMemoryStream>(TextBytes("replaced")));
    document.SetArchiveMember("new", std::make_unique<TMemoryStream>(TextBytes("added")));
    EXPECT_EQ(document.ArchiveMember("A")->ReadAll(), TextBytes("replaced"));
    EXPECT_EQ(document.ArchiveMember("new")->ReadAll(), TextBytes("added"));

    stream.SetPosition(0);
    // An empty list keeps no member at all.
    document.ReadArchive(stream, std::vector<std::string>{});
    EXPECT_EQ(document.ArchiveMember("A"), nullptr);
    document.ClearArchive();
    // Clearing the archive brings back the default mime type.
    EXPECT_EQ(document.MimeType(), "image/openraster");

    // A file that is no archive: libzip's own words.
    TMemoryStream notZip(TextBytes("just some text, no archive"));
    try {
        // Without a member list, `ReadArchive` reads the whole archive, and a non-archive fails
        // with the zip library's message.
        document.ReadArchive(notZip);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), "Not a zip archive");
    }

    const struct {
        std::string bytes;
        bool zip;
    } zipTests[] = {{"PK", false}, {"PK\x03", true}, {"PKzip", true}, {"PX\x03\x04", false}, {"", false}};
    for (const auto &t : zipTests) {
        // Two bytes are put in front and the stream starts at position 2, so the test must read
        // from the current position and leave it there.
        TMemoryStream s(TextBytes("xx" + t.bytes));
        s.SetPosition(2);
        EXPECT_EQ(TBGRAOpenRasterDocument::IsZipStream(s), t.zip) << t.bytes;
        EXPECT_EQ(s.Position(), 2);
    }
}

TEST(OpenRasterArchive, ReadsTheNamedFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("doc.ora").toStdString();
    testsupport::WriteFileBytes(path, OraArchive(Stack("")));
    TBGRAOpenRasterDocument document;
    // Reads the archive from a path on disk rather than from a stream.
    document.ReadArchive(path);
    EXPECT_EQ(document.MimeType(), "image/openraster");
    ASSERT_NE(document.ArchiveMember("stack.xml"), nullptr);
    // The stack member's size equals the length of the stack text that was written.
    EXPECT_EQ(document.ArchiveMember("stack.xml")->Size(), static_cast<int64_t>(Stack("").size()));
}

// ---- the content check and detection ----

TEST(OpenRasterDetection, ContentCheckAndGuessAgreeBeforeAndAfterADocumentIsRead)
{
    RegisterAll();
    const Bytes ora = OraArchive(Stack(""));
    const struct {
        const char *name;
        Bytes file;
        bool accepted;
    } cases[] = {
        {"document", ora, true},
        {"krita document", ZipArchive({{"mimetype", TextBytes("application/x-krita")}}), false},
        {"no mimetype", ZipArchive({{"stack.xml", TextBytes(Stack(""))}}), false},
        {"mimetype with a line feed", ZipArchive({{"mimetype", TextBytes("image/openraster\n")}}), false},
        {"damaged archive", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    // Both rounds run the same cases, before and after a full document read, so a read leaves
    // nothing behind that changes what the check accepts.
    for (int round = 0; round < 2; ++round) {
        for (const auto &c : cases) {
            // Three bytes are put in front, so the check and the guess must start at the current
            // position, and the check must restore it.
            Bytes shifted{'x', 'y', 'z'};
            shifted.insert(shifted.end(), c.file.begin(), c.file.end());
            TMemoryStream stream(shifted);
            stream.SetPosition(3);
            TFPReaderOpenRaster reader;
            // The mime type must match exactly: another program's type, a trailing line feed, a
            // missing mimetype, or a bare local-header signature are all refused.
            EXPECT_EQ(reader.CheckStream(&stream), c.accepted) << c.name;
            EXPECT_EQ(stream.Position(), 3) << c.name;
            EXPECT_EQ(GuessImageFormat(&stream, "") == ifOpenRaster, c.accepted) << c.name;
        }
        ASSERT_EQ(Read(ora).error, "");
    }
}

TEST(OpenRasterDetection, LoadsByContentAndThroughTheRegistry)
{
    RegisterAll();
    const TBGRABitmap merged = Pattern(5, 4, 2, true);
    TMemoryStream stream(OraArchive(Stack(""), {{"mergedimage.png", PngOf(merged)}}));
    TBGRABitmap picture;
    // Loaded by content through the universal loader, which shows the merged image.
    TUniversalDrawer::LoadFromStream(picture, stream);
    EXPECT_TRUE(SamePixels(picture, Decoded(PngOf(merged))));
    // The registry finds the handler by extension, and the layered reader is found by "ORA" in
    // upper case.
    EXPECT_NE(ImageHandlerList::Instance().FindByExtension("ora"), nullptr);
    EXPECT_TRUE(FindLayeredDocumentReader("ORA"));
}

// ---- hostile archives ----

// A raw-deflated member: `content` followed by `zeros` zero bytes, built without holding the zeros:
// a full flush makes each megabyte's compressed block independent, so one block repeats.
RawEntry ZeroTailEntry(const std::string &name, const Bytes &content, uint64_t zeros, uint32_t declaredSize)
{
    // Each repeated chunk of zeros is 1 MiB.
    constexpr size_t block = 1 << 20;
    z_stream z{};
    // Window bits of -15 give raw deflate with no zlib header, which is how zip method 8 stores
    // data.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The 2 MiB output buffer is reused by every call. `run` keeps calling `deflate` while the
    // buffer comes back full, so larger output is still collected.
    Bytes out(1 << 21), packed;
    // Feeds one input to `deflate` with the given flush mode and returns everything produced for
    // it.
    const auto run = [&](const uint8_t *data, size_t size, int flush) {
        Bytes produced;
        z.next_in = const_cast<uint8_t *>(data);
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            produced.insert(produced.end(), out.data(), z.next_out);
        } while (z.avail_out == 0);
        return produced;
    };
    // The full flush ends the content byte-aligned and resets the history, so the next megabyte
    // compresses the same way every time.
    packed = run(content.data(), content.size(), Z_FULL_FLUSH);
    const Bytes zeroBlock(block, 0);
    // One compressed megabyte of zeros is appended `zeros / block` times. For 1 << 30 zeros that
    // is 1024 copies.
    const Bytes repeated = run(zeroBlock.data(), block, Z_FULL_FLUSH);
    // `crc32_combine` extends the content's CRC by one zero block per repetition, giving the CRC
    // of the whole inflated data without building it.
    uint32_t crc = static_cast<uint32_t>(crc32(0, content.data(), static_cast<uInt>(content.size())));
    const uLong zeroCrc = crc32(0, zeroBlock.data(), block);
    // `zeros / block` rounds down, so a remainder under 1 MiB is not added.
    for (uint64_t i = 0; i < zeros / block; ++i) {
        packed.insert(packed.end(), repeated.begin(), repeated.end());
        crc = static_cast<uint32_t>(crc32_combine(crc, zeroCrc, block));
    }
    // Finishing with no input closes the deflate stream with its final block.
    const Bytes end = run(nullptr, 0, Z_FINISH);
    packed.insert(packed.end(), end.begin(), end.end());
    deflateEnd(&z);
    // Method 8 is deflate. `declaredSize` is given separately, so a test can declare a size
    // smaller or larger than the data inflates to.
    return {name, 8, packed, crc, declaredSize};
}

TEST(OpenRasterHostile, SizesAndNestingAreRefused)
{
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    const RawEntry mimetype = StoredEntry("mimetype", TextBytes("image/openraster"));
    const RawEntry oneLayer = StoredEntry("stack.xml", TextBytes(Stack(R"(<layer src="data/p.png"/>)")));
    RawEntry huge = DeflatedEntry("data/p.png", png);
    // A declared size just under 4 GiB is refused by the member's name before anything is
    // inflated.
    huge.declaredSize = 0xFFFFFFFEu;
    // A whole document used as a layer member or as the merged image is refused as a damaged
    // raster, not read as a nested document.
    const Bytes inner = OraArchive(Stack(R"(<layer src="data/p.png"/>)"), {{"data/p.png", png}});
    const struct {
        const char *name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"member declaring 4 GiB", RawZip({mimetype, oneLayer, huge}), "Archive member too large: data/p.png"},
        {"layer that is an archive", OraArchive(Stack(R"(<layer src="data/p.png"/>)"), {{"data/p.png", inner}}),
         "Raster layer format error"},
        {"merged image that is an archive", OraArchive(Stack(""), {{"mergedimage.png", inner}}),
         "Raster layer format error"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(c.file).error, Prefix + c.message) << c.name;
}

TEST(OpenRasterHostile, InflationStopsAtTheDeclaredSize)
{
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    // A gigabyte of zeros behind the picture, never inflated; so too behind a mime type.
    const Bytes layered =
        RawZip({StoredEntry("mimetype", TextBytes("image/openraster")),
                StoredEntry("stack.xml", TextBytes(Stack(R"(<layer src="p.png"/>)", R"(w="2" h="2")"))),
                ZeroTailEntry("p.png", png, uint64_t{1} << 30, static_cast<uint32_t>(png.size()))});
    const ReadResult r = Read(layered);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.picture.GetPixelAt(1, 1), BGRA(1, 2, 3));

    // A mimetype declaring 1 GiB of zeros still packs under 2 MiB. The check refuses it, and
    // `ReadArchive` takes only 17 bytes of it, one more than "image/openraster" has, so the mime
    // type is 17 zero bytes.
    const Bytes zeroMimeType = RawZip({ZeroTailEntry("mimetype", {}, uint64_t{1} << 30, 1u << 30)});
    EXPECT_LT(zeroMimeType.size(), 2u << 20);
    TMemoryStream stream(zeroMimeType);
    EXPECT_FALSE(TFPReaderOpenRaster().CheckStream(&stream));
    TBGRAOpenRasterDocument document;
    document.ReadArchive(stream);
    EXPECT_EQ(document.MimeType(), std::string(17, '\0'));
}

// Members are held only while used, so what one may inflate to follows the archive's size; entries
// sharing their compressed bytes are the archive's inconsistency, not more data.
TEST(OpenRasterHostile, MembersInflateWithinABoundOfTheArchive)
{
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    const RawEntry mimetype = StoredEntry("mimetype", TextBytes("image/openraster"));
    const RawEntry stack = StoredEntry("stack.xml", TextBytes(Stack(R"(<layer src="p.png"/>)", R"(w="2" h="2")")));
    // Here 100 MiB of zeros is declared truthfully. This is far more than the small archive allows
    // a member to inflate to, so both the layer and the merged image are refused by name.
    const uint64_t zeros = uint64_t{100} << 20;
    const auto padded = [&](const std::string &name) {
        return ZeroTailEntry(name, png, zeros, static_cast<uint32_t>(png.size() + zeros));
    };
    const Bytes paddedLayer = RawZip({mimetype, stack, padded("p.png")});
    const Bytes paddedMerged = RawZip({mimetype, stack, StoredEntry("p.png", png), padded("mergedimage.png")});
    // Up to the floor of 64 MiB a member is read whole, here a picture with 30 MiB behind it.
    const uint64_t fewerZeros = uint64_t{30} << 20;
    const Bytes withinFloor = RawZip(
        {mimetype, stack, ZeroTailEntry("p.png", png, fewerZeros, static_cast<uint32_t>(png.size() + fewerZeros))});
    // Three records over one stored picture of 600,000 bytes: 1.8 MB of members in an archive of 600 KB.
    Bytes large = PngOf(Pattern(500, 400, 3, false));
    large.resize(600000);
    // The extra records "b.png" and "c.png" both point at entry 2, the stored a.png, so two layers
    // read one copy of the stored bytes.
    const Bytes aliased =
        RawZip({mimetype, StoredEntry("stack.xml", TextBytes(Stack(R"(<layer src="a.png"/><layer src="b.png"/>)"))),
                StoredEntry("a.png", large)},
               {{"b.png", 2}, {"c.png", 2}});

    EXPECT_EQ(Read(paddedLayer).error, Prefix + "Archive member too large: p.png");
    EXPECT_EQ(Read(paddedMerged).error, Prefix + "Archive member too large: mergedimage.png");
    const ReadResult r = Read(withinFloor);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.picture.GetPixelAt(1, 1), BGRA(1, 2, 3));
    // Through the reader, the content check already refuses the aliased archive. Loading it as a
    // document reaches the archive's own inconsistency message.
    EXPECT_EQ(Read(aliased).error, "Wrong image format");
    try {
        Load(aliased);
        ADD_FAILURE() << "the aliased archive was read";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Zip archive inconsistent");
    }
}

// The XML tree of a stack takes many times its text: a stack past 8 MiB is refused before parsing,
// also where the merged picture is shown.
TEST(OpenRasterHostile, StackTextIsBounded)
{
    std::string filler;
    // (9 << 20) / 4 elements of 4 bytes each make a 9 MiB filler, which is past the 8 MiB bound.
    for (int i = 0; i < (9 << 20) / 4; ++i)
        filler += "<x/>";
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    const std::string layers = R"(<layer src="p.png"/>)" + filler;
    EXPECT_EQ(Read(OraArchive(Stack(layers, R"(w="2" h="2")"), {{"p.png", png}})).error,
              Prefix + "Archive member too large: stack.xml");
    // The bound applies even when a merged image would make the layers unnecessary.
    EXPECT_EQ(Read(OraArchive(Stack(layers, R"(w="2" h="2")"), {{"mergedimage.png", png}})).error,
              Prefix + "Archive member too large: stack.xml");
    // 4 << 20 is a multiple of 4, so the cut filler still holds only whole "<x/>" elements. A 4
    // MiB stack is read, and the one layer counts.
    filler.resize(4 << 20);
    const ReadResult r =
        Read(OraArchive(Stack(R"(<layer src="p.png"/>)" + filler, R"(w="2" h="2")"), {{"p.png", png}}));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.layers, 1);
}

// Layers of one 1 x 1 member each cost a record: past the budget's share of records they are refused.
TEST(OpenRasterHostile, EveryLayerCountsAgainstTheBudget)
{
    std::string layers;
    // 300,000 layers of one 1 x 1 member.
    for (int i = 0; i < 300000; ++i)
        layers += R"(<layer src="p"/>)";
    const Bytes png = PngOf(TBGRABitmap(1, 1, BGRA(1, 2, 3)));
    const ReadResult r = Read(OraArchive(Stack(layers, R"(w="1" h="1")"), {{"p", png}}));
    EXPECT_EQ(r.error.rfind(Prefix + "Layered document too large", 0), 0u) << r.error;
}

// Finding a member compares a few names, however many the archive holds.
TEST(OpenRasterHostile, MembersAreFoundThroughAnIndex)
{
    // With a linear search per layer, 4000 layers over 4001 members would compare about 16 million
    // names. The bound of (4000 + 4000) x 40 = 320,000 rules that out.
    constexpr int members = 4000, layers = 4000;
    Members files;
    for (int i = 0; i < members; ++i)
        files.push_back({"f" + std::to_string(i), {}});
    files.push_back({"p.png", PngOf(TBGRABitmap(1, 1, BGRA(1, 2, 3)))});
    std::string stack;
    for (int i = 0; i < layers; ++i)
        stack += R"(<layer src="p.png"/>)";
    const std::unique_ptr<TBGRAOpenRasterDocument> document = Load(OraArchive(Stack(stack, R"(w="1" h="1")"), files));
    ASSERT_EQ(document->LayerCount(), layers);
    EXPECT_LT(document->MemberNamesCompared(), uint64_t{members + layers} * 40);
}

TEST(OpenRasterHostile, MemberNamesNeverReachTheFileSystem)
{
    QTemporaryDir empty;
    const QString saved = QDir::currentPath();
    // The current directory is an empty folder, so any member written to disk under its archive
    // name would show up there.
    ASSERT_TRUE(QDir::setCurrent(empty.path()));
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(9, 8, 7)));
    // Names that climb out with "../" or are absolute are only archive keys. Both layers are read,
    // and the second, at x = 1, covers pixel (2, 1).
    const Bytes file = OraArchive(Stack(R"(<layer src="../../x.png"/><layer src="/x.png" x="1"/>)", R"(w="3" h="2")"),
                                  {{"../../x.png", png}, {"/x.png", png}});
    const ReadResult r = Read(file);
    QDir::setCurrent(saved);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.layers, 2);
    EXPECT_EQ(r.picture.GetPixelAt(2, 1), BGRA(9, 8, 7));
    // The folder stays empty, and nothing appears at the filesystem root.
    EXPECT_TRUE(QDir(empty.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists("/x.png"));
}

TEST(OpenRasterHostile, DeepStacksAndManyLayersOfOneMemberAreRead)
{
    constexpr int count = 100000;
    std::string nested;
    // A depth of 100,000 nested stacks holds one layer, which counts as one. The flat stack counts
    // 100,000 layers.
    nested.reserve(count * 20);
    for (int i = 0; i < count; ++i)
        nested += "<stack>";
    nested += R"(<layer src="p.png"/>)";
    for (int i = 0; i < count; ++i)
        nested += "</stack>";
    std::string many;
    for (int i = 0; i < count; ++i)
        many += R"(<layer src="p.png"/>)";
    const Bytes png = PngOf(TBGRABitmap(2, 2, BGRA(1, 2, 3)));
    for (const std::string *layers : {&nested, &many}) {
        const ReadResult r = Read(OraArchive(Stack(*layers, R"(w="2" h="2")"), {{"p.png", png}}));
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.layers, layers == &many ? count : 1);
        EXPECT_EQ(r.picture.GetPixelAt(0, 0), BGRA(1, 2, 3));
    }

    // One small member announcing a large picture is decoded once, and its layers stop at the budget.
    const testsupport::PictureLimit limit(1 << 20);
    const TBGRABitmap large(1024, 1024, BGRA(0, 0, 0, 0));
    const Bytes largePng = PngOf(large);
    std::string repeated;
    for (int i = 0; i < 100; ++i)
        repeated += R"(<layer src="big.png"/>)";
    const ReadResult r = Read(OraArchive(Stack(repeated, R"(w="2" h="2")"), {{"big.png", largePng}}));
    EXPECT_EQ(r.error.rfind(Prefix + "Layered document too large", 0), 0u) << r.error;
}

} // namespace
