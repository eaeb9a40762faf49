/*
 * Tests the main window's player page: its layout, and how its transport buttons, sliders and
 * one-second clock behave with no player, with a TTestPlayer fed property values by hand, and with
 * a real player playing a generated clip. The fixture points the global CfgDir and CFGFile at a
 * temporary home before building the window, and restores them only after the window is destroyed.
 * Controls are found by object name. The playback suite makes one 30-second clip for the whole
 * suite, and each of its cases fails at once if ffmpeg could not make it.
 */
#include "PlayerPage.h"
#include "AppConfig.h"
#include "AppIcons.h"
#include "DateTime.h"
#include "EventLoopWaits.h"
#include "FakePrompts.h"
#include "MainForm.h"
#include "MainWindowSpies.h"
#include "Qor.Button.h"
#include "SpeedButton.h"
#include "StubPrograms.h"
#include "TestPlayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using State = TMPVPlayerState;

// A main window on a configuration of its own; the player page's controls by their names.
class PlayerPageTest : public testing::Test {
protected:
    // The globals are swapped before the window is built, so whatever the window reads or writes
    // as configuration lives in the temporary home.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        savedCfgDir_ = CfgDir;
        savedCfgFile_ = CFGFile;
        CfgDir = home_.filePath("Ferolux2/");
        CFGFile = CfgDir + "Ferolux2.cfg";
        window_ = std::make_unique<TAppFrm>(QString(), SpyEntryPoints(log_));
    }
    void TearDown() override
    {
        // The window goes first, so anything it does with the configuration while being destroyed
        // still uses the temporary paths.
        window_.reset();
        CfgDir = savedCfgDir_;
        CFGFile = savedCfgFile_;
    }

    // A missing widget is reported as a non-fatal failure naming it, and nullptr is returned.
    template <typename T = QWidget> T *Find(const char *name)
    {
        T *widget = window_->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    TPlayerPage &Page() { return *window_->findChild<TPlayerPage *>(); }
    QTimer *Clock() { return window_->findChild<QTimer *>("Player_tm"); }
    // Calls the page's shared transport handler directly, with the button as the sender, rather
    // than emitting a click.
    void Click(const char *button) { Page().SpeedButton6Click(Find<TQorButton>(button)); }
    int MuteImage() { return Find<TQorButton>("Player_bt_Mute")->ImageIndex(); }
    QString Text(const char *label) { return Find<QLabel>(label)->text(); }
    void ReleaseMouseOn(QWidget *widget)
    {
        // The release is sent at local (5,5) with the matching global point: the left button is
        // the one released and no button is still held.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    QTemporaryDir home_;
    QString savedCfgDir_;
    QString savedCfgFile_;
    CallLog log_;
    std::unique_ptr<TAppFrm> window_;
};

} // namespace

TEST_F(PlayerPageTest, TheBarsButtonsAndClockAsLaidOut)
{
    QWidget *bar = Find("pn_player1");
    EXPECT_EQ(bar->height(), 67);
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(53, 53, 53));
    EXPECT_NE(Find("pn_player"), nullptr);
    EXPECT_EQ(Text("Player_lb_CurrentTime"), "00:00:00");
    EXPECT_EQ(Text("Player_lb_TotalTime"), "00:00:00");
    auto *position = Find<QSlider>("Player_tb_Pos");
    EXPECT_EQ(position->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(position->value(), 0);
    auto *volume = Find<QSlider>("TrackBar1");
    EXPECT_EQ(volume->minimum(), 0);
    EXPECT_EQ(volume->maximum(), 100);
    EXPECT_EQ(volume->tickPosition(), QSlider::NoTicks);
    EXPECT_FALSE(Clock()->isActive());
    EXPECT_EQ(Clock()->interval(), 1000);

    struct Button {
        const char *name;
        int tag;
        int image;
        QRect geometry;
    };
    // Tags go open 0, stop 1, pause 2, play 3, mute 4. From play onward, the buttons sit 48 pixels
    // apart.
    const Button buttons[] = {
        {"QorButton2", 0, IconPlayerOpen, {8, 32, 42, 32}},    {"QorButton4", 3, IconPlay, {72, 32, 39, 32}},
        {"QorButton5", 2, IconPause, {120, 32, 39, 32}},       {"QorButton3", 1, IconStop, {168, 32, 39, 32}},
        {"Player_bt_Mute", 4, IconSoundOn, {216, 32, 39, 32}},
    };
    for (const Button &b : buttons) {
        auto *button = Find<TQorButton>(b.name);
        EXPECT_EQ(button->Tag(), b.tag) << b.name;
        EXPECT_EQ(button->ImageIndex(), b.image) << b.name;
        EXPECT_EQ(button->Images(), &window_->AppImgList16) << b.name;
        EXPECT_EQ(button->geometry(), b.geometry) << b.name;
        EXPECT_EQ(button->ColorNormal(), QColor(42, 42, 42)) << b.name;
        EXPECT_EQ(button->ColorHover(), QColor(20, 20, 20)) << b.name;
        EXPECT_EQ(button->Color(), QColor(53, 53, 53)) << b.name;
        EXPECT_TRUE(button->RoundedCorners()) << b.name;
        EXPECT_FALSE(button->ShowBorder() || button->ShowDescription() || button->TitleOnCenter() ||
                     button->ShowArrow())
            << b.name;
    }
}

// The position bar stretches with the window and the total time keeps to the right edge.
TEST_F(PlayerPageTest, ThePositionBarAndTotalTimeFollowTheWidth)
{
    QWidget *bar = Find("pn_player1");
    window_->Btn_TitlePanel_ImgViewClick(Find("Btn_TitlePanel_Player"));
    window_->show();
    // When the bar is 942 wide, the slider is 784 wide and the total time sits at x=888. Both
    // shift by the extra width, so a bar 1000 wide gives growth 58, a slider 842 wide and total
    // time at 946. The volume bar stays put.
    for (int width : {1000, 1300}) {
        window_->resize(width, 700);
        // Waits until the resize has reached the bar. The width-100 bound only tells that the new
        // layout has been applied.
        ProcessEventsUntil([&] { return bar->isVisible() && bar->width() > width - 100; });
        const int growth = bar->width() - 942;
        EXPECT_EQ(Find("Player_tb_Pos")->geometry(), QRect(80, 6, 784 + growth, 25)) << width;
        EXPECT_EQ(Find("Player_lb_TotalTime")->pos(), QPoint(888 + growth, 8)) << width;
        EXPECT_EQ(Find("TrackBar1")->geometry(), QRect(256, 37, 100, 25)) << width;
    }
}

TEST_F(PlayerPageTest, WithoutAPlayerOnlyStopActsAndOnlyOnTheClock)
{
    struct Case {
        const char *button;
        bool clockRuns;
    };
    // Only stop touches the clock, and it stops it. With no player, play, pause and mute leave the
    // clock running and the mute image at sound-on.
    for (const Case c : {Case{"QorButton3", false}, Case{"QorButton4", true}, Case{"QorButton5", true},
                         Case{"Player_bt_Mute", true}}) {
        Clock()->start();
        Click(c.button);
        EXPECT_EQ(Clock()->isActive(), c.clockRuns) << c.button;
        EXPECT_EQ(MuteImage(), IconSoundOn) << c.button;
    }
    // Volume, a seek release and a clock tick with no player must neither make a player nor change
    // the total time.
    Find<QSlider>("TrackBar1")->setValue(40);
    ReleaseMouseOn(Find("Player_tb_Pos"));
    Page().Player_tmTimer();
    EXPECT_EQ(Text("Player_lb_TotalTime"), "00:00:00");
    EXPECT_EQ(window_->Player, nullptr);
}

TEST_F(PlayerPageTest, OnlyTheOwnButtonsReachTheTransportHandler)
{
    Clock()->start();
    // A foreign button carrying stop's tag 1, and a null sender, are both ignored, so the clock
    // keeps running.
    TSpeedButton stop("Stop", 1, nullptr);
    Page().SpeedButton6Click(&stop);
    Page().SpeedButton6Click(nullptr);
    EXPECT_TRUE(Clock()->isActive());
}

TEST_F(PlayerPageTest, OpenAsksForAMediaFileAndHandsItToTheOutsidePlayer)
{
    TStubPrograms stubs;
    const QString arguments = stubs.PathOf("arguments");
    // The stub mpv writes its arguments one per line to a file, so the test can read exactly what
    // the page passed.
    stubs.Add("mpv", "printf '%s\\n' \"$@\" > '" + arguments.toUtf8() + "'");
    QTemporaryDir media;
    QFile(media.filePath("clip.webm")).open(QIODevice::WriteOnly);
    const QString saved = QDir::currentPath();
    // The relative answer "clip.webm" resolves against this folder, and the player must get the
    // absolute path. The working folder is restored straight after.
    QDir::setCurrent(media.path());
    FakePrompts prompts;
    prompts.fileAnswers = {{"clip.webm"}};
    Page().SpeedButton5Click();
    QDir::setCurrent(saved);

    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].filter,
              "All Files (*);;Supported Formats (*.wav *.mid *.mp3 *.avi *.dat *.flv *.mp4 *.mkv *.mov *.mpg *.swf "
              "*.webm *.wmv *.vob)");
    // Index 2 preselects the second filter, "Supported Formats".
    EXPECT_EQ(prompts.fileRequests[0].filterIndex, 2);
    // The player is started asynchronously, so the test waits for its argument file to be written.
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFile(arguments).size() > 0; }));
    QFile file(arguments);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QDir(media.path()).absoluteFilePath("clip.webm") + "\n");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PlayerPageTest, ACancelledOpenStartsNothingAndAMissingPlayerIsReported)
{
    TStubPrograms stubs;
    const QString started = stubs.PathOf("started");
    stubs.Add("mpv", "touch '" + started.toUtf8() + "'");
    FakePrompts prompts;
    // No file answer is queued here, which the test treats as a cancelled prompt. The 300 ms pause
    // gives any started stub time to touch its file.
    Page().SpeedButton5Click();
    ProcessEventsFor(300);
    EXPECT_FALSE(QFile::exists(started));
    EXPECT_TRUE(prompts.messages.empty());

    const QByteArray path = qgetenv("PATH");
    // PATH names only the empty temporary home, so mpv cannot be found and the failure message
    // must name the error.
    qputenv("PATH", home_.path().toUtf8());
    prompts.fileAnswers = {{"/tmp/clip.mkv"}};
    Page().SpeedButton5Click();
    qputenv("PATH", path);
    EXPECT_EQ(prompts.messages,
              std::vector<QString>{"The media player \"mpv\" could not be started: No such file or directory."});
}

// A clock tick with a duration not known, then with one of an hour and more.
TEST_F(PlayerPageTest, TheClockShowsTheDurationAndKeepsTheBarFromZero)
{
    auto *player = new TTestPlayer;
    window_->Player.reset(player);
    auto *position = Find<QSlider>("Player_tb_Pos");
    double duration = -1;
    // A duration of -1 means it is not known, and the bar's range must stay 0 to 0.
    player->FeedProperty(8, "duration", MPV_FORMAT_DOUBLE, &duration);
    Page().Player_tmTimer();
    EXPECT_EQ(position->minimum(), 0);
    EXPECT_EQ(position->maximum(), 0);

    // A duration of 3725.4 s shows as "01:02:05" with a bar maximum of 3725. A time of 61.6 shows
    // as "00:01:01" (seconds truncated), but the bar value is 62 (rounded).
    duration = 3725.4;
    player->FeedProperty(8, "duration", MPV_FORMAT_DOUBLE, &duration);
    double time = 61.6;
    player->FeedProperty(1, "playback-time", MPV_FORMAT_DOUBLE, &time);
    Page().Player_tmTimer();
    EXPECT_EQ(Text("Player_lb_TotalTime"), "01:02:05");
    EXPECT_EQ(Text("Player_lb_CurrentTime"), "00:01:01");
    EXPECT_EQ(position->minimum(), 0);
    EXPECT_EQ(position->maximum(), 3725);
    EXPECT_EQ(position->value(), 62);
}

// The page against a real player playing a clip long enough for every check.
class PlayerPagePlayback : public PlayerPageTest {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        clip_ = folder_->filePath("clip.mkv").toStdString();
        // The clip is made once and shared by every case of the suite. The temporary folder is
        // deleted in TearDownTestSuite.
        made_ = MakeTestClip(QString::fromStdString(clip_), 30);
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override
    {
        // Fails each case before it builds a window to play a clip that does not exist.
        ASSERT_TRUE(made_) << "ffmpeg could not make the clip";
        PlayerPageTest::SetUp();
    }
    TTestPlayer &StartPlaying(double waitTimeout = 0.2)
    {
        auto *player = new TTestPlayer;
        window_->Player.reset(player);
        // Start and OpenFile answer 0 on success, and playback must reach the play state before
        // the test goes on.
        EXPECT_EQ(player->Start(waitTimeout), 0);
        EXPECT_EQ(player->OpenFile(clip_), 0);
        EXPECT_TRUE(WaitForState(*player, State::mpsPlay));
        return *player;
    }

    static QTemporaryDir *folder_;
    static std::string clip_;
    static bool made_;
};

QTemporaryDir *PlayerPagePlayback::folder_ = nullptr;
std::string PlayerPagePlayback::clip_;
bool PlayerPagePlayback::made_ = false;

TEST_F(PlayerPagePlayback, TransportButtonsAndBarsActOnThePlayer)
{
    TTestPlayer &player = StartPlaying();
    Click("QorButton5");
    ASSERT_TRUE(WaitForState(player, State::mpsPause));
    Click("QorButton4");
    ASSERT_TRUE(WaitForState(player, State::mpsPlay));

    Click("Player_bt_Mute");
    ASSERT_TRUE(WaitForPlayer([&] { return player.GetMute(); }));
    EXPECT_EQ(MuteImage(), IconSoundOff);
    Click("Player_bt_Mute");
    ASSERT_TRUE(WaitForPlayer([&] { return !player.GetMute(); }));
    EXPECT_EQ(MuteImage(), IconSoundOn);

    Find<QSlider>("TrackBar1")->setValue(30);
    EXPECT_EQ(player.GetVolume(), 30);

    Click("QorButton5");
    ASSERT_TRUE(WaitForState(player, State::mpsPause));
    auto *position = Find<QSlider>("Player_tb_Pos");
    // The maximum is raised first so that value 12 is in range. Releasing the mouse then seeks,
    // and the player's position must come within 0.5 s of 12.
    position->setMaximum(30);
    position->setValue(12);
    ReleaseMouseOn(position);
    EXPECT_TRUE(WaitForPlayer([&] { return std::abs(player.GetTimePos() - 12) < 0.5; }));

    Page().Player_tmTimer();
    EXPECT_EQ(Text("Player_lb_CurrentTime"), PlayerClockText(player.GetTimePos()));
    EXPECT_EQ(Text("Player_lb_TotalTime"), PlayerClockText(player.GetDuration()));
    EXPECT_EQ(Text("Player_lb_TotalTime"), "00:00:30");
    // The bar's maximum is the duration rounded to the nearest second.
    EXPECT_EQ(position->maximum(), static_cast<int>(std::nearbyint(player.GetDuration())));
    EXPECT_EQ(position->value(), 12);

    // The clock is started again so the test can see stop end it. The stopped player then reports
    // a duration of 0 or less.
    Clock()->start();
    Click("QorButton3");
    EXPECT_FALSE(Clock()->isActive());
    EXPECT_TRUE(WaitForPlayer([&] { return player.GetDuration() <= 0; }));
}

// The window frees the player before its widgets, and closing does not wait for libmpv's next event.
TEST_F(PlayerPagePlayback, DestroyingTheWindowWhileThePlayerPlaysReturns)
{
    // A wait timeout of -1 is passed. Destroying the window must still return within 20 seconds.
    TTestPlayer &player = StartPlaying(-1);
    Click("QorButton5");
    ASSERT_TRUE(WaitForState(player, State::mpsPause));
    QElapsedTimer timer;
    timer.start();
    window_.reset();
    EXPECT_LT(timer.elapsed(), 20000);
}
