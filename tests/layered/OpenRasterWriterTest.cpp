#include "BGRAOpenRaster.h"

#include "Exceptions.h"
#include "ImageFormatRegistry.h"
#include "ImageOracle.h"
#include "LayeredDocuments.h"
#include "OraBuilders.h"
#include "RegisterFormats.h"
#include "RegisterLayeredFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace oratest;
using Op = TBlendOperation;

void RegisterAll()
{
    static const bool registered = (RegisterImageFormats(), RegisterLayeredFormats(), true);
    (void)registered;
}

Bytes Saved(TBGRAOpenRasterDocument &document)
{
    TMemoryStream stream;
    document.SaveToStream(stream);
    return stream.Bytes();
}

std::unique_ptr<TBGRAOpenRasterDocument> Reloaded(const Bytes &file)
{
    TMemoryStream stream(file);
    auto document = std::make_unique<TBGRAOpenRasterDocument>();
    document->LoadFromStream(stream);
    return document;
}

const Bytes &Member(const Members &members, const std::string &name)
{
    for (const auto &member : members)
        if (member.first == name)
            return member.second;
    static const Bytes none;
    ADD_FAILURE() << "no member " << name;
    return none;
}

TBGRABitmap Decoded(const Bytes &png)
{
    TMemoryStream stream(png);
    TBGRABitmap picture;
    TUniversalDrawer::LoadFromStream(picture, stream);
    return picture;
}

bool SamePixels(const TBGRABitmap &a, const TBGRABitmap &b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Data(), a.Data() + a.PixelCount(), b.Data());
}

// Two layers over a 6 x 4 document: a translucent one at an offset over an opaque one.
std::unique_ptr<TBGRAOpenRasterDocument> TwoLayerDocument()
{
    RegisterAll();
    auto document = std::make_unique<TBGRAOpenRasterDocument>(6, 4);
    document->AddOwnedLayer(std::make_unique<TBGRABitmap>(Pattern(6, 4, 1, false)));
    const int top = document->AddOwnedLayer(std::make_unique<TBGRABitmap>(Pattern(3, 2, 2, true)), 100);
    document->SetLayerOffset(top, {2, -1});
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
    ASSERT_EQ(testsupport::RunProgram("unzip", {"-Z1", QString::fromStdString(path)}, &names), 0);
    EXPECT_EQ(names.toStdString(), "mimetype\nstack.xml\nmergedimage.png\nThumbnails/thumbnail.png\n"
                                   "data/layer1.png\ndata/layer0.png\n");
    ASSERT_EQ(testsupport::RunProgram("unzip", {"-Zv", QString::fromStdString(path)}, &verbose), 0);
    EXPECT_EQ(verbose.count("compression method:                             none (stored)"), 6)
        << verbose.toStdString();

    const Members members = ReadZipMembers(testsupport::ReadFileBytes(path));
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
    const TBGRABitmap flat = document->ComputeFlatImage();
    const Members members = ReadZipMembers(Saved(*document));
    OracleDir dir;
    const OraclePicture oracle = dir.DecodeWithImageMagick(dir.Save("merged.png", Member(members, "mergedimage.png")));
    ASSERT_EQ(oracle.width, 6);
    ASSERT_EQ(oracle.height, 4);
    EXPECT_EQ(LargestVisibleDifference(flat, oracle), 0);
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
    for (int i = 0; i < 256; ++i) {
        const int index = document.AddOwnedLayer(std::make_unique<TBGRABitmap>(1, 1, BGRA(i, 0, 0)), uint8_t(i));
        document.SetLayerName(index, "L" + std::to_string(i));
        document.SetLayerVisible(index, i % 3 != 0);
        document.SetLayerOffset(index, {i - 128, 1000 - i});
        document.SetLayerBlendOperation(index, static_cast<Op>(i % BlendOperationCount));
    }
    for (const bool linear : {true, false}) {
        document.SetLinearBlend(linear);
        const auto back = Reloaded(Saved(document));
        ASSERT_EQ(back->LayerCount(), 256);
        EXPECT_EQ(back->LinearBlend(), linear);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(back->LayerName(i), "L" + std::to_string(i));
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
    class Listener : public TLayeredLoadListener {
    public:
        Listener() { AddLayeredLoadListener(this); }
        ~Listener() override { RemoveLayeredLoadListener(this); }
        void LoadStartedFromFile(const std::string &) override { events.push_back("file"); }
        void LoadStartedFromStream() override { events.push_back("start"); }
        void LoadProgress(int percent) override { events.push_back(std::to_string(percent)); }
        void LoadEnded() override { events.push_back("end"); }
        std::vector<std::string> events;
    } listener;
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
    TUniversalDrawer::SaveToFile(picture, path);
    TBGRABitmap back;
    TUniversalDrawer::LoadFromFile(back, path, {loKeepTransparentRGB});
    EXPECT_TRUE(SamePixels(back, Decoded(PngOf(picture))));
    const auto document = Reloaded(testsupport::ReadFileBytes(path));
    EXPECT_EQ(document->LayerCount(), 1);

    // An empty picture cannot be stored as a PNG layer: the save fails and the old file stays.
    const Bytes before = testsupport::ReadFileBytes(path);
    TBGRABitmap empty;
    EXPECT_THROW(TUniversalDrawer::SaveToFile(empty, path), Exception);
    EXPECT_EQ(testsupport::ReadFileBytes(path), before);

    // Other images go through their 16-bit colours.
    TFPMemoryImage image(2, 1);
    image.SetColor(1, 0, BGRAToFPColor(BGRA(7, 8, 9, 200)));
    TMemoryStream stream;
    CreateImageFormatWriter(ifOpenRaster, true)->WriteImage(&stream, &image);
    EXPECT_EQ(Reloaded(stream.Bytes())->LayerBitmap(0).GetPixelAt(1, 0), BGRA(7, 8, 9, 200));
}

} // namespace
