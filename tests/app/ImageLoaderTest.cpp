#include "BmpBuilder.h"
#include "EventLoopWaits.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "ImageLoaderFixture.h"
#include "ImagingLimits.h"
#include "ImagingTestFormat.h"
#include "PictureFormats.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const TBGRAPixel Red = BGRA(255, 0, 0);
const TBGRAPixel Green = BGRA(0, 255, 0);

bool SamePixels(const TBGRABitmap &a, const TBGRABitmap &b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Data(), a.Data() + a.PixelCount(), b.Data());
}

class ShowFileTest : public ImageLoaderFixture {
protected:
    // The image view shows a green picture, the sprite plays over it and the preview holds a blue one.
    void ShowSomethingEverywhere()
    {
        *current_ = TBGRABitmap(2, 2, Green);
        image8_.SetPicture(*current_);
        sprite_->Play(std::make_unique<FakeAnimation>(*current_));
        image3_.SetPicture(TBGRABitmap(1, 1, BGRA(0, 0, 255)));
        label_.setText("SVG");
    }
    void ExpectImageViewAsBefore(const TBGRABitmap *shownBefore, const TAnimatedPicture *playingBefore)
    {
        EXPECT_EQ(current_.get(), shownBefore);
        EXPECT_TRUE(SamePixels(*current_, TBGRABitmap(2, 2, Green)));
        EXPECT_TRUE(SamePixels(image8_.Picture(), TBGRABitmap(2, 2, Green)));
        EXPECT_FALSE(sprite_->isHidden());
        EXPECT_EQ(sprite_->Animation(), playingBefore);
    }
    // The image view let go of its picture before the decode, so a failure there leaves it empty.
    void ExpectImageViewEmpty()
    {
        EXPECT_TRUE(current_->Empty());
        EXPECT_TRUE(image8_.Picture().Empty());
        EXPECT_TRUE(sprite_->isHidden());
        EXPECT_EQ(sprite_->Animation(), nullptr);
    }
    // A failed preview shows nothing, not the previous file's picture, and leaves the image view as it was; a
    // failed image view load leaves the preview as it was and the image view empty.
    void ExpectAfterAFailure(int target, const TBGRABitmap *shownBefore, const TAnimatedPicture *playingBefore)
    {
        const bool preview = target == ShowInPreview;
        EXPECT_EQ(image3_.Picture().Width(), preview ? 0 : 1);
        EXPECT_EQ(label_.text(), preview ? "" : "SVG");
        if (preview)
            ExpectImageViewAsBefore(shownBefore, playingBefore);
        else
            ExpectImageViewEmpty();
    }
};

TEST_F(ShowFileTest, TheTableChoosesTheLoaderAndWhetherTheImagePageComesForward)
{
    WriteTable({".PNG=0", ".FIVE=5", ".RESERVED=3", ".WORD=abc"});
    const QString png = WritePng("photo.png", 4, 3, Red);
    struct Case {
        QString name;
        bool loaded;
        bool pageShown;
    };
    const Case cases[] = {
        {"photo.Png", true, true},                             // the extension is looked up in upper case
        {"noextension", false, true}, {"x.five", false, true}, // reserved kinds load nothing
        {"x.reserved", false, false},                          // kind 3 does not even show the page
        {"x.word", false, true},                               // a value that is no number reads as missing
        {"x.missing", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QFile::copy(png, Path(c.name));
        *current_ = TBGRABitmap();
        image8_.ClearPicture();
        pagesShown_.clear();
        loader_->ShowFile(Path(c.name), ShowInImageView);
        EXPECT_EQ(current_->Width(), c.loaded ? 4 : 0);
        EXPECT_EQ(image8_.Picture().Width(), c.loaded ? 4 : 0);
        EXPECT_EQ(pagesShown_, c.pageShown ? std::vector<QString>{dir_.path()} : std::vector<QString>{});
        EXPECT_TRUE(image3_.Picture().Empty());
    }
}

TEST_F(ShowFileTest, APreviewShowsItsOwnPictureAndLeavesTheImageViewAlone)
{
    WriteTable({".PNG=0", ".EMF=0", ".WMF=0"});
    ShowSomethingEverywhere();
    const TBGRABitmap *shown = current_.get();
    const TAnimatedPicture *playing = sprite_->Animation();

    loader_->ShowFile(WritePng("photo.png", 4, 3, Red), ShowInPreview);
    EXPECT_TRUE(SamePixels(image3_.Picture(), TBGRABitmap(4, 3, Red)));
    EXPECT_EQ(label_.text(), "RGB");
    ExpectImageViewAsBefore(shown, playing);
    EXPECT_TRUE(pagesShown_.empty());

    // Files from which nothing is decoded leave the preview empty.
    QFile::copy(Path("photo.png"), Path("drawing.emf"));
    QFile::copy(Path("photo.png"), Path("broken.wmf"));
    for (const char *name : {"drawing.emf", "broken.wmf"}) {
        image3_.SetPicture(TBGRABitmap(1, 1, Red));
        loader_->ShowFile(Path(name), ShowInPreview);
        EXPECT_TRUE(image3_.Picture().Empty()) << name;
        ExpectImageViewAsBefore(shown, playing);
    }
}

// A picture larger than the preview's box is kept at the size the box draws it, so it does not stay beside
// the one the image view decodes; the image view gets it whole.
TEST_F(ShowFileTest, APreviewKeepsItsPictureNoLargerThanItsBox)
{
    WriteTable({".PNG=0"});
    image3_.resize(40, 30);
    struct Case {
        int width, height;
        QSize kept;
    };
    for (const Case &c :
         {Case{400, 100, {40, 10}}, Case{60, 300, {6, 30}}, Case{40, 30, {40, 30}}, Case{4000, 2, {40, 1}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const QString path = WritePng("picture.png", c.width, c.height, Red);
        loader_->ShowFile(path, ShowInPreview);
        EXPECT_TRUE(SamePixels(image3_.Picture(), TBGRABitmap(c.kept.width(), c.kept.height(), Red)));
        loader_->ShowFile(path, ShowInImageView);
        EXPECT_TRUE(SamePixels(*current_, TBGRABitmap(c.width, c.height, Red)));
    }
}

// Most programs leave the fourth byte of 32-bit BMP pixels at 0; the viewer shows such pictures opaque.
TEST_F(ShowFileTest, ThirtyTwoBitBmpWithoutAlphaShowsOpaque)
{
    WriteTable({".BMP=0"});
    BmpBuilder b;
    b.width = 2;
    b.height = 1;
    b.bits = 32;
    b.pixels = {10, 20, 30, 0, 40, 50, 60, 0};
    testsupport::WriteFileBytes(Path("unused-alpha.bmp").toStdString(), b.Build());
    TBGRABitmap expected(2, 1, BGRA(30, 20, 10));
    expected.SetPixelAt(1, 0, BGRA(60, 50, 40));

    loader_->ShowFile(Path("unused-alpha.bmp"), ShowInPreview);
    EXPECT_TRUE(SamePixels(image3_.Picture(), expected));
    loader_->ShowFile(Path("unused-alpha.bmp"), ShowInImageView);
    EXPECT_TRUE(SamePixels(*current_, expected));
    EXPECT_TRUE(SamePixels(image8_.Picture(), expected));
}

TEST_F(ShowFileTest, AnOpenRasterDocumentShowsItsLayersComposed)
{
    WriteTable({".ORA=0"});
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testsupport::DataPath("ora/doc.ora")), Path("doc.ora")));
    loader_->ShowFile(Path("doc.ora"), ShowInImageView);
    // The hidden red layer above the green one leaves it whole.
    EXPECT_TRUE(SamePixels(*current_, TBGRABitmap(120, 80, Green)));
    EXPECT_TRUE(SamePixels(image8_.Picture(), *current_));
}

TEST_F(ShowFileTest, AnEmfFileSwitchesToTheImagePageWithItsPictureUnchanged)
{
    WriteTable({".EMF=0"});
    ShowSomethingEverywhere();
    const TBGRABitmap *shown = current_.get();
    QFile::copy(WritePng("photo.png", 4, 3, Red), Path("drawing.emf"));
    loader_->ShowFile(Path("drawing.emf"), ShowInImageView);
    ExpectImageViewAsBefore(shown, sprite_->Animation());
    EXPECT_EQ(pagesShown_, std::vector<QString>{dir_.path()});
}

TEST_F(ShowFileTest, WithoutATableNothingLoadsButTheImagePageStillComesForward)
{
    ShowSomethingEverywhere();
    const TBGRABitmap *shown = current_.get();
    const QString png = WritePng("photo.png", 4, 3, Red);
    loader_->ShowFile(png, ShowInImageView);
    ExpectImageViewAsBefore(shown, sprite_->Animation());
    EXPECT_EQ(pagesShown_, std::vector<QString>{dir_.path()});
    loader_->ShowFile(png, ShowInPreview);
    EXPECT_TRUE(image3_.Picture().Empty());
}

TEST_F(ShowFileTest, ALoaderThatRaisesLeavesTheTargetThatFailedEmpty)
{
    WriteTable({".PNG=0", ".SVG=2", ".ORA=0", ".DDS=0"});
    QFile broken(Path("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, '\x07'));
    broken.close();
    for (const char *name : {"drawing.svg", "layers.ora", "texture.dds"})
        QFile::copy(Path("broken.png"), Path(name));
    const std::string noElement = "<?xml version='1.0'?>\n<!-- nothing -->\n";
    testsupport::WriteFileBytes(Path("empty.svg").toStdString(),
                                std::vector<uint8_t>(noElement.begin(), noElement.end()));

    struct Case {
        const char *name;
        const char *message; // empty: the reader's own
    };
    const Case cases[] = {
        {"broken.png", ""},
        // Bytes that are no XML, and XML without an element, fail in the SVG document.
        {"drawing.svg", ""},
        {"empty.svg", "Root node not found"},
        {"layers.ora", "Wrong image format"},
        // The imaging kit reads it by content, as PNG, and fails as the PNG class does.
        {"texture.dds", ""},
    };
    for (const Case &c : cases) {
        for (const int target : {ShowInPreview, ShowInImageView}) {
            SCOPED_TRACE(std::string(c.name) + " target " + std::to_string(target));
            ShowSomethingEverywhere();
            const TBGRABitmap *shown = current_.get();
            const TAnimatedPicture *playing = sprite_->Animation();
            try {
                loader_->ShowFile(Path(c.name), target);
                ADD_FAILURE() << "no error raised";
            } catch (const std::exception &error) {
                if (*c.message) {
                    EXPECT_STREQ(error.what(), c.message);
                }
            }
            ExpectAfterAFailure(target, shown, playing);
            EXPECT_TRUE(pagesShown_.empty());
        }
    }
}

// SVG drawings are drawn at the preview's size on a grey ground, for the preview and for the image view alike.
TEST_F(ShowFileTest, AnSvgDrawingIsDrawnAtThePreviewsSize)
{
    WriteTable({".SVG=2"});
    const std::string drawing = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 2 1'>"
                                "<rect width='2' height='1' fill='red'/></svg>";
    testsupport::WriteFileBytes(Path("drawing.svg").toStdString(),
                                std::vector<uint8_t>(drawing.begin(), drawing.end()));
    image3_.resize(264, 200);
    ShowSomethingEverywhere();
    const TBGRABitmap *shown = current_.get();
    const TAnimatedPicture *playing = sprite_->Animation();

    loader_->ShowFile(Path("drawing.svg"), ShowInPreview);
    const TBGRABitmap preview = image3_.Picture();
    ASSERT_EQ(preview.Width(), 264);
    ASSERT_EQ(preview.Height(), 200);
    // A 264 x 132 red band between grey ones.
    for (const auto &[y, red] : {std::pair{100, true}, {35, true}, {164, true}, {32, false}, {167, false}, {2, false}})
        EXPECT_EQ(preview.GetPixelAt(132, y), red ? Red : BGRA(192, 192, 192)) << y;
    EXPECT_EQ(label_.text(), "SVG");
    ExpectImageViewAsBefore(shown, playing);
    EXPECT_TRUE(pagesShown_.empty());

    loader_->ShowFile(Path("drawing.svg"), ShowInImageView);
    EXPECT_TRUE(SamePixels(*current_, preview));
    EXPECT_TRUE(SamePixels(image8_.Picture(), preview));
    EXPECT_EQ(pagesShown_, std::vector<QString>{dir_.path()});

    // The developer tool draws the same pixels at the preview's designed size.
    const QString pam = Path("drawing.pam");
    ASSERT_EQ(testsupport::RunProgram(FEROLUX_BINARY_DIR "/tools/decodeimg", {"--kind", "2", Path("drawing.svg"), pam}),
              0);
    const std::vector<uint8_t> written = testsupport::ReadFileBytes(pam.toStdString());
    const size_t pixelBytes = preview.PixelCount() * sizeof(TBGRAPixel);
    ASSERT_GE(written.size(), pixelBytes);
    EXPECT_TRUE(std::equal(written.end() - static_cast<std::ptrdiff_t>(pixelBytes), written.end(),
                           reinterpret_cast<const uint8_t *>(preview.Data())));
}

// A Paint.NET document goes through its own reader; the hidden green layer of the sample stays unseen.
TEST_F(ShowFileTest, APaintNetDocumentShowsItsFlattenedPictureInEitherTarget)
{
    WriteTable({".PDN=0"});
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testsupport::DataPath("pdn/poster.pdn")), Path("doc.pdn")));
    loader_->ShowFile(Path("doc.pdn"), ShowInPreview);
    EXPECT_TRUE(SamePixels(image3_.Picture(), TBGRABitmap(120, 80, Red)));
    EXPECT_TRUE(current_->Empty());
    loader_->ShowFile(Path("doc.pdn"), ShowInImageView);
    EXPECT_TRUE(SamePixels(*current_, TBGRABitmap(120, 80, Red)));
    EXPECT_TRUE(SamePixels(image8_.Picture(), TBGRABitmap(120, 80, Red)));
}

TEST_F(ShowFileTest, FreeImageAndCameraRawKindsFillTheTargetOfTheCall)
{
    WriteTable({".PNG=1", ".RAWISH=4"});
    const QString png = WritePng("photo.png", 4, 3, Red);
    loader_->ShowFile(png, ShowInPreview);
    EXPECT_TRUE(SamePixels(image3_.Picture(), TBGRABitmap(4, 3, Red)));
    EXPECT_EQ(label_.text(), "RGB");
    EXPECT_TRUE(current_->Empty());

    loader_->ShowFile(png, ShowInImageView);
    EXPECT_TRUE(SamePixels(*current_, TBGRABitmap(4, 3, Red)));
    EXPECT_TRUE(SamePixels(image8_.Picture(), TBGRABitmap(4, 3, Red)));
    EXPECT_EQ(pagesShown_, std::vector<QString>{dir_.path()});

    // A file libraw cannot open is an error with the library's reason, as any reader's is: the preview and the
    // image view show nothing and the page does not come forward.
    QFile::copy(png, Path("photo.rawish"));
    for (const int target : {ShowInPreview, ShowInImageView}) {
        try {
            loader_->ShowFile(Path("photo.rawish"), target);
            ADD_FAILURE() << "no error raised";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(),
                      "The camera RAW data could not be decoded: Unsupported file format or not RAW file");
        }
    }
    EXPECT_TRUE(image3_.Picture().Empty());
    EXPECT_EQ(label_.text(), "");
    ExpectImageViewEmpty();
    EXPECT_EQ(pagesShown_.size(), 1u);
    EXPECT_TRUE(prompts_.messages.empty());
}

// Stub programs on PATH that append their argument count and first argument to a log.
class ExternalProgramTest : public ShowFileTest {
protected:
    void SetUp() override
    {
        ShowFileTest::SetUp();
        ASSERT_TRUE(stubs_.isValid());
        for (const char *name : {"mpv", "xdg-open"}) {
            QFile stub(stubs_.filePath(name));
            ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
            stub.write(QString("#!/bin/sh\necho \"%1 $# $1\" >> '%2'\n").arg(name, LogPath()).toUtf8());
            stub.close();
            stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner);
        }
    }
    QString LogPath() const { return stubs_.filePath("started.log"); }
    // The log's lines once it holds `count` of them, or what it holds after a few seconds.
    QStringList LogLines(int count) const
    {
        QStringList lines;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            QFile log(LogPath());
            if (log.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
            if (lines.size() >= count)
                break;
            QTest::qWait(50);
        }
        return lines;
    }

    QTemporaryDir stubs_;
};

TEST_F(ExternalProgramTest, MediaAndDocumentsStartTheirProgramOnlyForTheImageView)
{
    WriteTable({".MP4=10", ".PDF=11"});
    const ScopedEnvironment path{{"PATH", (stubs_.path() + ":" + qgetenv("PATH")).toUtf8()}};
    for (const char *name : {"clip.mp4", "paper.pdf"})
        QFile(Path(name)).open(QIODevice::WriteOnly);

    // Relative names reach the programs as absolute paths.
    loader_->ShowFile("clip.mp4", ShowInPreview);
    loader_->ShowFile("paper.pdf", ShowInPreview);
    loader_->ShowFile("clip.mp4", ShowInImageView);
    loader_->ShowFile("paper.pdf", ShowInImageView);
    QStringList lines = LogLines(2);
    lines.sort();
    EXPECT_EQ(lines, QStringList({"mpv 1 " + Path("clip.mp4"), "xdg-open 1 " + Path("paper.pdf")}));
    EXPECT_TRUE(pagesShown_.empty());
    EXPECT_TRUE(current_->Empty());
}

// The player and the desktop's opener take the file by its own bytes, not by the text the window shows.
TEST_F(ExternalProgramTest, NamesThatAreNoUtf8ReachTheProgramsAsTheirOwnBytes)
{
    WriteTable({".MP4=10", ".PDF=11"});
    const ScopedEnvironment path{{"PATH", (stubs_.path() + ":" + qgetenv("PATH")).toUtf8()}};
    const QByteArray folder = FileNameBytes(dir_.path()) + "/";
    for (const QByteArray &name : {QByteArray("v\xff.mp4"), QByteArray("d\xff.pdf")}) {
        const int file = ::open((folder + name).constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
        loader_->ShowFile(FileNameFromBytes(folder + name), ShowInImageView);
    }
    QList<QByteArray> lines;
    const bool logged = ProcessEventsUntil([&] {
        QFile log(LogPath());
        lines = log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QList<QByteArray>();
        lines.removeAll(QByteArray());
        return lines.size() >= 2;
    });
    EXPECT_TRUE(logged);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, QList<QByteArray>({"mpv 1 " + folder + "v\xff.mp4", "xdg-open 1 " + folder + "d\xff.pdf"}));
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(ExternalProgramTest, AProgramThatCannotStartIsReported)
{
    WriteTable({".MP4=10", ".PDF=11"});
    const ScopedEnvironment path{{"PATH", dir_.path().toUtf8()}};
    EXPECT_THROW(loader_->ShowFile(Path("clip.mp4"), ShowInImageView), Exception);
    EXPECT_THROW(loader_->ShowFile(Path("paper.pdf"), ShowInImageView), Exception);
    EXPECT_NO_THROW(loader_->ShowFile(Path("clip.mp4"), ShowInPreview));
}

} // namespace

namespace {

// Registers a test class of the imaging kit that claims `masks` (ahead of the kit's own classes) while it lives.
template <typename Format> std::unique_ptr<ScopedImagingFormat> ClaimingImagingFormat(const char *masks)
{
    const std::string ownMasks = TTestImagingFormat::masks;
    TTestImagingFormat::masks = masks;
    auto format = std::make_unique<ScopedImagingFormat>(Imaging::TImageFileFormat::CreateFileFormat<Format>());
    TTestImagingFormat::masks = ownMasks;
    return format;
}

// A test class of the imaging kit claims ".hdr" (ahead of the Radiance class) and ".ora" for the tests' lifetime.
class ImagingKitShowFileTest : public ShowFileTest {
protected:
    void SetUp() override
    {
        ShowFileTest::SetUp();
        format_ = ClaimingImagingFormat<TTestImagingFormat>("*.hdr,*.ora");
        WriteTable({".HDR=0", ".ORA=0", ".DDS=0"});
    }
    void Write(const QString &name, const QByteArray &content) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    std::unique_ptr<ScopedImagingFormat> format_;
};

TEST_F(ImagingKitShowFileTest, AKitFileOpensInThePreviewAndInTheImageView)
{
    Write("grey.hdr", QByteArray("TST1G\x02\x01\x10\xF0", 9));
    TBGRABitmap expected(2, 1);
    expected.SetPixelAt(0, 0, BGRA(0x10, 0x10, 0x10));
    expected.SetPixelAt(1, 0, BGRA(0xF0, 0xF0, 0xF0));

    loader_->ShowFile(Path("grey.hdr"), ShowInPreview);
    EXPECT_TRUE(SamePixels(image3_.Picture(), expected));
    EXPECT_TRUE(current_->Empty());
    loader_->ShowFile(Path("grey.hdr"), ShowInImageView);
    EXPECT_TRUE(SamePixels(*current_, expected));
    EXPECT_TRUE(SamePixels(image8_.Picture(), expected));
    EXPECT_TRUE(sprite_->isHidden());
}

TEST_F(ImagingKitShowFileTest, WhatTheKitCannotReadAndWhatIsNotItsLeaveTheTargetThatFailedEmpty)
{
    Write("mystery.hdr", QByteArray("PK\x03\x04", 4));
    Write("layers.ora", QByteArray("TST1G\x01\x01\x10", 8));
    struct Case {
        const char *name;
        const char *message;
    };
    const Case cases[] = {
        {"mystery.hdr", "The image format is unknown."},
        // OpenRaster documents are not the kit's, whatever it claims: their own reader refuses these bytes.
        {"layers.ora", "Wrong image format"},
    };
    for (const Case &c : cases) {
        for (const int target : {ShowInPreview, ShowInImageView}) {
            SCOPED_TRACE(std::string(c.name) + " target " + std::to_string(target));
            ShowSomethingEverywhere();
            const TBGRABitmap *shown = current_.get();
            const TAnimatedPicture *playing = sprite_->Animation();
            try {
                loader_->ShowFile(Path(c.name), target);
                ADD_FAILURE() << "no error raised";
            } catch (const Exception &error) {
                EXPECT_STREQ(error.what(), c.message);
            }
            ExpectAfterAFailure(target, shown, playing);
        }
    }
}

// The kit reads the file from memory; the message names the file, not that memory.
// A kit class for ".hdr" files that tells the test when it starts decoding.
class DecodeWatchingFormat : public TTestImagingFormat {
public:
    static inline std::function<void()> decodeStarts;

    bool DecodeImages(TStream &stream, Imaging::TDynImageDataArray &images, bool onlyFirstImage) override
    {
        if (decodeStarts)
            decodeStarts();
        return TTestImagingFormat::DecodeImages(stream, images, onlyFirstImage);
    }
};

// An animation that notes its own release.
class NotedAnimation : public FakeAnimation {
public:
    NotedAnimation(TBGRABitmap frame, bool &released) : FakeAnimation(std::move(frame)), released_(released) {}
    ~NotedAnimation() override { released_ = true; }

private:
    bool &released_;
};

class StepToTheNextPictureTest : public ShowFileTest {
protected:
    void SetUp() override
    {
        ShowFileTest::SetUp();
        format_ = ClaimingImagingFormat<DecodeWatchingFormat>("*.hdr");
        WriteTable({".HDR=0"});
    }
    void TearDown() override
    {
        DecodeWatchingFormat::decodeStarts = nullptr;
        ShowFileTest::TearDown();
    }

    std::unique_ptr<ScopedImagingFormat> format_;
};

// The image view holds one picture, shared with the picture on display as the main window has it, and plays an
// animation over it. Shown in the image view, the next file is decoded only once both are let go of, so that a
// step between two large pictures needs room for one; a preview decodes beside them.
TEST_F(StepToTheNextPictureTest, TheImageViewLetsGoOfItsPictureBeforeTheNextIsDecoded)
{
    testsupport::WriteFileBytes(Path("grey.hdr").toStdString(), {'T', 'S', 'T', '1', 'G', 2, 1, 0x10, 0xF0});
    testsupport::WriteFileBytes(Path("broken.hdr").toStdString(), {'T', 'S', 'T', '1', 'R'});
    struct Case {
        const char *name;
        int target;
        bool fails;
    };
    const Case cases[] = {
        {"grey.hdr", ShowInImageView, false},
        {"broken.hdr", ShowInImageView, true},
        {"grey.hdr", ShowInPreview, false},
        {"broken.hdr", ShowInPreview, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " target " + std::to_string(c.target));
        auto shown = std::make_shared<TBGRABitmap>(2, 2, Green);
        const std::weak_ptr<TBGRABitmap> shownBefore = shown;
        current_ = shown;
        image8_.SetPicture(std::move(shown));
        bool animationReleased = false;
        sprite_->Play(std::make_unique<NotedAnimation>(TBGRABitmap(2, 2, Green), animationReleased), "moving.gif");
        std::optional<bool> heldAtDecode;
        DecodeWatchingFormat::decodeStarts = [&] {
            heldAtDecode = !shownBefore.expired() || !animationReleased || !sprite_->isHidden();
        };
        bool failed = false;
        try {
            loader_->ShowFile(Path(c.name), c.target);
        } catch (const Exception &error) {
            EXPECT_NE(error.Message().find("Broken test data."), std::string::npos) << error.Message();
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(heldAtDecode, c.target == ShowInPreview);
        if (c.target == ShowInPreview)
            EXPECT_EQ(current_, shownBefore.lock());
        else if (c.fails)
            ExpectImageViewEmpty();
        else
            EXPECT_EQ(image8_.Picture().Height(), 1);
        sprite_->Stop();
    }
}

TEST_F(ImagingKitShowFileTest, APictureBeyondTheKitsLimitsIsRefusedAsTooLargeByName)
{
    Write("huge.hdr", QByteArray("TST1G\xC8\x64", 7));
    const testsupport::ScopedAllocationLimits limits({1000, 1000});
    for (const int target : {ShowInPreview, ShowInImageView}) {
        try {
            loader_->ShowFile(Path("huge.hdr"), target);
            ADD_FAILURE() << "no error raised";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), "The picture in \"" + Path("huge.hdr").toStdString() +
                                           "\" is too large to open: 200 x 100 pixels.");
        }
    }
}

TEST_F(ImagingKitShowFileTest, TheProgramsOwnPictureClassesKeepTheExtensionsBothKnow)
{
    const TPictureFileFormat *gif = FindPictureFileFormat("gif");
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->Description, "Animated GIF");
}

} // namespace

namespace {

std::string MessageOfShowFile(TImageLoader &loader, const QString &path, int target)
{
    try {
        loader.ShowFile(path, target);
    } catch (const Exception &e) {
        return e.Message();
    }
    return "shown";
}

} // namespace

// A pipe named like a picture would hold the window until something writes to it; every loader that
// reads the file refuses it at once. Both of its ends are held open here, so no open of it can wait.
TEST_F(ShowFileTest, APipeNamedLikeAPictureIsRefusedAtOnceByEveryLoader)
{
    WriteTable({".PNG=0", ".TIF=1", ".SVG=2", ".NEF=4"});
    for (const char *name : {"stuck.png", "stuck.tif", "stuck.svg", "stuck.nef"}) {
        const QString path = Path(name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const int ends = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
        for (const int target : {ShowInPreview, ShowInImageView})
            EXPECT_EQ(MessageOfShowFile(*loader_, path, target),
                      "Unable to open file \"\xE2\x81\xA8" + path.toStdString() + "\xE2\x81\xA9\": Not a regular file")
                << name;
        ::close(ends);
    }
    EXPECT_TRUE(image3_.Picture().Empty());
}

// Names with bytes that are no UTF-8 arrive as the explorer lists them and open through every loader.
TEST_F(ShowFileTest, NamesThatAreNotUtf8OpenThroughTheSvgAndFreeImageLoaders)
{
    WriteTable({".SVG=2", ".PNG=1"});
    const QByteArray folder = QFile::encodeName(dir_.path()) + "/";
    const std::string drawing = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                                "<rect width='4' height='4' fill='red'/></svg>";
    testsupport::WriteFileBytes((folder + "green\xff.svg").toStdString(),
                                std::vector<uint8_t>(drawing.begin(), drawing.end()));
    ASSERT_EQ(::rename(QFile::encodeName(WritePng("plain.png", 4, 3, Red)).constData(), folder + "red\xff.png"), 0);
    for (const char *name : {"green\xff.svg", "red\xff.png"}) {
        image3_.SetPicture(TBGRABitmap());
        loader_->ShowFile(FileNameFromBytes(folder + name), ShowInPreview);
        EXPECT_FALSE(image3_.Picture().Empty()) << name;
        EXPECT_EQ(image3_.Picture().GetPixelAt(image3_.Picture().Width() / 2, image3_.Picture().Height() / 2), Red)
            << name;
    }
}
