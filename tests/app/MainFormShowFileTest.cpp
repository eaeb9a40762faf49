/*
 * Tests how the main window opens pictures it loads itself: from a drop, from a file given at
 * construction, and from the folder strip. SetUp registers the formats, makes a scratch folder the
 * working folder, points CFGFile into it and writes a format table there before any window exists.
 * Each test then calls MakeWindow, feeds the window a file through synthetic drag events, the
 * constructor argument or a strip selection, and checks CurrentImage, the view's picture, the
 * active page and what FakePrompts recorded. TearDown destroys the window before putting the
 * working folder and CFGFile back.
 */
#include "AppConfig.h"
#include "BGRABitmap.h"
#include "EventLoopWaits.h"
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "FormatTable.h"
#include "FreeImageLoader.h"
#include "MainForm.h"
#include "MainWindowSpies.h"
#include "PictureView.h"
#include "ProcessLimit.h"
#include "ProgramFormats.h"
#include "QueuedSelections.h"
#include "SpeedButton.h"
#include "UniversalDrawer.h"
#include "qrgenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace {

// A main window that opens files itself, in a scratch working folder with a format table.
class MainFormShowFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFormatsAsTheProgramDoes();
        ASSERT_TRUE(dir_.isValid());
        // Saved so TearDown can restore it; the scratch folder becomes the working folder so the
        // flformats.ini written below is the table found, since the working folder's table is
        // looked up first.
        savedFolder_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        // CFGFile is a global, so it is saved and later restored; its new value keeps this test's
        // configuration inside the scratch folder.
        savedCfgFile_ = CFGFile;
        CFGFile = dir_.filePath("config/Ferolux2.cfg");
        QFile table(dir_.filePath("flformats.ini"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // Only .PNG is listed, mapped to 0; tests that need other extensions rewrite this file
        // before making the window.
        table.write("[Formats]\n.PNG=0\n");
    }
    void TearDown() override
    {
        // The window goes first, while CFGFile and the working folder still hold this test's
        // values, so it never outlives the settings it was built with.
        window_.reset();
        CFGFile = savedCfgFile_;
        QDir::setCurrent(savedFolder_);
    }

    TAppFrm &MakeWindow(const QString &fileToShow = {})
    {
        // Every entry point logs to log_, but showFile is cleared so opening a file runs the
        // window's own loading code and real pictures reach the view.
        MainWindowEntryPoints entryPoints = SpyEntryPoints(log_);
        entryPoints.showFile = nullptr;
        window_ = std::make_unique<TAppFrm>(fileToShow, std::move(entryPoints));
        return *window_;
    }
    QString WritePng(const QString &name, int width, int height) const
    {
        // A solid colour is enough, since the tests check only the picture's width and height.
        TBGRABitmap bitmap(width, height, BGRA(200, 10, 10));
        TUniversalDrawer::SaveToFile(bitmap, dir_.filePath(name).toStdString());
        return dir_.filePath(name);
    }
    QString WriteBroken(const QString &name) const
    {
        QFile broken(dir_.filePath(name));
        EXPECT_TRUE(broken.open(QIODevice::WriteOnly));
        // Text that no picture reader decodes, so opening this file ends in a load error box.
        broken.write("not a picture at all");
        return broken.fileName();
    }
    void Drop(const QString &path) { Drop(QUrl::fromLocalFile(path)); }
    void Drop(const QUrl &url)
    {
        QMimeData data;
        data.setUrls({url});
        // The enter event goes first because a drop is delivered only to a widget that accepted
        // the drag entering it.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &drop);
    }
    // Reads the page's object name, which is "TS_ImgView" after a picture opened and "TS_Explorer"
    // at start.
    QString ActivePage() { return window_->findChild<QStackedWidget *>("PageControl1")->currentWidget()->objectName(); }
    const TBGRABitmap &ViewPicture() { return window_->findChild<TPictureView *>("Image8")->Picture(); }

    // The scratch folder, deleted with its contents when the fixture is destroyed.
    QTemporaryDir dir_;
    QString savedFolder_;
    QString savedCfgFile_;
    // Records the messages, questions and file dialog requests the window makes, and hands out
    // queued file and filter answers.
    FakePrompts prompts_;
    CallLog log_;
    std::unique_ptr<TAppFrm> window_;
};

TEST_F(MainFormShowFileTest, ADroppedPngOpensInTheImageView)
{
    MakeWindow().show();
    // A 5 by 4 picture, so both CurrentImage and the view must report width 5.
    Drop(WritePng("dropped.png", 5, 4));
    EXPECT_EQ(window_->CurrentImage->Width(), 5);
    EXPECT_EQ(window_->CurrentImage->Height(), 4);
    EXPECT_EQ(ViewPicture().Width(), 5);
    EXPECT_EQ(ActivePage(), "TS_ImgView");
    EXPECT_TRUE(prompts_.messages.empty());
}

// A file manager sends such a name's bytes percent-encoded; they are the name, not UTF-8 text.
TEST_F(MainFormShowFileTest, ADroppedFileWhoseNameIsNoUtf8Opens)
{
    MakeWindow().show();
    // The name is put together as raw bytes, so it is not valid UTF-8 and cannot go through
    // QString unchanged.
    const QByteArray name = FileNameBytes(dir_.path()) + "/bad\xE9.png";
    TBGRABitmap bitmap(5, 4, BGRA(200, 10, 10));
    TUniversalDrawer::SaveToFile(bitmap, name.toStdString());
    // Every byte but '/' is percent-encoded, so the URL is plain ASCII and the bytes of the name
    // survive the trip to the window.
    Drop(QUrl("file://" + QString::fromLatin1(name.toPercentEncoding("/"))));
    // An empty question list means no load error box appeared.
    EXPECT_TRUE(prompts_.questions.empty());
    EXPECT_EQ(window_->CurrentImage->Width(), 5);
    EXPECT_EQ(ActivePage(), "TS_ImgView");
    // The scratch folder's own removal cannot name it.
    ::unlink(name.constData());
}

TEST_F(MainFormShowFileTest, AFileGivenAtStartOpensOnceTheWindowShows)
{
    MakeWindow(WritePng("start.png", 3, 7)).show();
    // The start file opens after the window is shown, through the event loop, so the test polls
    // until the height is 7 instead of checking at once.
    EXPECT_TRUE(ProcessEventsUntil([&] { return window_->CurrentImage->Height() == 7; }));
    EXPECT_EQ(ActivePage(), "TS_ImgView");
}

// The window is on the screen before the box about the file given at start, so the box shows over it.
TEST_F(MainFormShowFileTest, AFileGivenAtStartThatFailsIsReportedOverTheShownWindow)
{
    const QString broken = WriteBroken("broken.png");
    bool windowOnScreenWhenAsked = false;
    // Called while the box is up, so it captures whether the native window was visible at that
    // very moment.
    prompts_.whileAsking = [&] {
        windowOnScreenWhenAsked = window_->windowHandle() && window_->windowHandle()->isVisible();
    };
    MakeWindow(broken).show();
    // An ASSERT here stops the test before checking a box that never came.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !prompts_.questions.empty(); }));
    prompts_.ExpectLoadErrorBox(broken);
    EXPECT_TRUE(windowOnScreenWhenAsked);
}

TEST_F(MainFormShowFileTest, RotatingAShownPngHidesTheSpriteAndShowsTheTurnedPicture)
{
    MakeWindow().show();
    // A tall 2 by 6 picture: after a quarter turn its width is 6.
    Drop(WritePng("tall.png", 2, 6));
    auto *sprite = window_->findChild<QWidget *>("BGRASpriteAnimation1");
    EXPECT_TRUE(sprite->isVisible());
    // SpeedButton21 is the turn button; the sprite visible after loading must be hidden once it is
    // pressed.
    window_->findChild<TSpeedButton *>("SpeedButton21")->click();
    EXPECT_TRUE(sprite->isHidden());
    EXPECT_EQ(window_->CurrentImage->Width(), 6);
    EXPECT_EQ(ViewPicture().Width(), 6);
}

// The error reaches the user as a message; the page and the picture stay.
TEST_F(MainFormShowFileTest, ALoadErrorIsShownAndChangesNothing)
{
    MakeWindow().show();
    const QString broken = WriteBroken("broken.png");
    Drop(broken);
    prompts_.ExpectLoadErrorBox(broken);
    // Nothing had been loaded, so the picture stays empty and the explorer page stays in front.
    EXPECT_TRUE(window_->CurrentImage->Empty());
    EXPECT_EQ(ActivePage(), "TS_Explorer");
}

// A file chosen in the folder strip that fails takes the previous file's picture off the view, whichever
// loader failed: the program's own readers, or libraw on bytes that are no camera RAW data.
TEST_F(MainFormShowFileTest, AStripEntryThatFailsClearsThePicture)
{
    QFile table(dir_.filePath("flformats.ini"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // .CR2 maps to 4, so b.cr2 goes to a different loader from the PNG readers.
    table.write("[Formats]\n.PNG=0\n.CR2=4\n");
    table.close();
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 generator(5000);
    QByteArray noise(5000, '\0');
    for (char &byte : noise)
        byte = static_cast<char>(generator());
    QFile raw(dir_.filePath("b.cr2"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(noise);
    raw.close();
    struct Case {
        QString path;
        QString message;
    };
    // broken.png gives no specific message; the raw file expects libraw's own text.
    const Case cases[] = {
        {WriteBroken("broken.png"), {}},
        {raw.fileName(), "The camera RAW data could not be decoded: Unsupported file format or not RAW file"},
    };
    MakeWindow().show();
    auto *strip = window_->findChild<QListView *>("ShellListView2");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Each case first shows good.png so there is a picture for the failure to take off the
        // view.
        Drop(WritePng("good.png", 5, 4));
        ASSERT_EQ(ViewPicture().Width(), 5);
        QModelIndex entry;
        // The strip's model fills after the folder is read, so the loop polls until a row with the
        // case file's name exists.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            const QAbstractItemModel *files = strip->model();
            for (int row = 0; row < files->rowCount(strip->rootIndex()); ++row)
                if (files->index(row, 0, strip->rootIndex()).data().toString() == QFileInfo(c.path).fileName())
                    entry = files->index(row, 0, strip->rootIndex());
            return entry.isValid();
        }));
        // Cleared so ExpectLoadErrorBox sees only the box from this case's selection.
        prompts_.questions.clear();
        strip->selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
        // Waits until the window has handled the queued selection.
        ASSERT_TRUE(SelectionsHandled(*window_));
        prompts_.ExpectLoadErrorBox(c.path, c.message);
        EXPECT_EQ(ViewPicture().Width(), 0);
        EXPECT_TRUE(window_->CurrentImage->Empty());
    }
}

// While the window waits for FreeImage's decoder on a strip entry (a cut download on which the library never
// returns), another entry chosen in the strip is shown in its place, with no box, and the decoder is ended.
TEST_F(MainFormShowFileTest, AStripEntryChosenWhileTheDecoderWorksTakesItsPlace)
{
    QFile table(dir_.filePath("flformats.ini"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("[Formats]\n.PNG=0\n.JP2=1\n");
    table.close();
    QFile cut(dir_.filePath("a.jp2"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The text is cut off mid-way; as the comment above says, the decoder never returns on such a
    // file.
    cut.write(
        QByteArray("#define picture_width 64\n#define picture_height 48\nstatic char picture_bits[] = {\n  0x00, "));
    cut.close();
    const QString chosenLater = WritePng("b.png", 7, 3);
    MakeWindow().show();
    Drop(WritePng("good.png", 5, 4));
    auto *strip = window_->findChild<QListView *>("ShellListView2");
    const auto entry = [&](const QString &name) {
        const QAbstractItemModel *files = strip->model();
        for (int row = 0; row < files->rowCount(strip->rootIndex()); ++row)
            if (files->index(row, 0, strip->rootIndex()).data().toString() == name)
                return files->index(row, 0, strip->rootIndex());
        return QModelIndex();
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return entry("a.jp2").isValid() && entry("b.png").isValid(); }));
    // Taken before the slow load, so the children it starts can be told apart from those already
    // running.
    const std::vector<pid_t> before = testsupport::ChildProcesses();
    QTimer chooser;
    // Fires every 10 ms; on the first tick that finds the window waiting on FreeImage it stops and
    // selects b.png.
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (!FreeImageLoadWaits())
            return;
        chooser.stop();
        strip->selectionModel()->select(entry("b.png"), QItemSelectionModel::ClearAndSelect);
    });
    chooser.start(10);
    strip->selectionModel()->select(entry("a.jp2"), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(SelectionsHandled(*window_));
    // Ends once the chooser has fired and the window no longer waits on the decoder.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !chooser.isActive() && !FreeImageLoadWaits(); }));
    EXPECT_TRUE(prompts_.questions.empty());
    // b.png is 7 wide, so the later choice replaced the cut file's load.
    EXPECT_EQ(ViewPicture().Width(), 7);
    // Every child that was not there before the load must have ended, meaning the decoder was
    // stopped rather than left running.
    for (const pid_t child : testsupport::ChildProcesses()) {
        if (std::find(before.begin(), before.end(), child) == before.end()) {
            EXPECT_TRUE(testsupport::ChildEnded(child));
        }
    }
}

// Open, Save As and the QR window's save start in the shown picture's folder; a bare name is saved there.
TEST_F(MainFormShowFileTest, FileDialogsStartInTheShownPicturesFolder)
{
    MakeWindow().show();
    ASSERT_TRUE(QDir(dir_.path()).mkdir("pictures"));
    const QString folder = dir_.filePath("pictures");
    Drop(WritePng("pictures/shown.png", 3, 2));
    ASSERT_EQ(ViewPicture().Width(), 3);

    // Save As gets the bare name "saved.png" and filter answer 7; the file must land in the
    // picture's folder, not in the working folder.
    prompts_.fileAnswers.push_back({"saved.png"});
    prompts_.filterAnswers.push_back(7);
    window_->findChild<TSpeedButton *>("SpeedButton18")->click();
    EXPECT_TRUE(QFile::exists(folder + "/saved.png"));

    TQRForm qr;
    // The global AppFrm points at this window only while the QR form saves, and is cleared so it
    // never refers to a destroyed window.
    AppFrm = window_.get();
    qr.Memo1->setPlainText("code");
    qr.BGRASpeedButton1->click();
    prompts_.fileAnswers.push_back({"code.svg"});
    qr.BGRASpeedButton2->click();
    AppFrm = nullptr;
    EXPECT_TRUE(QFile::exists(folder + "/code.svg"));

    window_->findChild<TSpeedButton *>("Btn_TitleBar_AppPanel_File")->click();
    window_->findChild<TSpeedButton *>("Bnt_AppPanel_Open")->click();
    // Three requests: Save As, the QR save and Open, each expected to start in the folder of the
    // shown picture.
    ASSERT_EQ(prompts_.fileRequests.size(), 3u);
    for (const FileDialogRequest &request : prompts_.fileRequests)
        EXPECT_EQ(request.folder, folder);
    EXPECT_TRUE(prompts_.messages.empty());
}

// Without a table in the working folder the one beside the program counts.
TEST(FormatTableLookup, TheWorkingFolderComesFirstThenTheProgramsFolder)
{
    QTemporaryDir dir;
    const QString savedFolder = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // With no table in the working folder the path is the one beside the executable.
    EXPECT_EQ(FormatTablePath(), QDir(QCoreApplication::applicationDirPath()).filePath("flformats.ini"));
    QFile(dir.filePath("flformats.ini")).open(QIODevice::WriteOnly);
    // Compared as an absolute path, since the returned path may be relative to the working folder.
    EXPECT_EQ(QFileInfo(FormatTablePath()).absoluteFilePath(), dir.filePath("flformats.ini"));
    QDir::setCurrent(savedFolder);
}

} // namespace
