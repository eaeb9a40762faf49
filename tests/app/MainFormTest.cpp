/*
 * Tests the main window TAppFrm built on a configuration folder of its own, with every entry point
 * a spy that appends to a CallLog. The fixture points the CfgDir and CFGFile globals into a
 * temporary home without creating that folder, and restores them afterwards. Tests build the
 * window with MakeWindow, press its buttons or send it events, and check widget state together
 * with the exact log of entry point calls. A table test of OpeningWindowTopLeft pins down where
 * the window opens on screens of different sizes.
 */
#include "MainForm.h"
#include "AppConfig.h"
#include "BGRABitmap.h"
#include "EventLoopWaits.h"
#include "FakePrompts.h"
#include "IniHelpers.h"
#include "LinkLabel.h"
#include "MainWindowSpies.h"
#include "ProductLinks.h"
#include "SpeedButton.h"
#include "SvgImageList.h"
#include "SvgPictures.h"
#include "TitleBar.h"
#include "WindowPlacement.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A main window on a configuration of its own, with every entry point a spy.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        savedCfgDir_ = CfgDir;
        savedCfgFile_ = CFGFile;
        // The trailing slash matters because paths are built by plain concatenation, e.g. CfgDir +
        // "Temp"; the folder itself is not created, which the Temp folder test relies on.
        CfgDir = home_.filePath("Ferolux2/");
        CFGFile = CfgDir + "Ferolux2.cfg";
    }
    void TearDown() override
    {
        CfgDir = savedCfgDir_;
        CFGFile = savedCfgFile_;
    }

    TAppFrm &MakeWindow(const QString &fileToShow = {})
    {
        window_ = std::make_unique<TAppFrm>(fileToShow, SpyEntryPoints(log_));
        return *window_;
    }
    // A missing widget is reported with its name as a test failure, and findChild's result is
    // returned unchanged.
    template <typename T = QWidget> T *Find(const char *name)
    {
        T *widget = window_->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QWidget *ActivePage() { return Find<QStackedWidget>("PageControl1")->currentWidget(); }
    QWidget *FilePanel() { return Find("AppPanel"); }
    void Click(const char *buttonName) { Find<TSpeedButton>(buttonName)->click(); }

    QTemporaryDir home_;
    QString savedCfgDir_;
    QString savedCfgFile_;
    CallLog log_;
    std::unique_ptr<TAppFrm> window_;
};

TEST_F(MainFormTest, CreationBuildsTheWindowAndStartsThePlugins)
{
    TAppFrm &window = MakeWindow();
    EXPECT_EQ(window.windowTitle(), "Qor :: Ferolux2");
    EXPECT_EQ(window.size(), QSize(950, 600));
    EXPECT_EQ(window.minimumSize(), QSize(850, 600));
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(window.ExifToolPath, "exiftool");
    ASSERT_NE(window.CurrentImage, nullptr);
    EXPECT_TRUE(window.CurrentImage->Empty());
    EXPECT_TRUE(Find("Btn_TitlePanel_Player")->isHidden());
    EXPECT_FALSE(Find("Btn_TitlePanel_QR")->isHidden());
    EXPECT_TRUE(FilePanel()->isHidden());
    EXPECT_TRUE(Find("Panel_OpenWith")->isHidden());
    EXPECT_EQ(Find<QLabel>("Label12")->text(), "-");
    EXPECT_EQ(ActivePage(), Find("TS_Explorer"));
    EXPECT_TRUE(Find<QLabel>("lbl_apppanel_about_appver_value")
                    ->text()
                    .contains(QRegularExpression(R"(^\d+\.\d+\.\d+\.\d+$)")));
    // Construction must make exactly these four calls, in this order.
    EXPECT_EQ(log_, (CallLog{"init script engine", "load plugin list", "load open-with plugins",
                             "load command-bar plugins"}));

    auto *exifList = Find<QTreeWidget>("LV_ExifInfo");
    EXPECT_EQ(exifList->headerItem()->text(0), "Name");
    EXPECT_EQ(exifList->headerItem()->text(1), "Value");
    EXPECT_EQ(exifList->columnWidth(0), 200);
    EXPECT_EQ(exifList->columnWidth(1), 320);
    // The memo must sit on TabSheet2, not only exist somewhere in the window.
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->parentWidget(), Find("TabSheet2"));
}

// Centred along each direction it fits in; else from the work area's edge, so the title bar and the
// controls at the window's top left are on the screen.
TEST(OpeningWindowTopLeft, CentresTheWindowWhereItFitsElseStartsAtTheWorkAreasEdge)
{
    // The 950 by 600 window of the main form; e.g. on 1920 by 1080 it centres at ((1920 - 950) /
    // 2, (1080 - 600) / 2) = (485, 240).
    const QSize window(950, 600);
    struct Case {
        const char *screen;
        QRect workArea;
        QPoint topLeft;
    };
    // "wide but low" centres horizontally, (1280 - 950) / 2 = 165, but starts at the top edge
    // since 480 < 600; "high but narrow" gives (1200 - 600) / 2 = 300 down and x 0; the two offset
    // cases keep the work area's own origin.
    const Case cases[] = {
        {"large", {0, 0, 1920, 1080}, {485, 240}},
        {"just large enough", {0, 0, 950, 600}, {0, 0}},
        {"small", {0, 0, 640, 480}, {0, 0}},
        {"small, below a panel", {0, 27, 640, 453}, {0, 27}},
        {"small, right of another screen", {1920, 0, 640, 480}, {1920, 0}},
        {"wide but low", {0, 0, 1280, 480}, {165, 0}},
        {"high but narrow", {0, 0, 800, 1200}, {0, 300}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpeningWindowTopLeft(window, c.workArea), c.topLeft) << c.screen;
}

// The test screen is narrower than the window.
TEST_F(MainFormTest, TheWindowOpensWithItsTopLeftCornerInTheWorkArea)
{
    TAppFrm &window = MakeWindow();
    const QRect workArea = window.screen()->availableGeometry();
    // The case below only holds if the screen is narrower than the window; otherwise the window
    // would be centred.
    ASSERT_LT(workArea.width(), window.width());
    window.show();
    // With the width not fitting, the frame's left edge sits at the work area's left edge, as in
    // the table above.
    EXPECT_EQ(window.frameGeometry().left(), workArea.left());
    EXPECT_TRUE(workArea.contains(window.frameGeometry().topLeft()));
}

TEST_F(MainFormTest, TempFolderIsMadeOnlyInsideAnExistingConfigurationFolder)
{
    // The configuration folder does not exist yet, and making a window must not create it.
    MakeWindow();
    EXPECT_FALSE(QDir(CfgDir).exists());

    // Once the folder exists, the next window makes Temp inside it.
    ASSERT_TRUE(QDir().mkpath(CfgDir));
    MakeWindow();
    EXPECT_TRUE(QDir(CfgDir + "Temp").exists());
}

TEST_F(MainFormTest, FileButtonTogglesTheAboutPageBelowTheTopBar)
{
    TAppFrm &window = MakeWindow();
    window.show();
    Click("Btn_TitlePanel_QR"); // anything but the File button leaves the panel alone
    EXPECT_TRUE(FilePanel()->isHidden());

    Click("Btn_TitleBar_AppPanel_File");
    EXPECT_TRUE(FilePanel()->isVisible());
    // The panel sits below the 34 pixel top bar at a fixed 628 by 263.
    EXPECT_EQ(FilePanel()->pos(), QPoint(0, 34));
    EXPECT_EQ(FilePanel()->size(), QSize(628, 263));
    EXPECT_EQ(Find<QStackedWidget>("PageControl2")->currentWidget(), Find("TS_About"));

    Click("Bnt_AppPanel_Help");
    EXPECT_TRUE(FilePanel()->isVisible());
    EXPECT_EQ(Find<QStackedWidget>("PageControl2")->currentWidget(), Find("TS_Help"));

    Click("Btn_TitleBar_AppPanel_File");
    EXPECT_TRUE(FilePanel()->isHidden());
    // Reopening starts on About again, not on the Help page shown last.
    Click("Btn_TitleBar_AppPanel_File");
    EXPECT_EQ(Find<QStackedWidget>("PageControl2")->currentWidget(), Find("TS_About"));
}

TEST_F(MainFormTest, HelpLinkOpensItsAddressAndClosesThePanel)
{
    MakeWindow().show();
    Click("Btn_TitleBar_AppPanel_File");
    Click("Bnt_AppPanel_Help");
    // Cleared so the log holds only what the help link does.
    log_.clear();
    Click("Bnt_AppPanel_Help_Docs");
    EXPECT_EQ(log_, (CallLog{std::string("open ") + ProductLinks::Documentation}));
    EXPECT_TRUE(FilePanel()->isHidden());
}

TEST_F(MainFormTest, LinkLabelsOpenTheMakersPagesButtonsWithTheSameTagsSetTheViewStyle)
{
    MakeWindow().show();
    auto *statusLabel = Find<QLabel>("Label12");
    QStringList labelTargets;
    // For each label the panel is reopened and the status text set, so that each click's hiding of
    // the panel and clearing of the label can be seen.
    for (TLinkLabel *label : window_->findChildren<TLinkLabel *>()) {
        Click("Btn_TitleBar_AppPanel_File");
        statusLabel->setText("busy");
        log_.clear();
        QTest::mouseClick(label, Qt::LeftButton);
        ASSERT_EQ(log_.size(), 1u) << label->objectName().toStdString();
        labelTargets.append(QString::fromStdString(log_[0]));
        EXPECT_TRUE(FilePanel()->isHidden());
        EXPECT_TRUE(statusLabel->text().isEmpty());
    }
    // Several labels share a target, so sorting and removing duplicates leaves the two distinct
    // pages.
    labelTargets.sort();
    labelTargets.removeDuplicates();
    EXPECT_EQ(labelTargets,
              QStringList({QString("open ") + ProductLinks::MakerWebPage, QString("open ") + ProductLinks::MakerMail}));

    // A free-standing button with caption "Icons" and tag 1 is handed to the handler directly; the
    // log shows it picks the icons view style.
    TSpeedButton iconsButton("Icons", 1, window_.get());
    log_.clear();
    window_->Btn_TitlePanel_ImgViewClick(&iconsButton);
    EXPECT_EQ(log_, (CallLog{"view style icons"}));
}

TEST_F(MainFormTest, PageButtonsBringTheirPagesToTheFront)
{
    MakeWindow().show();
    Click("Btn_TitlePanel_ImgView");
    EXPECT_EQ(ActivePage(), Find("TS_ImgView"));
    Click("Btn_TitlePanel_Explorer");
    EXPECT_EQ(ActivePage(), Find("TS_Explorer"));
    Click("Btn_TitlePanel_Player");
    EXPECT_EQ(ActivePage(), Find("TS_player"));
    Click("Btn_TitleBar_AppPanel_File");
    Click("Bnt_AppPanel_Settings");
    EXPECT_EQ(ActivePage(), Find("TS_Settings"));
    EXPECT_TRUE(FilePanel()->isHidden());
}

TEST_F(MainFormTest, OpenWithPanelShowsAndCancelHidesIt)
{
    MakeWindow().show();
    // Tag 501 makes the same handler show the open-with panel.
    TSpeedButton openWith("Open with...", 501, window_.get());
    window_->Btn_TitlePanel_ImgViewClick(&openWith);
    QWidget *panel = Find("Panel_OpenWith");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(261, 107, 312, 296));
    Click("OpenWith_CancelBtn");
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(MainFormTest, OpenCancelledHidesThePanelAndLoadsNothing)
{
    MakeWindow().show();
    // No file answer is queued, so this is the cancelled open the test's name describes; only the
    // print preview refresh is logged.
    FakePrompts prompts;
    Click("Btn_TitleBar_AppPanel_File");
    log_.clear();
    Click("Bnt_AppPanel_Open");
    EXPECT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_TRUE(FilePanel()->isHidden());
    EXPECT_EQ(log_, (CallLog{"refresh print preview"}));
}

TEST_F(MainFormTest, CloseCommandEndsTheWindowAndReleasesThePicture)
{
    MakeWindow().show();
    Click("Btn_TitleBar_AppPanel_File");
    Click("Bnt_AppPanel_Close");
    EXPECT_FALSE(window_->isVisible());
    // Closing frees the picture and sets CurrentImage back to null.
    EXPECT_EQ(window_->CurrentImage, nullptr);
}

// One start-up case: the Startup setting written, the page expected in front and the calls logged
// for the choice.
struct StartupCase {
    const char *setting; // nullptr: no configuration file at all
    const char *activePage;
    // Empty when the setting matches no start page and no choice is logged.
    CallLog choice;
};

// Lets gtest name each case by its setting in test output.
void PrintTo(const StartupCase &c, std::ostream *os)
{
    *os << (c.setting ? c.setting : "no configuration");
}

class StartPage : public MainFormTest, public testing::WithParamInterface<StartupCase> {};

TEST_P(StartPage, FollowsTheExactSetting)
{
    const StartupCase &c = GetParam();
    // A null setting writes nothing, so no configuration file exists.
    if (c.setting)
        SetIniString("Settings", "Startup", c.setting, CFGFile);
    // The file need not exist, because the showFile spy only logs the path.
    MakeWindow("/pics/from option.png");
    log_.clear();
    window_->show();
    // The file given at start opens once the window is on the screen.
    CallLog expected = c.choice;
    expected.push_back("sort file list");
    EXPECT_EQ(log_, expected);
    expected.push_back("show file /pics/from option.png in 1");
    EXPECT_TRUE(ProcessEventsUntil([&] { return log_ == expected; })) << testing::PrintToString(log_);
    EXPECT_EQ(ActivePage(), Find(c.activePage));
}

// The setting is matched exactly: "image" and "Image View" log no choice and leave the explorer in
// front, while no configuration at all logs choice 0.
INSTANTIATE_TEST_SUITE_P(Settings, StartPage,
                         testing::Values(StartupCase{"Image", "TS_ImgView", {"start page choice 1"}},
                                         StartupCase{"Explorer", "TS_Explorer", {"start page choice 0"}},
                                         StartupCase{"image", "TS_Explorer", {}},
                                         StartupCase{"Image View", "TS_Explorer", {}},
                                         StartupCase{nullptr, "TS_Explorer", {"start page choice 0"}}));

TEST_F(MainFormTest, WithoutTheFileOptionShowingOpensNothing)
{
    MakeWindow();
    log_.clear();
    window_->show();
    // No file was given, so no show-file entry follows the sort.
    EXPECT_EQ(log_, (CallLog{"start page choice 0", "sort file list"}));
}

TEST_F(MainFormTest, DropOfThreeFilesOpensTheFirstOnly)
{
    MakeWindow().show();
    log_.clear();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/pics/one.png"), QUrl::fromLocalFile("/pics/two.png"),
                  QUrl::fromLocalFile("/pics/three.png")});
    // Qt delivers a drop only to the widget that accepted the drag entering it.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Only the first of the three URLs is opened.
    EXPECT_EQ(log_, (CallLog{"show file /pics/one.png in 1"}));
}

// Sends a move with the given buttons held, setting both the local and the global position.
void MoveMouse(QWidget *widget, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, held,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

TEST_F(MainFormTest, TopBarDragMovesTheWindowOnlyWithTheLeftButton)
{
    MakeWindow().show();
    auto *bar = Find<TTitleBar>("TitleBar");
    window_->move(100, 100);
    const QPoint start = window_->pos();

    // A right-button press and drag does not move the window but still records the press point as
    // the anchor.
    QTest::mousePress(bar, Qt::RightButton, {}, QPoint(400, 10));
    MoveMouse(bar, QPoint(450, 20), Qt::RightButton);
    QTest::mouseRelease(bar, Qt::RightButton, {}, QPoint(450, 20));
    EXPECT_EQ(window_->pos(), start);
    EXPECT_EQ(bar->DragAnchor(), QPoint(400, 10));

    // A move with the left button held now measures from the right button's press.
    MoveMouse(bar, QPoint(430, 5), Qt::LeftButton);
    // Measured from the anchor (400, 10) to (430, 5): (30, -5).
    EXPECT_EQ(window_->pos(), start + QPoint(30, -5));

    // A new left press re-anchors at (200, 12); the move to (190, 22) adds (-10, 10), so the total
    // is (30, -5) + (-10, 10) = (20, 5).
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(200, 12));
    MoveMouse(bar, QPoint(190, 22), Qt::LeftButton);
    EXPECT_EQ(window_->pos(), start + QPoint(20, 5));
}

TEST_F(MainFormTest, RefreshOfTheFolderMenuReachesTheExplorer)
{
    MakeWindow();
    log_.clear();
    // The folder menu exists right after construction, with one Refresh entry.
    ASSERT_NE(window_->TV_popup, nullptr);
    const QList<QAction *> items = window_->TV_popup->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "Refresh");
    items[0]->trigger();
    EXPECT_EQ(log_, (CallLog{"refresh folder tree"}));
}

} // namespace

namespace {

TEST_F(MainFormTest, FolderMenuIsDrawnByTheWindow)
{
    MakeWindow();
    QMenu *menu = window_->TV_popup;
    QAction *refresh = menu->actions().value(0);
    ASSERT_NE(refresh, nullptr);
    // Popped up so grab() renders the items at their laid-out geometry.
    menu->popup(QPoint(0, 0));
    // A point just inside the item's top-left corner, inside its ground and clear of its text.
    const QPoint insideItem = menu->actionGeometry(refresh).topLeft() + QPoint(4, 2);
    EXPECT_EQ(menu->grab().toImage().pixel(insideItem), qRgb(29, 29, 32));
    // Making the entry active must change its ground to the highlight colour.
    menu->setActiveAction(refresh);
    EXPECT_EQ(menu->grab().toImage().pixel(insideItem), qRgb(40, 106, 141));
    menu->hide();
}

} // namespace

// The image view's tools and the command bar show the list's SVG entries drawn to their size on their grounds.
TEST_F(MainFormTest, CreationDrawsTheButtonPicturesFromTheSvgList)
{
    MakeWindow();
    const auto *list = Find<TBGRASVGImageList>("BGRASVGImageList1");
    ASSERT_NE(list, nullptr);
    // Each pair is a tool button's name and the index of its SVG entry in the list.
    const std::pair<const char *, int> tools[] = {{"SpeedButton19", 3}, {"SpeedButton20", 2}, {"SpeedButton21", 6},
                                                  {"SpeedButton22", 7}, {"SpeedButton23", 4}, {"SpeedButton24", 5}};
    for (const auto &[name, entry] : tools) {
        SCOPED_TRACE(name);
        const auto *button = Find<TSpeedButton>(name);
        EXPECT_EQ(button->iconSize(), QSize(22, 22));
        // Converted to RGBA8888 so it compares pixel for pixel with the bitmap's image.
        const QImage shown = button->icon().pixmap(22, 22).toImage().convertToFormat(QImage::Format_RGBA8888);
        // The expected picture is the same SVG entry drawn at 22 by 22 over the tools' ground
        // colour.
        const TBGRABitmap expected = SvgIconToBitmap(list->Source(entry), 22, 22, BGRA(53, 53, 53));
        EXPECT_EQ(shown, expected.AsQImage());
    }
    const auto *commandBarIcon = Find<QLabel>("Image_CMDInput");
    // The icon's side follows the label's height, so the expected bitmap is a square of that size.
    const int side = commandBarIcon->height();
    EXPECT_GT(side, 0);
    const QImage shown = commandBarIcon->pixmap().toImage().convertToFormat(QImage::Format_RGBA8888);
    const TBGRABitmap expected = SvgIconToBitmap(list->Source(16), side, side, BGRA(79, 79, 79));
    EXPECT_EQ(shown, expected.AsQImage());
    // The corner pixel has the ground colour, so the ground is filled in rather than left
    // transparent.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(79, 79, 79));
}
