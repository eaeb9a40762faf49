/*
 * Checks the OpenRaster writer by saving layered documents as ZIP archives and inspecting the
 * bytes three ways: with outside tools (unzip, ImageMagick), by reading them back through the
 * reader, and against archives kept in the test data. Builders produce a small two-layer document,
 * a mixed raster and SVG document loaded from a hand-made archive, and a grid with one layer per
 * extra blend operation. Saved gives archive bytes, and ReadZipMembers splits them into named
 * members in archive order. Text members are compared byte for byte, PNG members by decoded
 * pixels, and exported pictures by their largest channel difference, with a tolerance of 2.
 */
#include "BGRAOpenRaster.h"

#include "BGRALayerSVGOriginal.h"
#include "Exceptions.h"
#include "ImageFormatRegistry.h"
#include "ImageOracle.h"
#include "LayeredDocuments.h"
#include "OraBuilders.h"
#include "RecordingLoadListener.h"
#include "RegisterFormats.h"
#include "RegisterLayeredFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace oratest;
using Op = TBlendOperation;

// Two layers over a 6 x 4 document: a translucent one at an offset over an opaque one.
std::unique_ptr<TBGRAOpenRasterDocument> TwoLayerDocument()
{
    RegisterAll();
    auto document = std::make_unique<TBGRAOpenRasterDocument>(6, 4);
    document->AddOwnedLayer(std::make_unique<TBGRABitmap>(Pattern(6, 4, 1, false)));
    // AddOwnedLayer returns the new layer's index. The opacity 100 is on a 0–255 scale and is
    // written as 100 / 255 = 0.392 in the expected stack.xml.
    const int top = document->AddOwnedLayer(std::make_unique<TBGRABitmap>(Pattern(3, 2, 2, true)), 100);
    // The offset (2, -1) pushes the 3 x 2 layer one row above the top edge, so a negative y must
    // survive as y="-1".
    document->SetLayerOffset(top, {2, -1});
    // The ampersand and quotes must come out escaped as &amp; and &quot; in the stack attribute.
    document->SetLayerName(top, "Top & \"quoted\"");
    document->SetLayerBlendOperation(top, Op::boMultiply);
    return document;
}

TEST(OpenRasterWriter, MembersComeInOrderAllStoredAsUnzipLists)
{
    if (!testsupport::HaveProgram("unzip"))
        GTEST_SKIP() << "unzip is not installed";
    auto document = TwoLayerDocument();
    OracleDir dir;
    const std::string path = dir.Save("doc.ora", Saved(*document));
    QByteArray names, verbose;
    // -Z1 lists only member names in archive order: mimetype first, then stack.xml, the merged
    // picture and the thumbnail, then the layers from the top down, so layer1 (the later-added top
    // layer) precedes layer0.
    ASSERT_EQ(testsupport::RunProgram("unzip", {"-Z1", QString::fromStdString(path)}, &names), 0);
    EXPECT_EQ(names.toStdString(), "mimetype\nstack.xml\nmergedimage.png\nThumbnails/thumbnail.png\n"
                                   "data/layer1.png\ndata/layer0.png\n");
    ASSERT_EQ(testsupport::RunProgram("unzip", {"-Zv", QString::fromStdString(path)}, &verbose), 0);
    // One such line is expected per member, so six matches means every member is stored
    // uncompressed.
    EXPECT_EQ(verbose.count("compression method:                             none (stored)"), 6)
        << verbose.toStdString();

    const Members members = ReadZipMembers(testsupport::ReadFileBytes(path));
    // Both the stack and the data members go from the top layer to the bottom. The unnamed base
    // gets "Layer 1" and svg:src-over. Only the image element and the multiply layer carry
    // gamma-correction="no".
    EXPECT_EQ(
        std::string(Member(members, "stack.xml").begin(), Member(members, "stack.xml").end()),
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<image w="6" h="4" gamma-correction="no"><stack>)"
        R"(<layer name="Top &amp; &quot;quoted&quot;" opacity="0.392" src="data/layer1.png" visibility="visible" x="2" y="-1" composite-op="svg:multiply" gamma-correction="no"/>)"
        R"(<layer name="Layer 1" opacity="1.000" src="data/layer0.png" visibility="visible" x="0" y="0" composite-op="svg:src-over"/>)"
        R"(</stack></image>)");
}

TEST(OpenRasterWriter, MergedImageIsTheFlattenedPictureAsImageMagickReadsIt)
{
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    auto document = TwoLayerDocument();
    // The reference is the document's own flattening, decoded independently by ImageMagick from
    // the written mergedimage.png, and it must match with zero visible difference.
    const TBGRABitmap flat = document->ComputeFlatImage();
    const Members members = ReadZipMembers(Saved(*document));
    OracleDir dir;
    const OraclePicture oracle = dir.DecodeWithImageMagick(dir.Save("merged.png", Member(members, "mergedimage.png")));
    ASSERT_EQ(oracle.width, 6);
    ASSERT_EQ(oracle.height, 4);
    EXPECT_EQ(LargestVisibleDifference(flat, oracle), 0);
    // The layer member holds the layer's own 3 x 2 pixels, without offset, opacity or blending
    // applied.
    EXPECT_TRUE(SamePixels(Decoded(Member(members, "data/layer1.png")), Decoded(PngOf(Pattern(3, 2, 2, true)))));
}

TEST(OpenRasterWriter, ThumbnailFitsTheSquareKeepingProportions)
{
    RegisterAll();
    const struct {
        int width, height, thumbnailWidth, thumbnailHeight;
    } cases[] = {{1000, 500, 256, 128}, {1000, 1, 256, 1}, {600, 1, 256, 1}, {100, 50, 100, 50}, {300, 700, 110, 256}};
    for (const auto &c : cases) {
        TBGRAOpenRasterDocument document(c.width, c.height);
        document.AddOwnedLayer(std::make_unique<TBGRABitmap>(c.width, c.height, BGRA(10, 20, 30)));
        const TBGRABitmap thumbnail = Decoded(Member(ReadZipMembers(Saved(document)), "Thumbnails/thumbnail.png"));
        EXPECT_EQ(thumbnail.Width(), c.thumbnailWidth) << c.width << " x " << c.height;
        EXPECT_EQ(thumbnail.Height(), c.thumbnailHeight) << c.width << " x " << c.height;
        // A single uniform colour leaves nothing for resampling to blend, so the corner must keep
        // the exact colour.
        EXPECT_EQ(thumbnail.GetPixelAt(0, 0), BGRA(10, 20, 30));
    }
    // A document without area has no merged picture and no thumbnail.
    TBGRAOpenRasterDocument empty;
    empty.AddOwnedLayer(std::make_unique<TBGRABitmap>(2, 2, BGRA(1, 2, 3)));
    const Members members = ReadZipMembers(Saved(empty));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[2].first, "data/layer0.png");
}

TEST(OpenRasterWriter, RoundTripKeepsNamesOpacityVisibilityOffsetsAndEveryOperation)
{
    RegisterAll();
    TBGRAOpenRasterDocument document(4, 3);
    // 256 layers cover every opacity byte 0–255. They also cycle through every blend operation,
    // hide every third layer and use offsets on both sides of zero.
    for (int i = 0; i < 256; ++i) {
        const int index = document.AddOwnedLayer(std::make_unique<TBGRABitmap>(1, 1, BGRA(i, 0, 0)), uint8_t(i));
        document.SetLayerName(index, "L" + std::to_string(i));
        document.SetLayerVisible(index, i % 3 != 0);
        document.SetLayerOffset(index, {i - 128, 1000 - i});
        document.SetLayerBlendOperation(index, static_cast<Op>(i % BlendOperationCount));
    }
    // The same layers are saved once with linear blending and once without, and the setting must
    // come back as it was saved each time.
    for (const bool linear : {true, false}) {
        document.SetLinearBlend(linear);
        const auto back = Load(Saved(document));
        ASSERT_EQ(back->LayerCount(), 256);
        EXPECT_EQ(back->LinearBlend(), linear);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(back->LayerName(i), "L" + std::to_string(i));
            // Opacity is written with three decimals, so reading must restore the exact byte. For
            // example, 100 is written as 0.392, and 0.392 × 255 = 99.96 must read back as 100.
            EXPECT_EQ(back->LayerOpacity(i), i);
            EXPECT_EQ(back->LayerVisible(i), i % 3 != 0);
            EXPECT_EQ(back->LayerOffset(i).X, i - 128);
            EXPECT_EQ(back->LayerOffset(i).Y, 1000 - i);
            EXPECT_EQ(back->LayerBlendOperation(i), static_cast<Op>(i % BlendOperationCount)) << i;
            EXPECT_EQ(back->LayerBitmap(i).GetPixelAt(0, 0), BGRA(i, 0, 0));
        }
    }
}

TEST(OpenRasterWriter, ListenersHearTheSaveAndItsLayers)
{
    // The listener exists before the save starts. For the two layers, the expected progress steps
    // are 0 and 50, i.e. 0 of 2 and 1 of 2 layers as a percentage.
    RecordingLoadListener listener;
    auto document = TwoLayerDocument();
    Saved(*document);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"start", "0", "50", "end"}));
}

TEST(OpenRasterWriter, SavesThroughTheRegistryAndLeavesTheOldFileWhenItFails)
{
    RegisterAll();
    QTemporaryDir dir;
    const std::string path = dir.filePath("x.ora").toStdString();
    TBGRABitmap picture = Pattern(5, 4, 3, true);
    // A plain bitmap saved under the .ora name goes through the registry and comes back as a
    // document of exactly one layer, as checked below.
    TUniversalDrawer::SaveToFile(picture, path);
    TBGRABitmap back;
    // loKeepTransparentRGB keeps the colour of the pattern's transparent pixels, so the comparison
    // with the plain PNG decode holds pixel for pixel.
    TUniversalDrawer::LoadFromFile(back, path, {loKeepTransparentRGB});
    EXPECT_TRUE(SamePixels(back, Decoded(PngOf(picture))));
    const auto document = Load(testsupport::ReadFileBytes(path));
    EXPECT_EQ(document->LayerCount(), 1);

    // An empty picture cannot be stored as a PNG layer: the save fails and the old file stays.
    const Bytes before = testsupport::ReadFileBytes(path);
    TBGRABitmap empty;
    EXPECT_THROW(TUniversalDrawer::SaveToFile(empty, path), Exception);
    // The failed save must leave the earlier file byte-identical, not truncated or partly written.
    EXPECT_EQ(testsupport::ReadFileBytes(path), before);

    // Other images go through their 16-bit colours.
    TFPMemoryImage image(2, 1);
    // The alpha of 200 and the colour must pass through the 16-bit FP colour and back to the same
    // BGRA bytes.
    image.SetColor(1, 0, BGRAToFPColor(BGRA(7, 8, 9, 200)));
    TMemoryStream stream;
    CreateImageFormatWriter(ifOpenRaster, true)->WriteImage(&stream, &image);
    EXPECT_EQ(Load(stream.Bytes())->LayerBitmap(0).GetPixelAt(1, 0), BGRA(7, 8, 9, 200));
}

// ---- the committed archive ----

constexpr const char *WrittenArchive = "ora/written.ora";

// A document of raster and SVG layers as another program might hand it to us: blend modes, offsets past
// every edge, half opacity, a hidden layer and a hidden group, a drawing placed by whole pixels and one
// rotated in the wrapped form. Read, then written by our writer, it is tests/data/ora/written.ora.
std::unique_ptr<TBGRAOpenRasterDocument> SourceDocument()
{
    // A 24 x 16 drawing placed by whole pixels, used twice in the stack below (once inside the
    // hidden group).
    const std::string drawing = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="16">)x"
                                R"x(<rect x="2" y="3" width="10" height="8" fill="#c83214"/>)x"
                                R"x(<circle cx="17" cy="8" r="5" fill="#1460f0"/></svg>)x";
    // The group transform with a bgra:originalViewBox attribute is the wrapped, rotated form the
    // reader must keep.
    const std::string rotated =
        R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:bgra="https://example.org/bgra" width="40" height="30">)x"
        R"x(<g transform="translate(12 -16) rotate(25)" bgra:originalViewBox="10 20 30 20">)x"
        R"x(<rect x="10" y="20" width="20" height="10" fill="#208040"/>)x"
        R"x(<circle cx="24" cy="24" r="5" fill="#a02060" stroke="#102080" stroke-width="1.5"/></g></svg>)x";
    // The stack lists its top layer first. Several offsets reach past an edge of the 60 x 45
    // image: x = -8, y = -5, (-6, -4), the 18-wide layer at x = 45 ending at 63, the 30 x 14 layer
    // at (40, 32) ending at 70 and 46. Base has no x or y and so lies at the origin.
    const std::string stack =
        R"x(<?xml version="1.0" encoding="UTF-8"?><image w="60" h="45"><stack>)x"
        R"x(<stack name="Hidden group" visibility="hidden">)x"
        R"x(<layer name="Hidden drawing" src="data/drawing.svg" x="30" y="20"/>)x"
        R"x(<layer name="Hidden in group" src="data/small.png" x="4" y="30"/></stack>)x"
        R"x(<layer name="Hidden" src="data/wide.png" x="0" y="0" visibility="hidden"/>)x"
        R"x(<layer name="Half" src="data/small.png" x="45" y="10" opacity="0.5"/>)x"
        R"x(<layer name="Rotated drawing" src="data/rotated.svg" x="14" y="12"/>)x"
        R"x(<layer name="Difference" src="data/square.png" x="20" y="12" composite-op="svg:difference"/>)x"
        R"x(<layer name="Lighten" src="data/wide.png" x="-8" y="30" composite-op="svg:lighten"/>)x"
        R"x(<layer name="Darken" src="data/small.png" x="35" y="-5" composite-op="svg:darken"/>)x"
        R"x(<layer name="Screen" src="data/wide.png" x="40" y="32" composite-op="svg:screen"/>)x"
        R"x(<layer name="Multiply" src="data/square.png" x="-6" y="-4" composite-op="svg:multiply"/>)x"
        R"x(<layer name="Drawing" src="data/drawing.svg" x="6" y="5"/>)x"
        R"x(<layer name="Base" src="data/base.png"/>)x"
        R"x(</stack></image>)x";
    // The archive is built from the stack text and its members, then read back, so the writer is
    // fed whatever the reader produced.
    return Load(OraArchive(stack, {{"data/base.png", PngOf(Pattern(60, 45, 2, false, 10, 245))},
                                   {"data/square.png", PngOf(Pattern(22, 22, 1, false))},
                                   {"data/wide.png", PngOf(Pattern(30, 14, 5, false))},
                                   {"data/small.png", PngOf(Pattern(18, 16, 3, true))},
                                   {"data/drawing.svg", TextBytes(drawing)},
                                   {"data/rotated.svg", TextBytes(rotated)}}));
}

constexpr const char *ModesArchive = "ora/written-modes.ora";

// What Krita 5.1.5 makes of a written operation name.
enum class KritaReads {
    // Krita's result lies within 2 per channel of our composition.
    Alike,
    // A name Krita does not know: it draws the layer as a normal one.
    AsNormal,
    // Krita's own formula for the name, unlike ours.
    OwnFormula
};

// The operations written under other names than the six above, in their linear forms (Krita does not
// read the gamma-correction attributes), with the names we write for them.
const struct {
    // The operation written and compared in its own grid cell.
    Op operation;
    // The composite-op text written for the operation, also used as the layer name.
    const char *name;
    // Selects which of the three checks the Krita comparison applies to this cell.
    KritaReads krita;
} OtherModes[] = {
    {Op::boLinearAdd, "svg:add", KritaReads::AsNormal},
    {Op::boColorDodge, "svg:color-dodge", KritaReads::Alike},
    {Op::boDivide, "krita:divide", KritaReads::Alike},
    {Op::boNiceGlow, "bgra:nice-glow", KritaReads::AsNormal},
    {Op::boSoftLight, "bgra:soft-light", KritaReads::AsNormal},
    {Op::boHardLight, "svg:hard-light", KritaReads::Alike},
    {Op::boGlow, "bgra:glow", KritaReads::AsNormal},
    {Op::boReflect, "bgra:reflect", KritaReads::AsNormal},
    {Op::boOverlay, "svg:overlay", KritaReads::Alike},
    {Op::boColorBurn, "svg:color-burn", KritaReads::Alike},
    {Op::boLinearExclusion, "svg:exclusion", KritaReads::AsNormal},
    {Op::boLinearSubtract, "krita:subtract", KritaReads::Alike},
    {Op::boLinearSubtractInverse, "krita:inverse_subtract", KritaReads::Alike},
    {Op::boLinearNegation, "bgra:negation", KritaReads::AsNormal},
    {Op::boXor, "bgra:xor", KritaReads::AsNormal},
    {Op::boSvgSoftLight, "svg:soft-light", KritaReads::Alike},
    {Op::boMask, "bgra:mask", KritaReads::AsNormal},
    {Op::boLinearMultiplySaturation, "bgra:linear-multiply-saturation", KritaReads::AsNormal},
    {Op::boLinearHue, "krita:hue_hsl", KritaReads::OwnFormula},
    {Op::boLinearColor, "krita:color_hsl", KritaReads::Alike},
    {Op::boLinearLightness, "krita:lightness", KritaReads::Alike},
    {Op::boLinearSaturation, "krita:saturation_hsl", KritaReads::OwnFormula},
    {Op::boCorrectedHue, "svg:hue", KritaReads::Alike},
    {Op::boCorrectedColor, "svg:color", KritaReads::Alike},
    {Op::boCorrectedLightness, "svg:luminosity", KritaReads::Alike},
    {Op::boCorrectedSaturation, "svg:saturation", KritaReads::Alike},
};
// With the 26 operations listed, the grid is 7 columns by (26 + 6) / 7 = 4 rows.
constexpr int ModeColumns = 7, ModeRows = (std::size(OtherModes) + ModeColumns - 1) / ModeColumns;
// Each layer is a 10 x 10 square inset by 2 inside its 14-pixel cell.
constexpr int ModeCell = 14, ModeInset = 2, ModeSide = ModeCell - 2 * ModeInset;

// Where the layer of the mode at the index lies.
TPoint ModeLayerOrigin(size_t index)
{
    // Cells fill row by row. For example, index 9 is column 2, row 1, giving the origin (2·14 + 2,
    // 1·14 + 2) = (30, 16).
    return {static_cast<int>(index) % ModeColumns * ModeCell + ModeInset,
            static_cast<int>(index) / ModeColumns * ModeCell + ModeInset};
}

// One layer in each of those operations, alone over the base in a cell of its own and named after
// its operation. Written by our writer, it is tests/data/ora/written-modes.ora.
std::unique_ptr<TBGRAOpenRasterDocument> ModesDocument()
{
    RegisterAll();
    // The document covers the whole grid: 98 x 56 for the four rows.
    auto document = std::make_unique<TBGRAOpenRasterDocument>(ModeColumns * ModeCell, ModeRows * ModeCell);
    document->AddOwnedLayer(
        std::make_unique<TBGRABitmap>(Pattern(ModeColumns * ModeCell, ModeRows * ModeCell, 4, false, 10, 245)));
    document->SetLayerName(0, "Base");
    for (size_t i = 0; i < std::size(OtherModes); ++i) {
        // Each layer gets its own Pattern variant through 11 + i, so neighbouring cells are not
        // drawn alike.
        const int layer = document->AddOwnedLayer(
            std::make_unique<TBGRABitmap>(Pattern(ModeSide, ModeSide, 11 + static_cast<int>(i), false, 10, 245)));
        document->SetLayerName(layer, OtherModes[i].name);
        document->SetLayerOffset(layer, ModeLayerOrigin(i));
        document->SetLayerBlendOperation(layer, OtherModes[i].operation);
    }
    return document;
}

bool EndsWith(const std::string &text, const std::string &end)
{
    // The size check comes first, because text.size() - end.size() would wrap around as an
    // unsigned value for a shorter text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The member names, their order and method, "stack.xml" and the SVG members as text, and the pictures
// by their pixels: PNG bytes change with the zlib and libpng versions while what we write stays.
// FEROLUX_REWRITE_ORA=1 writes the archives anew into the source tree first (then check the difference).
TEST(OpenRasterWriter, WritesWhatTheCommittedArchivesHold)
{
    // The archives are rewritten only when the variable is exactly "1", and this happens before
    // the comparison, which then checks the fresh bytes.
    const char *rewrite = std::getenv("FEROLUX_REWRITE_ORA");
    for (const auto &[archive, document] :
         {std::pair{WrittenArchive, SourceDocument()}, std::pair{ModesArchive, ModesDocument()}}) {
        SCOPED_TRACE(archive);
        const Bytes written = Saved(*document);
        if (rewrite && std::string(rewrite) == "1")
            testsupport::WriteFileBytes(testsupport::DataPath(archive), written);
        const Bytes committed = testsupport::ReadFileBytes(testsupport::DataPath(archive));

        const Members ours = ReadZipMembers(written), theirs = ReadZipMembers(committed);
        // Asserting equal counts first keeps theirs[i] in range in the loop.
        ASSERT_EQ(ours.size(), theirs.size());
        // ZIP method 0 means stored, so both the new and the committed archives must be entirely
        // uncompressed.
        EXPECT_EQ(ZipMethods(written), std::vector<uint16_t>(ours.size(), 0));
        EXPECT_EQ(ZipMethods(committed), std::vector<uint16_t>(theirs.size(), 0));
        for (size_t i = 0; i < ours.size(); ++i) {
            const auto &[name, content] = ours[i];
            // A name mismatch stops the loop, since the following members would be paired wrongly.
            ASSERT_EQ(name, theirs[i].first) << "member " << i;
            // PNG members are compared by pixels because their bytes depend on the encoder
            // libraries; every other member must match byte for byte.
            if (EndsWith(name, ".png"))
                EXPECT_TRUE(SamePixels(Decoded(content), Decoded(theirs[i].second))) << name;
            else
                EXPECT_EQ(std::string(content.begin(), content.end()),
                          std::string(theirs[i].second.begin(), theirs[i].second.end()))
                    << name;
        }
    }
}

// A committed archive as we read it, and Krita's export of it.
std::pair<std::unique_ptr<TBGRAOpenRasterDocument>, TBGRABitmap> WithKritaExport(const char *archive,
                                                                                 const char *exported)
{
    // The committed archive is read with our reader, while the export is a flat picture loaded
    // from the test data.
    auto document = Load(testsupport::ReadFileBytes(testsupport::DataPath(archive)));
    TBGRABitmap krita;
    TUniversalDrawer::LoadFromFile(krita, testsupport::DataPath(exported));
    // The export must have the document's size, so the later comparisons by position line up pixel
    // for pixel.
    if (krita.Width() != document->DocumentWidth() || krita.Height() != document->DocumentHeight())
        throw std::runtime_error(std::string("Krita's export is not of the size of ") + archive);
    return {std::move(document), std::move(krita)};
}

// Krita's export of the committed archive, made by tests/data/ora/krita/export-written.sh. Krita reads
// every raster layer, blend mode, offset and the hidden ones as we do, but draws no SVG layer.
TEST(OpenRasterKrita, ComposesOurWrittenRasterLayersAsWeDoAndDrawsNoSvgLayer)
{
    auto [document, krita] = WithKritaExport(WrittenArchive, "ora/krita/written-krita.png");
    const TBGRABitmap ours = document->ComputeFlatImage();
    // With the SVG layers drawn, our picture must differ from the export by more than 2, which
    // proves the export lacks them.
    EXPECT_GT(LargestChannelDifference(ours, krita), 2);

    int svgLayers = 0;
    for (int i = 0; i < document->LayerCount(); ++i)
        if (dynamic_cast<const TBGRALayerSVGOriginal *>(document->LayerOriginal(i))) {
            document->SetLayerVisible(i, false);
            ++svgLayers;
        }
    EXPECT_EQ(svgLayers, 3);
    // With those layers hidden, the remaining raster composition must match the export within 2
    // per channel.
    EXPECT_LE(LargestChannelDifference(document->ComputeFlatImage(), krita), 2);
}

// Krita's export of the committed modes archive, made by tests/data/ora/krita/export-written.sh: each
// cell as Krita draws its operation name, next to our composition and to the layer drawn as a normal one.
TEST(OpenRasterKrita, OtherOperationNamesAsKritaDrawsThem)
{
    auto [document, krita] = WithKritaExport(ModesArchive, "ora/krita/written-modes-krita.png");
    const TBGRABitmap ours = document->ComputeFlatImage();
    // Giving every layer boTransparent yields the reference picture of each cell drawn as a normal
    // layer.
    for (int layer = 0; layer < document->LayerCount(); ++layer)
        document->SetLayerBlendOperation(layer, Op::boTransparent);
    const TBGRABitmap normal = document->ComputeFlatImage();

    for (size_t i = 0; i < std::size(OtherModes); ++i) {
        SCOPED_TRACE(OtherModes[i].name);
        // Only the 10 x 10 square of this cell's layer is compared, so neighbouring cells cannot
        // affect the result.
        const int fromOurs = LargestChannelDifference(ours, krita, ModeLayerOrigin(i), ModeSide);
        const int fromNormal = LargestChannelDifference(normal, krita, ModeLayerOrigin(i), ModeSide);
        switch (OtherModes[i].krita) {
        case KritaReads::Alike:
            EXPECT_LE(fromOurs, 2);
            break;
        case KritaReads::AsNormal:
            EXPECT_LE(fromNormal, 2);
            break;
        // Krita's own formula must differ from both our result and the normal drawing, or the case
        // would belong to one of the other two.
        case KritaReads::OwnFormula:
            EXPECT_GT(fromOurs, 2);
            EXPECT_GT(fromNormal, 2);
            break;
        }
    }
}

} // namespace
