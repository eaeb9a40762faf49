/*
 * Tests the image view page on its own, built in a scratch working folder with a context whose
 * dispatch callback, page activation and entry points all write to one shared call log. Tests
 * click buttons looked up by object name, then check the shared current picture, what Image8
 * shows, the scroll box, the side bar and the folder strip. The strip fills its model after it is
 * rooted, so captions are read only after waiting for a row count. A chosen entry is checked only
 * once SelectionsHandled reports the selection handled.
 */
#include "ImageViewPage.h"
#include "BGRABitmap.h"
#include "ByteNamedFolder.h"
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "ImageLoaderFixture.h"
#include "MainWindowSpies.h"
#include "MappedMemoryCap.h"
#include "QueuedSelections.h"
#include "SpeedButton.h"

#include <QDir>
#include <QFile>
#include <QListView>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// The image page alone, on spies, in a scratch working folder.
class ImageViewPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Saved so TearDown can restore it; otherwise the next test would start inside a folder
        // already deleted.
        savedFolder_ = QDir::currentPath();
        // The mask test relies on this, since it writes flformats.ini only into the scratch
        // folder.
        QDir::setCurrent(dir_.path());
        // The spy entry points log into the same log_ as dispatch, so one CallLog shows the order
        // of all calls.
        entryPoints_ = SpyEntryPoints(log_);
        ImageViewPageContext context;
        context.CurrentImage = &current_;
        // The static_cast assumes the sender is a TSpeedButton; its Tag becomes the logged number,
        // e.g. "dispatch 312".
        context.dispatch = [this](QObject *sender) {
            log_.push_back("dispatch " + std::to_string(static_cast<TSpeedButton *>(sender)->Tag()));
        };
        context.activatePage = [this](MainPage page) { actions_.ActivatePage(page); };
        context.entryPoints = &entryPoints_;
        page_ = std::make_unique<TImageViewPage>(std::move(context), nullptr);
        page_->resize(800, 500);
    }
    void TearDown() override { QDir::setCurrent(savedFolder_); }

    // Uses EXPECT, not ASSERT: a missing widget records a failure naming it and the caller gets
    // null.
    template <typename T = QWidget> T *Find(const char *name)
    {
        T *widget = page_->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Click(const char *name) { Find<TSpeedButton>(name)->click(); }
    // The strip's captions in their order, once it lists `count` entries.
    QStringList StripCaptions(int count)
    {
        const QAbstractItemModel *files = Find<QListView>("ShellListView2")->model();
        // Spins the event loop for up to 5 seconds; on timeout the failure shows the count
        // reached, and whatever is listed is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount() == count; }, 5000)) << files->rowCount();
        QStringList captions;
        for (int row = 0; row < files->rowCount(); ++row)
            captions.append(files->index(row, 0).data().toString());
        return captions;
    }
    // Creates or truncates the file; the name may include a subfolder such as pics/old.png, and
    // the ASSERT leaves only this helper.
    void WriteFile(const QString &name, const QByteArray &content = {})
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    testsupport::TByteNamedTemporaryDir dir_;
    QString savedFolder_;
    CallLog log_;
    // Declared after log_ because members are built in declaration order and actions_ takes log_
    // when built.
    SpyWindowActions actions_{log_};
    MainWindowEntryPoints entryPoints_;
    // The page gets the address of this pointer, so the test sees whichever bitmap the page leaves
    // in it.
    std::shared_ptr<TBGRABitmap> current_ = std::make_shared<TBGRABitmap>();
    // Declared last so it is destroyed first, before the log, spies and picture its context refers
    // to.
    std::unique_ptr<TImageViewPage> page_;
};

// A 3 x 2 picture whose pixels are told apart by their red value: A B C over D E F.
TBGRABitmap Letters(const std::string &rows, int width)
{
    // With "ABCDEF" and width 3 the height is 2; pixel i = 4, 'E', lands at column 4 % 3 = 1, row
    // 4 / 3 = 1.
    const int height = static_cast<int>(rows.size()) / width;
    TBGRABitmap bitmap(width, height);
    for (int i = 0; i < width * height; ++i)
        bitmap.SetPixelAt(i % width, i / width, BGRA(static_cast<uint8_t>(rows[i]), 0, 0));
    return bitmap;
}

// Appends "/width" so the right letters in the wrong shape still differ; the untouched picture
// reads "ABCDEF/3".
std::string LettersOf(const TBGRABitmap &bitmap)
{
    std::string letters;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            letters += static_cast<char>(bitmap.GetPixelAt(x, y).red);
    return letters + "/" + std::to_string(bitmap.Width());
}

TEST_F(ImageViewPageTest, EachTurnButtonMovesThePixelsItsWay)
{
    struct Case {
        const char *button;
        std::string expected;
    };
    // Counter-clockwise traced: the right column C F becomes the top row, then B E, then A D, two
    // wide; clockwise puts D A on top.
    const Case cases[] = {
        {"SpeedButton21", "CFBEAD/2"}, // counter-clockwise
        {"SpeedButton22", "DAEBFC/2"}, // clockwise
        {"SpeedButton24", "CBAFED/3"}, // mirrored
        {"SpeedButton23", "DEFABC/3"}, // upside down
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        *current_ = Letters("ABCDEF", 3);
        Click(c.button);
        EXPECT_EQ(LettersOf(*current_), c.expected);
        EXPECT_EQ(LettersOf(page_->Image8->Picture()), c.expected);
        EXPECT_EQ(&page_->Image8->Picture(), current_.get()) << "the view shows the picture, not a copy";
    }
}

TEST_F(ImageViewPageTest, FourTurnsOrTwoFlipsOfOneKindGiveThePictureBack)
{
    const struct {
        const char *button;
        int times;
    } sequences[] = {{"SpeedButton21", 4}, {"SpeedButton22", 4}, {"SpeedButton23", 2}, {"SpeedButton24", 2}};
    for (const auto &sequence : sequences) {
        SCOPED_TRACE(sequence.button);
        *current_ = Letters("ABCDEF", 3);
        for (int i = 0; i < sequence.times; ++i)
            Click(sequence.button);
        EXPECT_EQ(LettersOf(*current_), "ABCDEF/3");
    }
}

TEST_F(ImageViewPageTest, TurningHidesThePlayingSpriteAndNothingLoadedTurnsNothing)
{
    // With nothing loaded the turn leaves both the current picture and the view empty instead of
    // failing.
    Click("SpeedButton21");
    EXPECT_TRUE(current_->Empty());
    EXPECT_TRUE(page_->Image8->Picture().Empty());

    *current_ = Letters("ABCDEF", 3);
    page_->show();
    page_->BGRASpriteAnimation1->Play(std::make_unique<FakeAnimation>(*current_));
    EXPECT_TRUE(page_->BGRASpriteAnimation1->isVisible());
    Click("SpeedButton22");
    EXPECT_TRUE(page_->BGRASpriteAnimation1->isHidden());
    EXPECT_EQ(LettersOf(page_->Image8->Picture()), "DAEBFC/2");
}

TEST_F(ImageViewPageTest, TurningWithoutMemoryForTheTurnedCopyIsReportedAndKeepsThePicture)
{
    FakePrompts prompts;
    *current_ = TBGRABitmap(4096, 2048, BGRA(10, 20, 30));
    // The red 200 corner shows the pixels stayed put: either turn would carry it away from (0, 0).
    current_->SetPixelAt(0, 0, BGRA(200, 0, 0));
    page_->Image8->SetPicture(current_);
    const TBGRABitmap *before = current_.get();
    {
        // The picture takes 32 MiB and its turned copy would take as much again.
        testsupport::MappedMemoryCap cap(16 << 20);
        // Each failed turn reports once, giving the two identical messages checked below.
        Click("SpeedButton21");
        Click("SpeedButton22");
    }
    EXPECT_EQ(prompts.messages, std::vector<QString>(2, "Not enough memory to turn this picture"));
    // Same object, same width, same corner pixel: the failed turns neither replaced nor altered
    // the picture.
    EXPECT_EQ(current_.get(), before);
    EXPECT_EQ(current_->Width(), 4096);
    EXPECT_EQ(current_->GetPixelAt(0, 0).red, 200);
    EXPECT_EQ(&page_->Image8->Picture(), before);
    // With the memory back the same button turns it.
    Click("SpeedButton22");
    EXPECT_EQ(current_->Width(), 2048);
    EXPECT_EQ(&page_->Image8->Picture(), current_.get());
}

TEST_F(ImageViewPageTest, ToolRowOpensThroughTheMainWindowAndTogglesTheScrollBars)
{
    auto *scrollBox = Find<QScrollArea>("ScrollBox1");
    EXPECT_EQ(scrollBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    Click("SpeedButton17");
    Click("SpeedButton25");
    EXPECT_EQ(scrollBox->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(scrollBox->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    Click("SpeedButton25");
    EXPECT_EQ(scrollBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // After the dispatch the log expects two explorer then image view page activations, and
    // nothing else.
    EXPECT_EQ(log_, (CallLog{"dispatch 312", "page explorer", "page image view", "page explorer", "page image view"}));
    for (const char *unused : {"SpeedButton19", "SpeedButton20"}) {
        EXPECT_TRUE(Find(unused)->isHidden());
        EXPECT_FALSE(Find(unused)->isEnabled());
    }
}

TEST_F(ImageViewPageTest, SideBarButtonsTurnTheBarOverAndChooseTheirPage)
{
    page_->show();
    auto *sideBar = Find("ImgViewSideBar");
    auto *notebook = Find<QStackedWidget>("Notebook1");
    EXPECT_TRUE(sideBar->isHidden());
    struct Step {
        const char *button;
        bool visible;
        int width;
        const char *page;
    };
    // While the bar is open, a button for a page that is not current closes the bar yet still
    // switches the page; pressing it again opens the bar, 450 wide on the printing page, 226
    // otherwise.
    const Step steps[] = {
        {"SpeedButton26", true, 226, "Page1"},
        {"ImageView_sb_Printing", false, 450, "Page2"}, // open on another page: closes, page changes
        {"ImageView_sb_Printing", true, 450, "Page2"},
        {"SpeedButton28", false, 226, "Page3"},
        {"SpeedButton28", true, 226, "Page3"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.button);
        log_.clear();
        Click(step.button);
        EXPECT_EQ(sideBar->isVisible(), step.visible);
        EXPECT_EQ(sideBar->width(), step.width);
        EXPECT_EQ(notebook->currentWidget()->objectName(), step.page);
        // Every side-bar click refreshes the print preview; only the printing button prepares the
        // printing page first.
        const bool printing = std::string(step.button) == "ImageView_sb_Printing";
        const CallLog expected =
            printing ? CallLog{"prepare printing page", "refresh print preview"} : CallLog{"refresh print preview"};
        EXPECT_EQ(log_, expected);
    }
}

TEST_F(ImageViewPageTest, FolderStripMaskComesFromTheTableAndMatchesAnyCase)
{
    // Without flformats.ini the mask is empty, as it is for a table lacking a [Formats] section.
    Click("SpeedButton28");
    EXPECT_EQ(page_->StripMask(), "");
    WriteFile("flformats.ini", "[Other]\n.X=0\n");
    Click("SpeedButton28");
    EXPECT_EQ(page_->StripMask(), "");

    // Of the three keys only .JPG and .PNG reach the mask, each written as *.EXT followed by a
    // semicolon.
    WriteFile("flformats.ini", "[Formats]\n.JPG=0\n.PNG=0\n.jpg=1\n");
    for (const char *name : {"a.jpg", "b.PNG", "c.txt", "d.Jpg"})
        WriteFile(name);
    Click("SpeedButton28");
    EXPECT_EQ(page_->StripMask(), "*.JPG;*.PNG;");
    page_->RootFolderStrip(dir_.path());
    // Matching ignores case: a.jpg, b.PNG and d.Jpg are listed and c.txt is not.
    EXPECT_EQ(StripCaptions(3), QStringList({"a.jpg", "b.PNG", "d.Jpg"}));
}

// Names that are no UTF-8 are listed as the explorer lists them, and the entry opens the file's own bytes.
TEST_F(ImageViewPageTest, FolderStripListsNamesThatAreNoUtf8)
{
    WriteFile("a.png");
    // Built from the folder's raw bytes, since a QString path could not hold this file name.
    const QByteArray odd = FileNameBytes(dir_.path()) + "/\xff\xfe.png";
    const int made = ::creat(odd.constData(), 0644);
    ASSERT_GE(made, 0);
    ::close(made);
    page_->RootFolderStrip(dir_.path());
    const QString caption = QString(2, QChar::ReplacementCharacter) + ".png";
    const QStringList captions = StripCaptions(2);
    ASSERT_TRUE(captions.contains(caption)) << captions.join(", ").toStdString();

    QString opened;
    entryPoints_.showFile = [&](const QString &path, int) { opened = path; };
    auto *strip = Find<QListView>("ShellListView2");
    strip->selectionModel()->select(strip->model()->index(static_cast<int>(captions.indexOf(caption)), 0),
                                    QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(SelectionsHandled(*page_));
    EXPECT_EQ(FileNameBytes(opened), odd);
}

TEST_F(ImageViewPageTest, OneFileChosenInTheStripOpensItAndReRootingDoesNotReopen)
{
    QTemporaryDir other;
    for (const char *name : {"a.png", "b.png"})
        WriteFile(name);
    auto *strip = Find<QListView>("ShellListView2");
    page_->RootFolderStrip(dir_.path());
    ASSERT_EQ(StripCaptions(2), QStringList({"a.png", "b.png"}));
    const QModelIndex a = strip->model()->index(0, 0);
    const QModelIndex b = strip->model()->index(1, 0);

    // Both at once: nothing opens.
    strip->selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(SelectionsHandled(*page_));
    EXPECT_TRUE(log_.empty());

    // Opening re-roots the strip, as ShowFile does, within the selection handler.
    entryPoints_.showFile = [&](const QString &path, int target) {
        log_.push_back("show file " + QFileInfo(path).fileName().toStdString() + " in " + std::to_string(target));
        page_->RootFolderStrip(dir_.path());
        page_->RootFolderStrip(other.path());
    };
    strip->clearSelection();
    strip->selectionModel()->select(a, QItemSelectionModel::Select);
    ASSERT_TRUE(SelectionsHandled(*page_));
    EXPECT_EQ(log_, CallLog{"show file a.png in 1"});
}

// A held arrow key queues presses faster than pictures load: the presses already waiting move the
// selection first, and only the file they end on is opened.
TEST_F(ImageViewPageTest, QueuedArrowPressesInTheStripOpenOnlyTheFileTheyEndOn)
{
    const auto name = [](int number) { return QString("p%1.png").arg(number, 2, 10, QChar('0')); };
    for (int number = 0; number < 30; ++number)
        WriteFile(name(number));
    page_->show();
    Click("SpeedButton28");
    page_->RootFolderStrip(dir_.path());
    ASSERT_EQ(StripCaptions(30).first(), name(0));
    auto *strip = Find<QListView>("ShellListView2");
    // The first file's open is handled and the log cleared, so only the arrow presses count.
    strip->setCurrentIndex(strip->model()->index(0, 0));
    ASSERT_TRUE(SelectionsHandled(*page_));
    log_.clear();

    // Twenty presses from p00 end on p20; only that file, by its full path, is opened, in target
    // 1.
    QueueKeyPresses(strip, Qt::Key_Down, 20);
    ASSERT_TRUE(SelectionsHandled(*page_));
    EXPECT_EQ(strip->currentIndex().data().toString(), name(20));
    EXPECT_EQ(log_, CallLog{"show file " + dir_.filePath(name(20)).toStdString() + " in 1"});
}

// The view shows a file of a folder made again under the strip's path before any change is reported: the
// strip lists that folder's files, not those of the one moved away.
TEST_F(ImageViewPageTest, RootingTheStripInAFolderMadeAgainListsTheNewFolder)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("pics"));
    WriteFile("pics/old.png");
    page_->RootFolderStrip(dir_.filePath("pics"));
    ASSERT_EQ(StripCaptions(1), QStringList{"old.png"});

    ASSERT_TRUE(QDir(dir_.path()).rename("pics", "pics.old"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("pics"));
    WriteFile("pics/new.png");
    // The count is read at once, without waiting, so re-rooting at the same path must already list
    // the new folder.
    page_->RootFolderStrip(dir_.filePath("pics"));
    const QAbstractItemModel *files = Find<QListView>("ShellListView2")->model();
    ASSERT_EQ(files->rowCount(), 1);
    EXPECT_EQ(files->index(0, 0).data().toString(), "new.png");
}

} // namespace
