/*
 * Tests the load and save entry points of TUniversalDrawer against a test picture format
 * registered under ifLazPaint. The fixture registers TestPictureReader and TestPictureWriter for
 * that format in SetUp and gives each test a temporary directory, with helpers that write byte
 * files into it and list what it holds. The tests check that loads choose a reader by content
 * rather than by extension, and that failed loads and failed saves leave the target bitmap or
 * existing file as it was. They also check which transparency default each file, stream and
 * program-resource overload applies, that per-load options are put back on the reader afterwards,
 * the XPM size limit, and that saving to a stream replaces its whole content.
 */
#include "BGRAResourceManager.h"
#include "Exceptions.h"
#include "ImageFormatRegistry.h"
#include "MessageOf.h"
#include "ReaderOptions.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QResource>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace testpictures;

namespace {

// Alpha zero with non-zero RGB, so a load that clears transparent colours turns it into
// BGRAPixelTransparent while a load that keeps them returns it unchanged.
const TBGRAPixel HiddenColour = BGRA(10, 20, 30, 0);
// Fully opaque, so no load option alters it and it marks the pixel that must come through every
// load.
const TBGRAPixel Opaque = BGRA(1, 2, 3, 255);

class LoadSave : public testing::Test {
protected:
    // The registry is process-wide and one test below replaces the ifLazPaint writer with
    // FailingWriter, so registering again in every SetUp puts TestPictureWriter back before each
    // test.
    void SetUp() override
    {
        // Without a usable directory every path built by PathOf would point nowhere, so the test
        // stops here.
        ASSERT_TRUE(dir_.isValid());
        RegisterImageReader(ifLazPaint, ReaderFactoryOf<TestPictureReader>());
        RegisterImageWriter(ifLazPaint, WriterFactoryOf<TestPictureWriter>());
    }

    // Full path of a name inside the temporary directory; the file need not exist yet.
    std::string PathOf(const QString &name) const { return dir_.filePath(name).toStdString(); }

    std::string WriteFile(const QString &name, const std::vector<uint8_t> &bytes) const
    {
        const std::string path = PathOf(name);
        testsupport::WriteFileBytes(path, bytes);
        return path;
    }

    // Hidden entries are listed too, so a leftover file with a dot name still shows up in the
    // comparisons.
    QStringList FilesInDir() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir dir_;
};

// A bitmap whose every property a load replaces, to see a failed load leave all of them.
TBGRABitmap Previous()
{
    // Each property differs from what a successful load of an Encode picture sets (resolution 300,
    // the single extra ID=test), so any partial overwrite by a failed load shows up in ExpectSame.
    TBGRABitmap bitmap(2, 2, BGRA(4, 5, 6, 7));
    bitmap.ResolutionX = bitmap.ResolutionY = 72;
    bitmap.SetExtra("Tiff", "kept");
    return bitmap;
}

// Compares size, every pixel, horizontal resolution and the extras; ResolutionY is not compared.
// The ASSERTs return early on a size mismatch, so std::equal never runs over buffers of different
// lengths.
void ExpectSame(const TBGRABitmap &actual, const TBGRABitmap &expected)
{
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    EXPECT_TRUE(std::equal(actual.Data(), actual.Data() + actual.PixelCount(), expected.Data()));
    EXPECT_EQ(actual.ResolutionX, expected.ResolutionX);
    EXPECT_EQ(actual.ExtraValues(), expected.ExtraValues());
}

TEST_F(LoadSave, LoadByContentIgnoresAMisleadingExtension)
{
    // The bytes are in the test picture format while the name ends in .bmp, so the load has to
    // pick the reader from the content.
    const std::string path = WriteFile("picture.bmp", Encode(2, 1, {Opaque, BGRA(9, 8, 7)}));
    TBGRABitmap bitmap = Previous();
    TUniversalDrawer::LoadFromFile(bitmap, path);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.GetPixelAt(1, 0), BGRA(9, 8, 7));
    // The resolution 300 and the lone ID extra come from the test picture reader and replace
    // Previous's 72 and its Tiff extra.
    EXPECT_EQ(bitmap.ResolutionX, 300);
    EXPECT_EQ(bitmap.ExtraValues(), (std::vector<std::pair<std::string, std::string>>{{"ID", "test"}}));
}

// Bytes written both to a file and to a memory stream, and the message each load must raise.
struct FailedLoadCase {
    const char *name;
    std::vector<uint8_t> bytes;
    std::string message;
};

TEST_F(LoadSave, FailedLoadLeavesTheBitmapAsItWas)
{
    // Only used to make the truncated case: dropping its last five bytes lets detection succeed
    // but makes the reader fail partway.
    const auto picture = Encode(2, 2, {Opaque, Opaque, Opaque, Opaque});
    // Three points of failure: no format matches the content, the reader fails midway, and a
    // format is detected but has no registered reader.
    const FailedLoadCase cases[] = {
        {"unknown format", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "The image format is unknown."},
        {"reader fails midway", std::vector<uint8_t>(picture.begin(), picture.end() - 5), "Stream read error"},
        {"format without reader",
         {'o', 'X', 'o', ' ', 1, 0, 0, 0},
         "The image reader is not registered for this image format."},
    };
    // The registry lives as long as the process and other tests register the program's formats, so the
    // case takes a format whose reader lies outside this library.
    ASSERT_FALSE(IsImageReaderRegistered(ifPhoxo));
    // Each case goes through both the file and the stream overload, and both must leave the bitmap
    // as Previous made it.
    for (const FailedLoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile("broken.dat", c.bytes);
        TBGRABitmap fromFile = Previous();
        EXPECT_EQ(MessageOf([&] { TUniversalDrawer::LoadFromFile(fromFile, path); }), c.message);
        // Compared against a fresh Previous, so any change to size, pixels, resolution or extras
        // fails the case.
        ExpectSame(fromFile, Previous());

        // A new stream per case starts at position 0.
        TMemoryStream stream(c.bytes);
        TBGRABitmap fromStream = Previous();
        EXPECT_EQ(MessageOf([&] { TUniversalDrawer::LoadFromStream(fromStream, stream); }), c.message);
        ExpectSame(fromStream, Previous());
    }
}

// Loading with an explicit reader skips detection, so the reader itself refuses the twenty 'x'
// bytes with "Wrong image format".
TEST_F(LoadSave, RefusedStreamAndMissingFileLeaveTheBitmap)
{
    TestPictureReader reader;
    TMemoryStream notOurs(std::vector<uint8_t>(20, 'x'));
    TBGRABitmap bitmap = Previous();
    EXPECT_EQ(MessageOf([&] { TUniversalDrawer::LoadFromStream(bitmap, notOurs, reader); }), "Wrong image format");
    ExpectSame(bitmap, Previous());

    // A missing file throws EFOpenError with and without an explicit reader, and the bitmap still
    // matches Previous afterwards.
    EXPECT_THROW(TUniversalDrawer::LoadFromFile(bitmap, PathOf("missing.lzp")), EFOpenError);
    EXPECT_THROW(TUniversalDrawer::LoadFromFile(bitmap, PathOf("missing.lzp"), reader), EFOpenError);
    ExpectSame(bitmap, Previous());
}

TEST_F(LoadSave, ProgressReachesTheBitmapsHandlerWhichStaysAfterTheLoad)
{
    TBGRABitmap bitmap;
    std::vector<TFPImgProgressStage> stages;
    // The handler sits on the bitmap, not on a reader, and the loads forward reader progress to
    // it.
    bitmap.OnProgress = [&](TFPImgProgressStage stage, int, bool, const TRect &, const std::string &, bool &) {
        stages.push_back(stage);
    };
    TMemoryStream first(Encode(1, 1, {Opaque}));
    TUniversalDrawer::LoadFromStream(bitmap, first);
    TMemoryStream second(Encode(1, 1, {Opaque}));
    TUniversalDrawer::LoadFromStream(bitmap, second);
    // Four stages in total over the two loads; if the first load had cleared the handler, the
    // second load would add nothing and the count would fall short.
    EXPECT_EQ(stages.size(), 4u);
}

// Resources made at run time with Qt's resource compiler and registered with the process.
class ProgramResources {
public:
    // Writes the picture as dot.lzp and a .qrc that lists it under the /pictures prefix, compiles
    // that into pictures.rcc with rcc --binary, then registers it so ":/pictures/dot.lzp"
    // resolves. compiled_ stays false if rcc exits non-zero or registration fails, and the &&
    // skips registration when rcc fails.
    explicit ProgramResources(const QTemporaryDir &dir, const std::vector<uint8_t> &picture)
    {
        testsupport::WriteFileBytes(dir.filePath("dot.lzp").toStdString(), picture);
        QFile qrc(dir.filePath("pictures.qrc"));
        qrc.open(QIODevice::WriteOnly);
        qrc.write("<RCC><qresource prefix=\"/pictures\"><file>dot.lzp</file></qresource></RCC>");
        qrc.close();
        rcc_ = dir.filePath("pictures.rcc");
        // rcc is taken from Qt's library-executables directory, where Qt keeps its build tools.
        const QString compiler = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/rcc";
        compiled_ = testsupport::RunProgram(compiler, {"--binary", "-o", rcc_, qrc.fileName()}) == 0 &&
                    QResource::registerResource(rcc_);
    }
    // Unregisters the compiled file so the resource path does not outlive this object and the
    // temporary directory.
    ~ProgramResources() { QResource::unregisterResource(rcc_); }
    bool Compiled() const { return compiled_; }

private:
    QString rcc_;
    bool compiled_ = false;
};

// Each load uses only one of bitmap, file path and stream. keepsHiddenColour records whether that
// overload's default options keep the RGB of transparent pixels.
struct OptionDefaultCase {
    const char *name;
    std::function<void(TBGRABitmap &, const std::string &file, TStream &stream)> load;
    bool keepsHiddenColour;
};

TEST_F(LoadSave, FileLoadsClearTransparentColoursAndStreamLoadsKeepThem)
{
    const auto picture = Encode(2, 1, {HiddenColour, Opaque});
    const std::string file = WriteFile("hidden.lzp", picture);
    ProgramResources resources(dir_, picture);
    ASSERT_TRUE(resources.Compiled());
    TestPictureReader reader;
    using D = TUniversalDrawer;
    // Given without ":/", while the "resource without options" case prepends ":/", so both
    // spellings are exercised.
    const std::string resource = "pictures/dot.lzp";
    // The defaults these cases pin down: file loads clear transparent RGB unless
    // loKeepTransparentRGB is given, stream and resource loads keep it, and passing an empty
    // option set explicitly clears it.
    const OptionDefaultCase cases[] = {
        {"file", [&](auto &b, auto &f, auto &) { D::LoadFromFile(b, f); }, false},
        {"file keeping", [&](auto &b, auto &f, auto &) { D::LoadFromFile(b, f, {loKeepTransparentRGB}); }, true},
        {"file with reader", [&](auto &b, auto &f, auto &) { D::LoadFromFile(b, f, reader); }, false},
        {"file with reader keeping",
         [&](auto &b, auto &f, auto &) { D::LoadFromFile(b, f, reader, {loKeepTransparentRGB}); }, true},
        {"stream", [&](auto &b, auto &, auto &s) { D::LoadFromStream(b, s); }, true},
        {"stream without options", [&](auto &b, auto &, auto &s) { D::LoadFromStream(b, s, {}); }, false},
        {"stream with reader", [&](auto &b, auto &, auto &s) { D::LoadFromStream(b, s, reader); }, true},
        {"stream with reader without options", [&](auto &b, auto &, auto &s) { D::LoadFromStream(b, s, reader, {}); },
         false},
        {"resource", [&](auto &b, auto &, auto &) { D::LoadFromProgramResource(b, resource); }, true},
        {"resource without options",
         [&](auto &b, auto &, auto &) { D::LoadFromProgramResource(b, ":/" + resource, {}); }, false},
        {"resource with reader", [&](auto &b, auto &, auto &) { D::LoadFromProgramResource(b, resource, reader); },
         true},
    };
    for (const OptionDefaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stream per case, so each stream load starts at position 0.
        TMemoryStream stream(picture);
        TBGRABitmap bitmap;
        c.load(bitmap, file, stream);
        // A cleared pixel becomes BGRAPixelTransparent, while a kept one is still BGRA(10, 20, 30,
        // 0).
        EXPECT_EQ(bitmap.GetPixelAt(0, 0), c.keepsHiddenColour ? HiddenColour : BGRAPixelTransparent);
        EXPECT_EQ(bitmap.GetPixelAt(1, 0), Opaque);
    }
    TBGRABitmap bitmap;
    // A name absent from the registered .rcc fails like a missing file.
    EXPECT_THROW(TUniversalDrawer::LoadFromProgramResource(bitmap, "pictures/none.lzp"), EFOpenError);
}

// A reader with one option of the BMP or JPEG readers that notes the value it decoded with.
template <class Settings, class Option, Option Settings::*Field>
class OptionRecordingReader : public TestPictureReader, public Settings {
public:
    // Empty until ReadImageData runs, then the option value in force at that moment, inside the
    // load.
    std::optional<Option> seen;

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override
    {
        // Read at decode time, after the load has applied its options to the reader and before it
        // restores them.
        seen = this->*Field;
        TestPictureReader::ReadImageData(stream, image);
    }
};
using BmpLikeReader =
    OptionRecordingReader<BmpReaderSettings, TBMPTransparencyOption, &BmpReaderSettings::TransparencyMode>;
using JpegLikeReader =
    OptionRecordingReader<JpegReaderSettings, TJPEGReadPerformance, &JpegReaderSettings::Performance>;

TEST_F(LoadSave, ReaderOptionsHoldForOneLoadAndAreRestoredAlsoOnFailure)
{
    const auto picture = Encode(1, 1, {Opaque});
    // Cut by one byte so the load throws. seen is still set in that case, so the read reached
    // ReadImageData before failing, and the restore must also happen on the error path.
    const std::vector<uint8_t> truncated(picture.begin(), picture.end() - 1);
    for (const auto &bytes : {picture, truncated}) {
        BmpLikeReader bmp;
        // Starting from toOpaque makes both the switch to toAuto during the load and the restore
        // afterwards visible.
        bmp.TransparencyMode = toOpaque;
        TMemoryStream forBmp(bytes);
        TBGRABitmap bitmap;
        // MessageOf swallows the exception of the truncated round; its text is not checked here.
        MessageOf([&] { TUniversalDrawer::LoadFromStream(bitmap, forBmp, bmp, {loBmpAutoOpaque}); });
        EXPECT_EQ(bmp.seen, toAuto);
        EXPECT_EQ(bmp.TransparencyMode, toOpaque);

        // Performance starts at jpBestQuality, as the check after the load shows, and loJpegQuick
        // turns it into jpBestSpeed only while loading.
        JpegLikeReader jpeg;
        TMemoryStream forJpeg(bytes);
        MessageOf([&] { TUniversalDrawer::LoadFromStream(bitmap, forJpeg, jpeg, {loJpegQuick}); });
        EXPECT_EQ(jpeg.seen, jpBestSpeed);
        EXPECT_EQ(jpeg.Performance, jpBestQuality);
    }

    // A JPEG option given to a reader with only BMP settings leaves the transparency mode at its
    // default toTransparent.
    BmpLikeReader untouched;
    TMemoryStream stream(picture);
    TBGRABitmap bitmap;
    TUniversalDrawer::LoadFromStream(bitmap, stream, untouched, {loJpegQuick});
    EXPECT_EQ(untouched.seen, toTransparent);
}

TEST_F(LoadSave, SaveByExtensionWritesTheRegisteredFormat)
{
    TBGRABitmap bitmap(2, 1, Opaque);
    // An upper-case extension still selects the registered format.
    const std::string path = PathOf("saved.LZP");
    TUniversalDrawer::SaveToFile(bitmap, path);
    // The file holds exactly the bytes Encode produces for the same pixels.
    EXPECT_EQ(testsupport::ReadFileBytes(path), Encode(2, 1, {Opaque, Opaque}));

    // An unknown extension fails without creating a file, so the directory then holds only
    // saved.LZP.
    EXPECT_EQ(MessageOf([&] { TUniversalDrawer::SaveToFile(bitmap, PathOf("saved.txt")); }),
              "The image format is unknown");
    EXPECT_EQ(FilesInDir(), QStringList{"saved.LZP"});
}

TEST_F(LoadSave, FailedSaveKeepsTheExistingFileAndLeavesNoTemporaryFile)
{
    // Not a picture, only content to compare after the failed saves.
    const std::vector<uint8_t> previous{'o', 'l', 'd'};
    const std::string path = WriteFile("kept.lzp", previous);
    TBGRABitmap bitmap(3, 3, Opaque);
    FailingWriter writer;
    EXPECT_EQ(MessageOf([&] { TUniversalDrawer::SaveToFile(bitmap, path, writer); }), "No space left on device");
    // Replacing the registered writer makes the save by extension fail too, so both the
    // explicit-writer and the registry paths are covered.
    RegisterImageWriter(ifLazPaint, WriterFactoryOf<FailingWriter>());
    EXPECT_EQ(MessageOf([&] { TUniversalDrawer::SaveToFile(bitmap, path); }), "No space left on device");
    // After both failures the file still holds its three old bytes and no other file is left in
    // the directory.
    EXPECT_EQ(testsupport::ReadFileBytes(path), previous);
    EXPECT_EQ(FilesInDir(), QStringList{"kept.lzp"});
}

TEST_F(LoadSave, XpmSavesStopAt32768Pixels)
{
    const std::string tooBigMessage = "Image is too big to be saved as XPM";
    // 200 x 200 = 40000 pixels, above the 32768 limit.
    TBGRABitmap tooBig(200, 200);
    EXPECT_EQ(MessageOf([&] { TUniversalDrawer::SaveToFile(tooBig, PathOf("big.xpm")); }), tooBigMessage);
    // The size check fails before any file is created.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(PathOf("big.xpm"))));

    // Past the limit the save goes on to the XPM writer, whether one is registered or not.
    TBGRABitmap largest(181, 181);
    // 181 x 181 = 32761 pixels, within the limit, so the save gets past the size check, whatever
    // the XPM writer then does.
    EXPECT_NE(MessageOf([&] { TUniversalDrawer::SaveToFile(largest, PathOf("largest.xpm")); }), tooBigMessage);
    TMemoryStream stream;
    // Saving in XPM format to a stream does not raise the size message even for the 40000-pixel
    // bitmap.
    EXPECT_NE(MessageOf([&] { TUniversalDrawer::SaveToStreamInFormat(tooBig, stream, ifXPixMap); }), tooBigMessage);
}

TEST_F(LoadSave, SavingToAStreamReplacesItsContent)
{
    TBGRABitmap bitmap(1, 1, Opaque);
    // A 100-byte stream of 0xEE positioned at 50: afterwards it holds exactly the encoded picture,
    // with neither the 50 leading bytes nor the tail left.
    TMemoryStream stream(std::vector<uint8_t>(100, 0xEE));
    stream.SetPosition(50);
    TUniversalDrawer::SaveToStreamInFormat(bitmap, stream, ifLazPaint);
    EXPECT_EQ(stream.Bytes(), Encode(1, 1, {Opaque}));

    // No writer is registered for ifIco in this binary, and the error says so.
    EXPECT_EQ(MessageOf([&] { TUniversalDrawer::SaveToStreamInFormat(bitmap, stream, ifIco); }),
              "The image writer is not registered for this image format.");
}

} // namespace
