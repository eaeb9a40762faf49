/*
 * Exercises the load and save path of registered image file formats. Loading probes the stream
 * content and the first accepting format decodes it. Failures come back as EImagingError messages
 * that name the stream, memory block or file. A failed load leaves the graphic's earlier picture
 * in place. The fixture registers the test format first and then GreedyFormat, which also accepts
 * "TS" data. That order makes the test format win whenever both accept. Saving converts pictures
 * to what the format can write, and a failed save leaves an existing file untouched.
 */
#include "ImagingConversion.h"
#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"
#include "ImagingOptions.h"
#include "ImagingTestFormat.h"
#include "PictureFormats.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Imaging;
using testing::MatchesRegex;

namespace {

// Accepts everything that starts with "TS", so it competes with the test format.
class GreedyFormat : public TImageFileFormat {
public:
    // Reads at most two bytes and seeks back by the count actually read, so a stream shorter than
    // two bytes is restored as well. Data starting with "TST1" reaches this probe only after the
    // test format has declined it.
    bool ProbeStream(TStream *stream) override
    {
        char magic[2] = {};
        const int64_t read = stream->Read(magic, 2);
        stream->Seek(-read);
        return read == 2 && magic[0] == 'T' && magic[1] == 'S';
    }
    // Ignores the content and the only-first flag and always yields one 1 x 1 grey pixel of 77.
    // That gives RGBA 77, 77, 77, 255 in the first test.
    bool DecodeImages(TStream &, TDynImageDataArray &images, bool) override
    {
        TImageData image;
        AllocateImage(1, 1, ifGray8, image);
        image.Bits = {77};
        images.push_back(std::move(image));
        return true;
    }

protected:
    // Declares loading only, which is why SaveToStream on this format raises the "does not support
    // saving images" message.
    void DeclareFormat() override
    {
        SetName("Greedy");
        SetFeatures({ffLoad});
        SetFormatMasks("*.grd");
    }
};

// A std::string built from a literal stops at the first NUL byte, so content with embedded zeros
// needs an explicit length.
std::vector<uint8_t> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

// Registers the test classes for one test and takes them out again.
class ImagingRoadTest : public testing::Test {
protected:
    // RegisterFileFormat takes ownership. Only raw pointers are kept, for identity checks and for
    // unregistering in TearDown. The test format is registered before the greedy one, so it is
    // probed first and wins on "TST1" data.
    void SetUp() override
    {
        RegisterKitOptions();
        auto test = TImageFileFormat::CreateFileFormat<TTestImagingFormat>();
        auto greedy = TImageFileFormat::CreateFileFormat<GreedyFormat>();
        test_ = test.get();
        greedy_ = greedy.get();
        RegisterFileFormat(std::move(test));
        RegisterFileFormat(std::move(greedy));
        ASSERT_TRUE(dir_.isValid());
    }
    // Removes both formats so that the next test's SetUp does not add a second copy of each to the
    // registry.
    void TearDown() override
    {
        UnregisterFileFormat(test_);
        UnregisterFileFormat(greedy_);
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void. The QFile closes, and so flushes, when it goes out of scope at return.
    std::string Write(const std::string &name, const std::string &content) const
    {
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        return path;
    }

    // The graphic's picture as R, G, B, A bytes.
    static std::vector<uint8_t> Rgba(const TImagingGraphic &graphic)
    {
        // AssignTo hands the picture to a BGRA bitmap. An empty graphic yields an empty vector,
        // which is what the failure test compares against after each refused load.
        TBGRABitmap bitmap;
        graphic.AssignTo(bitmap);
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < bitmap.PixelCount(); ++i) {
            const TBGRAPixel p = bitmap.Data()[i];
            bytes.insert(bytes.end(), {p.red, p.green, p.blue, p.alpha});
        }
        return bytes;
    }

    // Only EImagingError is caught, so any other exception type escapes and fails the test.
    static std::string MessageOfLoad(TImagingGraphic &graphic, const std::string &path)
    {
        try {
            graphic.LoadFromFile(path);
        } catch (const EImagingError &error) {
            return error.what();
        }
        return "no error";
    }

    // Checked in SetUp; every file a test writes lives here and is removed with it.
    QTemporaryDir dir_;
    TTestImagingFormat *test_ = nullptr;
    GreedyFormat *greedy_ = nullptr;
};

// The same grey 2 x 1 content decodes identically under the format's own extension, a foreign
// extension, the greedy extension and no extension. So the name never picks the format. "TSxx" is
// not test data, so the test format declines it and the greedy format decodes its single pixel of
// 77.
TEST_F(ImagingRoadTest, ContentDecidesWhateverTheNameAndTheFirstAcceptingProbeWins)
{
    for (const char *name : {"a.tst", "a.dds", "a.grd", "no-extension"}) {
        SCOPED_TRACE(name);
        TImagingBitmap graphic;
        graphic.LoadFromFile(Write(name, "TST1G\x02\x01\x10\x20"));
        EXPECT_EQ(Rgba(graphic), (std::vector<uint8_t>{0x10, 0x10, 0x10, 255, 0x20, 0x20, 0x20, 255}));
    }
    TImagingBitmap greedy;
    greedy.LoadFromFile(Write("b.tst", "TSxx"));
    EXPECT_EQ(Rgba(greedy), (std::vector<uint8_t>{77, 77, 77, 255}));
}

// At position 2 the probes see "TST1G" and report "tst", then restore position 2. At position 0
// they see ".." and nothing accepts, giving an empty name. The extension lookup ignores case
// ("TS2" finds the test format) and an empty extension finds nothing.
TEST_F(ImagingRoadTest, ProbesAndTheFormatChoiceLeaveThePositionWhereItWas)
{
    TMemoryStream stream(Bytes("..TST1G"));
    stream.SetPosition(2);
    EXPECT_EQ(DetermineStreamFormat(stream), "tst");
    EXPECT_EQ(stream.Position(), 2);
    stream.SetPosition(0);
    EXPECT_EQ(DetermineStreamFormat(stream), "");
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(FindImageFileFormatByExt("TS2"), test_);
    EXPECT_EQ(FindImageFileFormatByExt(""), nullptr);
}

// The "*.*" mask stays in Masks but adds no entry to Extensions. A format made without a metadata
// object uses the global one, while one made with its own object keeps that object.
TEST_F(ImagingRoadTest, MasksAreLowerCasedAndAStarExtensionIsNoExtension)
{
    EXPECT_EQ(test_->Masks(), (std::vector<std::string>{"*.tst", "*.ts2", "*.*"}));
    EXPECT_EQ(test_->Extensions(), (std::vector<std::string>{"tst", "ts2"}));
    EXPECT_EQ(&test_->Metadata(), &GlobalMetadata());
    TMetadata own;
    EXPECT_EQ(&TImageFileFormat::CreateFileFormat<TTestImagingFormat>(&own)->Metadata(), &own);
}

// The picture loaded here (one grey pixel 0x42) must survive every failing load below unchanged.
TEST_F(ImagingRoadTest, FailuresRaiseTheRoadsMessagesAndLeaveThePictureAsItWas)
{
    TImagingBitmap graphic;
    graphic.LoadFromFile(Write("shown.tst", "TST1G\x01\x01\x42"));
    const std::vector<uint8_t> shown = Rgba(graphic);

    struct Case {
        const char *name;
        std::string content;
        std::string pattern;
    };
    // Written before the table so the exact path can be embedded in the expected message; the loop
    // rewrites the same content.
    const std::string declined = Write("declined.tst", "TST1F");
    const Case cases[] = {
        {"empty.tst", "", "Input stream has no data\\. Check Position property\\."},
        {"raising.tst", "TST1R",
         "Error while loading images from stream 0x[0-9a-f]+ \\(file format: tst\\)\\. Exception Message: Broken "
         "test data\\."},
        {"short.tst", "TST1G\x05\x05",
         "Error while loading images from stream 0x[0-9a-f]+ \\(file format: tst\\)\\. Exception Message: .+"},
        {"declined.tst", "TST1F", "File \"" + declined + "\" is not valid image in \"Test Format\" format\\."},
        {"invalid.tst", "TST1V", "File \".*invalid\\.tst\" is not valid image in \"Test Format\" format\\."},
        {"unknown.tst", "PK\x03\x04", "The image format is unknown\\."},
    };
    // Empty data fails before any probe. A raising decoder has its message wrapped with the stream
    // and format name. "G" with 5 x 5 declared and no pixels fails inside decoding. A declining
    // ("F") or invalid ("V") result names the file. A zip header matches no format.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(MessageOfLoad(graphic, Write(c.name, c.content)), MatchesRegex(c.pattern));
        EXPECT_EQ(Rgba(graphic), shown);
    }
}

// The format is called directly, so no probe screens the "XXXX" data. Its own validity check
// produces the inner message, phrased for a stream or for a memory block with its byte count.
TEST_F(ImagingRoadTest, TheStreamAndMemoryFormsNameWhatTheyRead)
{
    TDynImageDataArray images;
    TMemoryStream stream(Bytes("XXXX"));
    try {
        test_->LoadFromStream(stream, images);
        FAIL();
    } catch (const EImagingError &error) {
        EXPECT_THAT(error.what(), MatchesRegex("Error while loading images from stream 0x[0-9a-f]+ \\(file format: "
                                               "tst\\)\\. Exception Message: Stream 0x[0-9a-f]+ does not contain "
                                               "valid image in \"Test Format\" format\\."));
    }
    const std::vector<uint8_t> bytes = Bytes("XXXX");
    try {
        test_->LoadFromMemory(bytes.data(), 4, images);
        FAIL();
    } catch (const EImagingError &error) {
        EXPECT_THAT(error.what(),
                    MatchesRegex("Error while loading images from memory 0x[0-9a-f]+ \\(4 Bytes\\) \\(file format: "
                                 "tst\\)\\. Exception Message: Memory 0x[0-9a-f]+ \\(4 Bytes\\) does not contain "
                                 "valid image in \"Test Format\" format\\."));
    }
    const std::string path = Write("raising.tst", "TST1R");
    try {
        test_->LoadFromFile(path, images);
        FAIL();
    } catch (const EImagingError &error) {
        // The file form quotes the path and replaces the stream address, so the whole message can
        // be compared literally.
        EXPECT_EQ(std::string(error.what()), "Error while loading images from file \"" + path +
                                                 "\" (file format: tst). Exception Message: Broken test data.");
    }
    // A raising decoder leaves the stream where the load began.
    TMemoryStream raising(Bytes("..TST1R"));
    // Starting at 2 rather than 0 shows the position is restored to where the load began, not
    // rewound to the start.
    raising.SetPosition(2);
    EXPECT_THROW(test_->LoadFromStream(raising, images), EImagingError);
    EXPECT_EQ(raising.Position(), 2);
    EXPECT_TRUE(images.empty());
}

// TSingleImage asks the decoder for the first image only. A full LoadFromStream of the same "M"
// data returns both images, and a graphic shows only the first one, a red pixel.
TEST_F(ImagingRoadTest, OnlyTheFirstImageIsKeptAndTheDecoderKnowsItIsWanted)
{
    TSingleImage single;
    TMemoryStream stream(Bytes("TST1M"));
    ASSERT_TRUE(single.LoadFromStream(stream));
    EXPECT_TRUE(test_->lastOnlyFirstImage);
    EXPECT_EQ(single.Image.Width, 1);
    EXPECT_EQ(single.Chosen, test_);

    TDynImageDataArray images;
    stream.SetPosition(0);
    ASSERT_TRUE(test_->LoadFromStream(stream, images));
    EXPECT_FALSE(test_->lastOnlyFirstImage);
    EXPECT_EQ(images.size(), 2u);

    TImagingBitmap graphic;
    graphic.LoadFromFile(Write("multi.tst", "TST1M"));
    EXPECT_EQ(Rgba(graphic), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// Each kind is turned into RGBA on hand-over. A palette entry's alpha is kept (0x80), binary 1
// becomes white, and the X channel of X8R8G8B8 becomes alpha 255.
TEST_F(ImagingRoadTest, HandOversGiveRgbaOfEveryKind)
{
    struct Case {
        const char *what;
        std::string content;
        std::vector<uint8_t> rgba;
    };
    const Case cases[] = {
        {"indexed", "TST1I", {255, 0, 0, 255, 0x10, 0x20, 0x30, 0x80}},
        {"binary, 1 white", "TST1B", {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"X8R8G8B8 opaque", "TST1X", {30, 20, 10, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TImagingBitmap graphic;
        graphic.LoadFromFile(Write("p.tst", c.content));
        EXPECT_EQ(Rgba(graphic), c.rgba);
    }
}

// The override format is reset before the result is asserted, so a failing assertion cannot leave
// the option set for later tests. The luma below is 8.97 + 11.74 + 1.14 = 21.85, rounded to 22.
TEST_F(ImagingRoadTest, LoadedImagesTakeTheFormatOfOption129)
{
    TSingleImage single;
    TMemoryStream stream(Bytes("TST1X"));
    ASSERT_TRUE(SetOption(ImagingLoadOverrideFormat, ifGray8));
    const bool loaded = single.LoadFromStream(stream);
    SetOption(ImagingLoadOverrideFormat, ifUnknown);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(single.Image.Format, ifGray8);
    // 0.299 * 30 + 0.587 * 20 + 0.114 * 10
    EXPECT_EQ(single.Image.Bits, std::vector<uint8_t>{22});
}

// The grey load adds a "Mode" item to the global metadata. The following indexed load starts from
// an empty list, so the item is gone afterwards.
TEST_F(ImagingRoadTest, EachLoadStartsWithAnEmptyMetadataList)
{
    TDynImageDataArray images;
    TMemoryStream grey(Bytes(std::string("TST1G\x01\x01\x05", 8)));
    ASSERT_TRUE(test_->LoadFromStream(grey, images));
    EXPECT_NE(GlobalMetadata().MetaItem("Mode"), nullptr);
    TMemoryStream indexed(Bytes("TST1I"));
    ASSERT_TRUE(test_->LoadFromStream(indexed, images));
    EXPECT_EQ(GlobalMetadata().MetaItem("Mode"), nullptr);
}

// The bytes are stored B, G, R, A, so the first pixel has red 30, green 20 and blue 10. The test
// format writes grey, so it is saved as 0.299 * 30 + 0.587 * 20 + 0.114 * 10 = 21.85, rounded to
// 22, and the black pixel as 0. The caller's image keeps its own format, so the conversion works
// on a copy.
TEST_F(ImagingRoadTest, SavingConvertsWhatTheFormatCannotWriteAndKeepsFilesOnFailure)
{
    TImageData colour;
    AllocateImage(2, 1, ifA8R8G8B8, colour);
    colour.Bits = {10, 20, 30, 255, 0, 0, 0, 255};
    TDynImageDataArray images{colour};
    std::vector<uint8_t> memory;
    ASSERT_TRUE(test_->SaveToMemory(memory, images, 7)); // outside the array: the first image
    EXPECT_EQ(memory, (std::vector<uint8_t>{'T', 'S', 'T', '1', 'G', 2, 1, 22, 0}));
    EXPECT_EQ(images[0].Format, ifA8R8G8B8);

    // Option 130 converts first; a grey picture is written as it is.
    ASSERT_TRUE(SetOption(ImagingSaveOverrideFormat, ifBinary));
    // Converting to binary first turns both dark pixels into 0, and that binary picture is then
    // written as grey zeros.
    const bool saved = test_->SaveToMemory(memory, images);
    SetOption(ImagingSaveOverrideFormat, ifUnknown);
    ASSERT_TRUE(saved);
    EXPECT_EQ(memory, (std::vector<uint8_t>{'T', 'S', 'T', '1', 'G', 2, 1, 0, 0}));

    const std::string path = Write("kept.tst", "old content");
    TDynImageDataArray invalid(1);
    // One default, empty image and an empty array both make SaveToFile return false without
    // touching the existing file. A valid save then writes the 9-byte header and pixels.
    EXPECT_FALSE(test_->SaveToFile(path, invalid));
    TDynImageDataArray nothing;
    EXPECT_FALSE(test_->SaveToFile(path, nothing));
    QFile kept(QString::fromStdString(path));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().toStdString(), "old content");
    kept.close();
    ASSERT_TRUE(test_->SaveToFile(path, images));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().size(), 9);

    try {
        // The temporary stream from make_unique lives until the end of the full expression, long
        // enough for the save to raise.
        greedy_->SaveToStream(*std::make_unique<TMemoryStream>(), images);
        FAIL();
    } catch (const EImagingError &error) {
        EXPECT_THAT(error.what(), MatchesRegex("Error while saving images to stream 0x[0-9a-f]+ \\(file format: "
                                               "grd\\)\\. Exception Message: Image Format \"Greedy\" does not "
                                               "support saving images\\."));
    }
}

// The all-in-one registration gives "ts2" a generic TImagingGraphic entry. Registering a graphic
// class for "ts2" then replaces the entries for every extension of the owning format (tst and
// ts2), naming them after the format. An extension that no registered format claims gets no entry
// at all.
TEST_F(ImagingRoadTest, PictureEntriesNameTheKitsGraphicClasses)
{
    RegisterImagingGraphicAllInOne();
    const TPictureFileFormat *entry = FindPictureFileFormat("ts2");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Description, "Imaging Graphic AllInOne");
    EXPECT_NE(dynamic_cast<TImagingGraphic *>(entry->Create().get()), nullptr);

    RegisterImagingGraphicClass("ts2", [] { return std::make_unique<TImagingBitmap>(); });
    for (const char *extension : {"tst", "ts2"}) {
        SCOPED_TRACE(extension);
        entry = FindPictureFileFormat(extension);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Description, "Test Format");
        EXPECT_NE(dynamic_cast<TImagingBitmap *>(entry->Create().get()), nullptr);
    }
    RegisterImagingGraphicClass("unclaimed", [] { return std::make_unique<TImagingBitmap>(); });
    EXPECT_EQ(FindPictureFileFormat("unclaimed"), nullptr);
}

// A format that overrides nothing has the default name, no load feature and a probe that refuses
// even a null stream. Both coding methods raise a message naming that default. It is created
// without registering, so the fixture is not needed.
TEST(ImagingFileFormatBase, DeclaresNothingAndSupportsNothing)
{
    struct Bare : TImageFileFormat {};
    auto bare = TImageFileFormat::CreateFileFormat<Bare>();
    EXPECT_EQ(bare->Name(), "Unknown and unsupported format");
    EXPECT_FALSE(bare->Features().Contains(ffLoad));
    EXPECT_FALSE(bare->ProbeStream(nullptr));
    TMemoryStream stream;
    TDynImageDataArray images;
    try {
        bare->DecodeImages(stream, images, true);
        FAIL();
    } catch (const EImagingError &error) {
        EXPECT_STREQ(error.what(), "Image Format \"Unknown and unsupported format\" does not support loading images.");
    }
    try {
        bare->EncodeImages(stream, images, 0);
        FAIL();
    } catch (const EImagingError &error) {
        EXPECT_STREQ(error.what(), "Image Format \"Unknown and unsupported format\" does not support saving images.");
    }
}

} // namespace
