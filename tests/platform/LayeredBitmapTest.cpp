/*
 * Covers layered documents. Their flattening is compared with an ImageMagick composition chain.
 * Further tests cover the storing TBGRALayeredBitmap with layers from bitmaps and from originals,
 * and the pixel budget that refuses documents, layers and flattening past a limit. The rest covers
 * load listeners and the registries that find document classes by extension. QueryDocument serves
 * layers from its own list and fails the test if flattening asks a hidden or fully transparent
 * layer for its pixels. The budget fixture lowers the pixel limit and restores the default
 * afterwards.
 */
#include "LayeredBitmap.h"

#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageOracle.h"
#include "LayeredDocuments.h"
#include "Streams.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Op = TBlendOperation;

// Defaults describe a plain, opaque, visible layer at the document origin.
struct TestLayer {
    TBGRABitmap bitmap;
    Op operation = Op::boTransparent;
    uint8_t opacity = 255;
    bool visible = true;
    TPoint offset;
};

// A document that answers the queries from its own list, as the Paint.NET reader does, and fails the
// test when the flattening asks a hidden layer or a layer of opacity 0 for its pixels.
class QueryDocument : public TBGRACustomLayeredBitmap {
public:
    QueryDocument(int width, int height, std::vector<TestLayer> layers)
        : width_(width), height_(height), layers_(std::move(layers))
    {
    }
    int DocumentWidth() const override { return width_; }
    int DocumentHeight() const override { return height_; }
    int LayerCount() const override { return static_cast<int>(layers_.size()); }
    std::string LayerName(int i) const override { return "L" + std::to_string(i); }
    bool LayerVisible(int i) const override { return layers_[i].visible; }
    uint8_t LayerOpacity(int i) const override { return layers_[i].opacity; }
    Op LayerBlendOperation(int i) const override { return layers_[i].operation; }
    TPoint LayerOffset(int i) const override { return layers_[i].offset; }
    // ADD_FAILURE records the failure but does not return, so the copy is still handed out and
    // flattening can continue.
    std::unique_ptr<TBGRABitmap> CopyLayerBitmap(int i) const override
    {
        if (!layers_[i].visible || layers_[i].opacity == 0)
            ADD_FAILURE() << "the pixels of layer " << i << " were asked for";
        return std::make_unique<TBGRABitmap>(layers_[i].bitmap);
    }
    // Drops the layers only; the document size stays as constructed.
    void Clear() override { layers_.clear(); }

private:
    int width_, height_;
    std::vector<TestLayer> layers_;
};

// Colours are a fixed function of x, y and seed, so the same layer can be rebuilt for ImageMagick.
// Translucent alpha is ((x * 53 + y * 29 + seed) % 4) * 85, one of 0, 85, 170 or 255.
TBGRABitmap Pattern(int width, int height, int seed, bool translucent)
{
    TBGRABitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto v = [&](int k) {
                return static_cast<uint8_t>((x * (37 + k) + y * (91 + seed) + k * seed) % 256);
            };
            const uint8_t alpha = translucent ? static_cast<uint8_t>((x * 53 + y * 29 + seed) % 4 * 85) : 255;
            bitmap.SetPixelAt(x, y, BGRA(v(0), v(1), v(2), alpha));
        }
    return bitmap;
}

// Bakes the layer opacity into alpha with rounding, so the ImageMagick chain needs no separate
// opacity step. For example, alpha 170 at opacity 160 gives (27200 + 127) / 255 = 107.
TBGRABitmap WithOpacity(TBGRABitmap bitmap, uint8_t opacity)
{
    for (size_t i = 0; i < bitmap.PixelCount(); ++i)
        bitmap.Data()[i].alpha = static_cast<uint8_t>((bitmap.Data()[i].alpha * opacity + 127) / 255);
    return bitmap;
}

// Operations without a matching compose name, such as boTransparent and boLinearBlend, fall back
// to plain Over.
const char *ImageMagickName(Op operation)
{
    switch (operation) {
    case Op::boMultiply:
        return "Multiply";
    case Op::boScreen:
        return "Screen";
    case Op::boOverlay:
        return "Overlay";
    default:
        return "Over";
    }
}

// ImageMagick's chain of compositions over a transparent canvas, optionally in the gamma-expanded space.
OraclePicture ImageMagickChain(const OracleDir &dir, int width, int height, const std::vector<TestLayer> &layers,
                               bool gamma)
{
    // The chain starts from a transparent canvas of the document size and skips the same layers
    // the document must not query.
    QStringList args{"-size", QString("%1x%2").arg(width).arg(height), "xc:none"};
    for (size_t i = 0; i < layers.size(); ++i) {
        const TestLayer &l = layers[i];
        if (!l.visible || l.opacity == 0)
            continue;
        const std::string path =
            dir.Save("layer" + std::to_string(i) + ".pam", PamBytes(WithOpacity(l.bitmap, l.opacity)));
        args << "(" << QString::fromStdString(path);
        // Raising RGB to the power 1.7 before compositing and to 1 / 1.7 afterwards mixes the
        // colours in the gamma-expanded space.
        if (gamma)
            args << "-channel"
                 << "RGB"
                 << "-evaluate"
                 << "pow"
                 << "1.7"
                 << "+channel";
        char geometry[64];
        // "%+d%+d" always writes a sign, giving geometries such as "-5-6" or "+30+20".
        std::snprintf(geometry, sizeof geometry, "%+d%+d", l.offset.X, l.offset.Y);
        // The bottom layer always composes with Over, whatever its operation says.
        args << ")"
             << "-geometry" << geometry << "-compose" << (i == 0 ? "Over" : ImageMagickName(l.operation))
             << "-composite";
    }
    if (gamma)
        args << "-channel"
             << "RGB"
             << "-evaluate"
             << "pow"
             << "0.58823529411764705"
             << "+channel";
    const std::string out = dir.Path("flat.pam");
    args << "-depth"
         << "8" << QString::fromStdString("PAM:" + out);
    dir.Run("convert", args);
    return ReadNetpbm(out);
}

// The layers cover hidden and zero-opacity layers, negative offsets, layers larger than the
// document and a translucent overlay at partial opacity. The flat picture must match ImageMagick
// within 2 on every visible channel.
TEST(LayeredFlattening, EqualsImageMagickChain)
{
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    std::vector<TestLayer> layers = {
        {Pattern(40, 30, 1, false), Op::boMultiply, 255, true, {0, 0}}, // drawn normally whatever it says
        {Pattern(40, 30, 2, false), Op::boLinearBlend, 255, false, {0, 0}},
        {Pattern(20, 20, 3, true), Op::boMultiply, 255, true, {-5, -6}},
        {Pattern(40, 30, 4, false), Op::boScreen, 0, true, {0, 0}},
        {Pattern(25, 15, 5, false), Op::boScreen, 255, true, {30, 20}},
        {Pattern(50, 40, 6, true), Op::boOverlay, 160, true, {-3, 4}},
    };
    QueryDocument document(40, 30, layers);
    const TBGRABitmap flat = document.ComputeFlatImage();
    ASSERT_EQ(flat.Width(), 40);
    ASSERT_EQ(flat.Height(), 30);
    OracleDir dir;
    EXPECT_LE(LargestVisibleDifference(flat, ImageMagickChain(dir, 40, 30, layers, false)), 2);
}

TEST(LayeredFlattening, WithoutLinearBlendNormalLayersMixInTheGammaSpace)
{
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::vector<TestLayer> layers = {
        {Pattern(40, 30, 1, true), Op::boTransparent, 255, true, {0, 0}},
        {Pattern(20, 20, 3, true), Op::boTransparent, 255, true, {-5, -6}},
        {Pattern(30, 25, 5, false), Op::boTransparent, 128, true, {12, 9}},
    };
    QueryDocument document(40, 30, layers);
    // With linear blending off, normal layers match the gamma-space chain; switched on, the same
    // document matches the plain chain.
    document.SetLinearBlend(false);
    OracleDir dir;
    EXPECT_LE(LargestVisibleDifference(document.ComputeFlatImage(), ImageMagickChain(dir, 40, 30, layers, true)), 2);
    document.SetLinearBlend(true);
    EXPECT_LE(LargestVisibleDifference(document.ComputeFlatImage(), ImageMagickChain(dir, 40, 30, layers, false)), 2);
}

// A zero or negative width or height yields an empty picture even when a layer exists.
TEST(LayeredFlattening, DocumentWithoutAreaGivesEmptyPicture)
{
    for (const auto &[w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, 5}}) {
        QueryDocument document(w, h, {{Pattern(4, 4, 1, false), Op::boTransparent, 255, true, {}}});
        EXPECT_TRUE(document.ComputeFlatImage().Empty()) << w << " x " << h;
    }
}

// ---- The storing document ----

// Draws a 2 x 2 red square where the matrix puts the origin, and counts its renderings.
class SquareOriginal : public TBGRALayerCustomOriginal {
public:
    explicit SquareOriginal(int *renders) : renders_(renders) {}
    void Render(TBGRABitmap &target, const TAffineMatrix &matrix) const override
    {
        ++*renders_;
        // The matrix maps the origin to the square's corner. The coordinates are truncated to
        // whole pixels and anything outside the target is skipped.
        const TPointF origin = matrix * TPointF{0, 0};
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const int x = static_cast<int>(origin.x) + dx, y = static_cast<int>(origin.y) + dy;
                if (x >= 0 && y >= 0 && x < target.Width() && y < target.Height())
                    target.SetPixelAt(x, y, BGRA(255, 0, 0));
            }
    }

private:
    int *renders_;
};

// Layer names default to "Layer " plus the 1-based position. A shared layer is stored by pointer,
// so LayerBitmap returns the very object passed in. Indices outside the list raise ERangeError.
TEST(LayeredBitmap, StoresLayersAndTheirProperties)
{
    TBGRALayeredBitmap document(8, 6);
    auto shared = std::make_shared<const TBGRABitmap>(2, 2, BGRA(0, 0, 255));
    EXPECT_EQ(document.AddOwnedLayer(std::make_unique<TBGRABitmap>(8, 6, BGRA(0, 255, 0)), 200), 0);
    EXPECT_EQ(document.AddSharedLayer(shared), 1);
    EXPECT_EQ(document.LayerName(1), "Layer 2");
    EXPECT_EQ(document.LayerOpacity(0), 200);
    EXPECT_EQ(document.LayerBlendOperation(1), Op::boTransparent);
    EXPECT_TRUE(document.LayerVisible(1));
    document.SetLayerName(1, "blue");
    document.SetLayerOffset(1, {7, 5});
    document.SetLayerBlendOperation(1, Op::boMultiply);
    document.SetLayerVisible(0, false);
    EXPECT_EQ(document.LayerName(1), "blue");
    EXPECT_EQ(document.LayerOffset(1), (TPoint{7, 5}));
    EXPECT_EQ(&document.LayerBitmap(1), shared.get());
    EXPECT_THROW(document.LayerName(2), ERangeError);
    EXPECT_THROW(document.SetLayerOpacity(-1, 0), ERangeError);

    // Multiply over nothing shows the layer itself; the hidden green layer is left out.
    const TBGRABitmap flat = document.ComputeFlatImage();
    // The blue 2 x 2 layer at offset (7, 5) overlaps the 8 x 6 document only at (7, 5); (6, 5)
    // shows nothing because the green layer is hidden.
    EXPECT_EQ(flat.GetPixelAt(7, 5), BGRA(0, 0, 255));
    EXPECT_EQ(flat.GetPixelAt(6, 5), BGRAPixelTransparent);

    document.Clear();
    EXPECT_EQ(document.LayerCount(), 0);
    EXPECT_EQ(document.DocumentWidth(), 0);
}

// Adding an original does not render it. RenderLayerFromOriginal renders once at the document
// size. Flattening then uses that stored bitmap, so the render count stays 1.
TEST(LayeredBitmap, LayersFromOriginalsRenderAtTheDocumentSizeUnderTheirMatrix)
{
    int renders = 0;
    TBGRALayeredBitmap document(10, 8);
    const int index = document.AddLayerFromOwnedOriginal(std::make_unique<SquareOriginal>(&renders));
    EXPECT_TRUE(document.LayerHasOriginal(index));
    EXPECT_EQ(renders, 0);
    document.SetLayerOriginalMatrix(index, AffineMatrixTranslation(3, 4));
    EXPECT_EQ(document.LayerOriginalMatrix(index), AffineMatrixTranslation(3, 4));
    document.RenderLayerFromOriginal(index);
    EXPECT_EQ(renders, 1);
    const TBGRABitmap &rendered = document.LayerBitmap(index);
    EXPECT_EQ(rendered.Width(), 10);
    EXPECT_EQ(rendered.Height(), 8);
    EXPECT_EQ(rendered.GetPixelAt(3, 4), BGRA(255, 0, 0));
    EXPECT_EQ(rendered.GetPixelAt(2, 4), BGRAPixelTransparent);
    EXPECT_EQ(document.ComputeFlatImage().GetPixelAt(4, 5), BGRA(255, 0, 0));
    EXPECT_EQ(renders, 1);
}

// ---- The document budget; also run under an allocation limit (tests/CMakeLists.txt) ----

class LayeredBudget : public ::testing::Test {
protected:
    // 2^16 pixels per picture gives a budget of 2^18 for a whole document.
    void SetUp() override { CheckedSize::SetMaxPixelCount(uint64_t{1} << 16); }
    void TearDown() override { CheckedSize::SetMaxPixelCount(CheckedSize::DefaultMaxPixelCount); }
};

TEST_F(LayeredBudget, DocumentSizeOutsideThePictureLimitIsRefusedBeforeAllocating)
{
    // Restores the default limit to test the single-picture limit rather than the lowered budget.
    // Refused sizes, including negative ones, leave the earlier size unchanged.
    CheckedSize::SetMaxPixelCount(CheckedSize::DefaultMaxPixelCount);
    EXPECT_THROW(TBGRALayeredBitmap(65536, 32768), EImageTooLarge);
    TBGRALayeredBitmap document(10, 10);
    EXPECT_THROW(document.SetSize(65536, 32768), EImageTooLarge);
    EXPECT_THROW(document.SetSize(-1, 10), EImageTooLarge);
    EXPECT_EQ(document.DocumentWidth(), 10);
    EXPECT_EQ(document.DocumentHeight(), 10);
    // A document that only announces a huge size is refused when flattening, before any
    // allocation.
    QueryDocument announced(65536, 32768, {});
    EXPECT_THROW(announced.ComputeFlatImage(), EImageTooLarge);
}

// Each 256 x 256 original is charged 2^16 pixels. Four of them fill the 2^18 budget, so a fifth
// original and even a 1 x 1 owned layer are refused. No render occurs, so originals are charged
// before rendering.
TEST_F(LayeredBudget, LayerPastTheBudgetLeavesTheDocumentAsItWas)
{
    int renders = 0;
    TBGRALayeredBitmap document(256, 256);
    for (int i = 0; i < 4; ++i)
        document.AddLayerFromOwnedOriginal(std::make_unique<SquareOriginal>(&renders));
    EXPECT_THROW(document.AddLayerFromOwnedOriginal(std::make_unique<SquareOriginal>(&renders)), EImageTooLarge);
    EXPECT_THROW(document.AddOwnedLayer(std::make_unique<TBGRABitmap>(1, 1)), EImageTooLarge);
    EXPECT_THROW(document.RequireRoomForLayer(1 << 20, 1 << 20), EImageTooLarge);
    EXPECT_EQ(document.LayerCount(), 4);
    EXPECT_EQ(renders, 0);

    // Layers of any size count, not the document's size: three full pictures leave room for one more.
    TBGRALayeredBitmap small(16, 16);
    for (int i = 0; i < 3; ++i)
        small.AddOwnedLayer(std::make_unique<TBGRABitmap>(256, 256));
    EXPECT_NO_THROW(small.RequireRoomForLayer(256, 256));
    EXPECT_THROW(small.RequireRoomForLayer(256, 257), EImageTooLarge);
    small.AddOwnedLayer(std::make_unique<TBGRABitmap>(256, 256));
    EXPECT_THROW(small.RequireRoomForLayer(1, 1), EImageTooLarge);
}

// The budget of 2^18 pixels holds 64 layers of a 64 x 64 tile's charge, however few pixels they have.
TEST_F(LayeredBudget, EveryLayerCountsAtLeastASmallTile)
{
    // A 1 x 1 layer and a 0 x 2^20 layer are each charged a 64 x 64 tile of 4096 pixels. So 64
    // layers use exactly 2^18 and nothing more fits, not even an empty request.
    TBGRALayeredBitmap document(1, 1);
    for (int i = 0; i < 32; ++i) {
        document.AddOwnedLayer(std::make_unique<TBGRABitmap>(1, 1));
        document.AddOwnedLayer(std::make_unique<TBGRABitmap>(0, 1 << 20));
    }
    EXPECT_THROW(document.RequireRoomForLayer(0, 0), EImageTooLarge);
    EXPECT_THROW(document.AddOwnedLayer(std::make_unique<TBGRABitmap>(1, 1)), EImageTooLarge);
    EXPECT_EQ(document.LayerCount(), 64);

    // Three full pictures use 196608 pixels and leave 65536, room for sixteen 4096-pixel tiles, so
    // the seventeenth 2 x 2 layer is refused.
    TBGRALayeredBitmap mixed(1, 1);
    for (int i = 0; i < 3; ++i)
        mixed.AddOwnedLayer(std::make_unique<TBGRABitmap>(256, 256));
    for (int i = 0; i < 16; ++i)
        mixed.AddOwnedLayer(std::make_unique<TBGRABitmap>(2, 2));
    EXPECT_THROW(mixed.AddOwnedLayer(std::make_unique<TBGRABitmap>(2, 2)), EImageTooLarge);
}

// Five 2^16-pixel layers exceed the 2^18 budget, while four fit exactly.
TEST_F(LayeredBudget, FlatteningStopsAtTheBudget)
{
    std::vector<TestLayer> layers(5, TestLayer{TBGRABitmap(256, 256), Op::boTransparent, 255, true, {}});
    QueryDocument document(256, 256, layers);
    EXPECT_THROW(document.ComputeFlatImage(), EImageTooLarge);
    layers.pop_back();
    EXPECT_NO_THROW(QueryDocument(256, 256, layers).ComputeFlatImage());
}

// ---- Load listeners and document classes by extension ----

class RecordingListener : public TLayeredLoadListener {
public:
    void LoadStartedFromFile(const std::string &fileName) override { events.push_back("start " + fileName); }
    void LoadStartedFromStream() override { events.push_back("start stream"); }
    void LoadProgress(int percent) override { events.push_back(std::to_string(percent) + "%"); }
    void LoadEnded() override { events.push_back("end"); }
    std::vector<std::string> events;
};

class ListenedDocument : public TBGRALayeredBitmap {
public:
    // The scope is held for the whole load, so its end is reported even when Load raises.
    void LoadFromFile(const std::string &fileName) override
    {
        const auto scope = TLayeredLoadScope::ForFile(fileName);
        Load(scope);
    }
    void LoadFromStream(TStream &) override
    {
        const auto scope = TLayeredLoadScope::ForStream();
        Load(scope);
    }
    bool fail = false;

private:
    void Load(const TLayeredLoadScope &scope)
    {
        scope.Progress(50);
        if (fail)
            throw Exception("Damaged document");
        scope.Progress(100);
    }
};

// The failing stream load reports only 50% before its end. Loads after the listener is removed add
// nothing to the record.
TEST(LayeredLoadListeners, SeeStartProgressAndEndAlsoWhenTheLoadRaises)
{
    RecordingListener listener;
    AddLayeredLoadListener(&listener);
    ListenedDocument document;
    document.LoadFromFile("picture.ora");
    TMemoryStream stream;
    document.fail = true;
    EXPECT_THROW(document.LoadFromStream(stream), Exception);
    RemoveLayeredLoadListener(&listener);
    document.fail = false;
    document.LoadFromFile("unheard.ora");
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"start picture.ora", "50%", "100%", "end", "start stream", "50%", "end"}));
}

// Lookups ignore case and a leading dot. Readers and writers are kept apart, so a reader
// registration does not make a writer available.
TEST(LayeredDocumentClasses, FoundByExtensionWithoutRegardToCase)
{
    RegisterLayeredDocumentReader("oXo", [] { return std::make_unique<ListenedDocument>(); });
    for (const char *extension : {"OXO", "oxo", ".oXo"}) {
        const LayeredDocumentFactory factory = FindLayeredDocumentReader(extension);
        ASSERT_TRUE(factory) << extension;
        EXPECT_NE(dynamic_cast<ListenedDocument *>(factory().get()), nullptr);
    }
    EXPECT_FALSE(FindLayeredDocumentWriter("oXo"));
    EXPECT_FALSE(FindLayeredDocumentReader("oxo2"));
    RegisterLayeredDocumentWriter("OXO", [] { return std::make_unique<TBGRALayeredBitmap>(); });
    EXPECT_TRUE(FindLayeredDocumentWriter("oXo"));
}

// A plain TBGRALayeredBitmap cannot save; SaveToFile raises and no file is created.
TEST(LayeredBitmap, DocumentsThatCannotSaveRaiseAndLeaveNoFile)
{
    OracleDir dir;
    TBGRALayeredBitmap document(4, 4);
    const std::string path = dir.Path("out.layers");
    EXPECT_THROW(document.SaveToFile(path), Exception);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

} // namespace
