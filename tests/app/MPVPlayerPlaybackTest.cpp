/*
 * Drives the player against libmpv with a clip made once per suite, and compares what the player
 * reports with what ffprobe reads from the same file. SetUpTestSuite makes the clip and shares it
 * through static fields. SetUp then fails every test early when the clip could not be made. Probe,
 * ProbedTracks and PlayerTracks turn both sides into TrackView rows numbered per type, so whole
 * track lists compare with one ==. Each test builds its own TTestPlayer, and most reach the
 * playing state through Play before checking one area: events and their threads, locale, pause,
 * limits, track choice, commands, seeking or destruction.
 */
#include "EventLoopWaits.h"
#include "MPVNode.h"
#include "ScopedLocale.h"
#include "TestPlayer.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <chrono>
#include <clocale>
#include <future>
#include <gtest/gtest.h>
#include <thread>

// The player against the real libmpv, playing a clip that ffmpeg makes, without picture or sound.

namespace {

using State = TMPVPlayerState;

class MPVPlayerPlayback : public testing::Test {
protected:
    // Runs once before the suite's tests, so every test plays the same file. The result is kept in
    // made_ rather than asserted here, and SetUp turns a failed clip into a failure of each test
    // with a readable reason.
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        clip_ = folder_->filePath("clip.mkv").toStdString();
        made_ = MakeTestClip(QString::fromStdString(clip_), 2);
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg could not make the clip"; }

    // Started and playing the clip.
    void Play(TTestPlayer &player)
    {
        ASSERT_EQ(player.Start(), 0);
        ASSERT_EQ(player.OpenFile(clip_), 0);
        ASSERT_TRUE(WaitForState(player, State::mpsPlay));
    }

    static QTemporaryDir *folder_;
    static std::string clip_;
    static bool made_;
};

QTemporaryDir *MPVPlayerPlayback::folder_ = nullptr;
std::string MPVPlayerPlayback::clip_;
bool MPVPlayerPlayback::made_ = false;

// Asks ffprobe for every stream and for the container format as JSON. A non-zero status is an
// EXPECT, not an ASSERT, so the test goes on. Output that is not a JSON object then yields an
// empty object, and the later comparisons fail instead.
QJsonObject Probe(const std::string &file)
{
    QByteArray output;
    const int status = testsupport::RunProgram(
        "ffprobe", {"-v", "error", "-of", "json", "-show_streams", "-show_format", QString::fromStdString(file)},
        &output);
    EXPECT_EQ(status, 0) << output.toStdString();
    return QJsonDocument::fromJson(output).object();
}

TMPVTrackType TypeOf(const QString &codecType)
{
    if (codecType == "video")
        return TMPVTrackType::trkVideo;
    if (codecType == "audio")
        return TMPVTrackType::trkAudio;
    if (codecType == "subtitle")
        return TMPVTrackType::trkSub;
    return TMPVTrackType::trkUnknown;
}

// What the test sees of a track, from either side.
struct TrackView {
    TMPVTrackType type;
    int64_t id;
    std::string codec, language, title;
    // For audio, width holds the channel count and height the sample rate, the same reuse the
    // player's track list makes, so one struct serves every kind and the defaulted == compares all
    // fields.
    int64_t width, height;
    bool isDefault;
    bool operator==(const TrackView &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TrackView &t)
{
    return out << static_cast<int>(t.type) << " #" << t.id << " " << t.codec << " " << t.language << " '" << t.title
               << "' " << t.width << "x" << t.height << (t.isDefault ? " default" : "");
}

std::vector<TrackView> ProbedTracks(const QJsonObject &probe)
{
    std::vector<TrackView> tracks;
    // Per-type counters: a type not seen yet reads as 0, so ++ gives ids from 1. Streams video,
    // audio, audio, subtitle become video #1, audio #1, audio #2, sub #1, which the test expects
    // the player to report too.
    std::map<TMPVTrackType, int64_t> ids;
    for (const QJsonValue &value : probe["streams"].toArray()) {
        const QJsonObject stream = value.toObject();
        const TMPVTrackType type = TypeOf(stream["codec_type"].toString());
        const QJsonObject tags = stream["tags"].toObject();
        const bool audio = type == TMPVTrackType::trkAudio;
        // ffprobe writes sample_rate as a JSON string, hence toString().toLongLong(), while width,
        // height and channels are numbers. A track counts as default only when disposition.default
        // is exactly 1.
        tracks.push_back({type, ++ids[type], stream["codec_name"].toString().toStdString(),
                          tags["language"].toString().toStdString(), tags["title"].toString().toStdString(),
                          audio ? stream["channels"].toInteger() : stream["width"].toInteger(),
                          audio ? stream["sample_rate"].toString().toLongLong() : stream["height"].toInteger(),
                          stream["disposition"].toObject()["default"].toInt() == 1});
    }
    return tracks;
}

std::vector<TrackView> PlayerTracks(const TMPVBasePlayer &player)
{
    TMPVTrackList list;
    // trkUnknown here requests the whole list, since the result is compared with all four probed
    // streams.
    player.GetTracks(TMPVTrackType::trkUnknown, list);
    std::vector<TrackView> tracks;
    for (int i = 0; i < list.Count(); ++i) {
        const TMPVTrackInfo &t = *list[i];
        tracks.push_back({t.TrackType, t.Id, t.Codec, t.Language, t.Title, t.Width, t.Height, t.Default});
    }
    return tracks;
}

} // namespace

TEST_F(MPVPlayerPlayback, PlaysTheClipToItsEnd)
{
    TTestPlayer player;
    std::mutex lock;
    std::vector<std::pair<State, std::thread::id>> states;
    std::vector<std::string> loaded;
    std::vector<double> progress;
    int thrown = 0;
    // Receivers can run off the test thread, so every shared vector is touched only under lock.
    player.SetOnStateChanged([&](TMPVBasePlayer *, State state) {
        const std::lock_guard guard(lock);
        states.emplace_back(state, std::this_thread::get_id());
    });
    player.SetOnFileLoaded([&](TMPVBasePlayer *, const std::string &path) {
        const std::lock_guard guard(lock);
        loaded.push_back(path);
    });
    // A receiver that throws every time: later events must still arrive.
    player.SetOnPlaybackProgress([&](TMPVBasePlayer *, double current, double) {
        {
            const std::lock_guard guard(lock);
            progress.push_back(current);
            ++thrown;
        }
        // Thrown after the guard's scope has ended, so the mutex is already released when the
        // exception leaves the receiver.
        throw std::runtime_error("faulty receiver");
    });
    ASSERT_EQ(player.Start(), 0) << testing::PrintToString(player.ErrorLines());
    ASSERT_EQ(player.OpenFile(clip_), 0);
    ASSERT_TRUE(WaitForState(player, State::mpsEnd, 20000));

    const QJsonObject probe = Probe(clip_);
    const std::lock_guard guard(lock);
    const std::string reported = testing::PrintToString(states);
    ASSERT_GE(states.size(), 3u) << reported;
    // Loading must be reported on the thread that called OpenFile, and the play state that follows
    // on another thread.
    EXPECT_EQ(states[0], std::make_pair(State::mpsLoading, std::this_thread::get_id())) << reported;
    EXPECT_EQ(states[1].first, State::mpsPlay) << reported;
    EXPECT_NE(states[1].second, std::this_thread::get_id());
    EXPECT_EQ(states.back().first, State::mpsEnd);
    EXPECT_EQ(loaded, std::vector<std::string>{clip_});
    EXPECT_EQ(player.GetPath(), clip_);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.back(), 1.5);
    // More than two throwing calls show that one faulty receiver did not stop later events from
    // arriving.
    EXPECT_GT(thrown, 2);

    EXPECT_NEAR(player.GetDuration(), probe["format"].toObject()["duration"].toString().toDouble(), 0.05);
    const QJsonObject video = probe["streams"].toArray()[0].toObject();
    EXPECT_EQ(player.GetVideoWidth(), video["width"].toInteger());
    EXPECT_EQ(player.GetVideoHeight(), video["height"].toInteger());
    const std::vector<TrackView> probed = ProbedTracks(probe);
    ASSERT_EQ(probed.size(), 4u);
    EXPECT_EQ(PlayerTracks(player), probed);
    EXPECT_EQ(player.ErrorLines(), std::vector<std::string>{}) << "libmpv refused something";
}

// libmpv refuses to start under a locale with a decimal comma unless the player sets LC_NUMERIC.
TEST_F(MPVPlayerPlayback, StartsUnderAGermanLocale)
{
    const ScopedLocale locale;
    // Fails, rather than skips, when the system lacks the German locale, so a missing locale is
    // never mistaken for a pass.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    TTestPlayer player;
    EXPECT_EQ(player.Start(), 0);
}

TEST_F(MPVPlayerPlayback, PauseAndResume)
{
    TTestPlayer player;
    Play(player);
    ASSERT_EQ(player.Pause(), 0);
    ASSERT_TRUE(WaitForState(player, State::mpsPause));
    const double pausedAt = player.GetTimePos();
    ProcessEventsFor(300);
    EXPECT_NEAR(player.GetTimePos(), pausedAt, 0.05);
    ASSERT_EQ(player.Resume(), 0);
    EXPECT_TRUE(WaitForState(player, State::mpsPlay));
}

TEST_F(MPVPlayerPlayback, SpeedVolumeAndMuteRules)
{
    TTestPlayer player;
    Play(player);
    ASSERT_EQ(player.Pause(), 0);
    double speed = 0;
    ASSERT_EQ(player.SetSpeed(2), 0);
    // Speeds of 0 and 150 are refused, and the property read below shows that they left 2 in
    // place.
    EXPECT_NE(player.SetSpeed(0), 0);
    EXPECT_NE(player.SetSpeed(150), 0);
    ASSERT_EQ(player.GetPropertyDouble("speed", speed, true), 0);
    EXPECT_EQ(speed, 2);

    ASSERT_EQ(player.SetVolumeLimited(40), 0);
    EXPECT_NE(player.SetVolumeLimited(1500), 0);
    EXPECT_EQ(player.GetVolume(), 40);

    ASSERT_EQ(player.SetMute(true), 0);
    ASSERT_TRUE(WaitForPlayer([&] { return player.GetMute(); }));
    // Setting a non-zero volume while muted also unmutes: the mute property read right after must
    // be false, and the cached values must follow.
    ASSERT_EQ(player.SetVolume(50), 0);
    EXPECT_EQ(player.GetVolume(), 50);
    bool mute = true;
    ASSERT_EQ(player.GetPropertyBool("mute", mute, true), 0);
    EXPECT_FALSE(mute);
    EXPECT_TRUE(WaitForPlayer([&] { return !player.GetMute() && player.GetCachedVolume() == 50; }));

    // Muted at volume 0 stays muted.
    ASSERT_EQ(player.SetMute(true), 0);
    ASSERT_TRUE(WaitForPlayer([&] { return player.GetMute(); }));
    ASSERT_EQ(player.SetVolume(0), 0);
    ASSERT_EQ(player.GetPropertyBool("mute", mute, true), 0);
    EXPECT_TRUE(mute);
}

TEST_F(MPVPlayerPlayback, AudioTracksByNumberTitleOrWord)
{
    TTestPlayer player;
    Play(player);
    // The track list can lag behind the playing state, so the choices wait until all four tracks
    // are known.
    ASSERT_TRUE(WaitForPlayer([&] { return PlayerTracks(player).size() == 4; }));
    struct Case {
        const char *choice;
        std::string aid;
    };
    // The choices are applied in order on the same player. A number gives that id, the title
    // Commentary must land on id 1, the word Deutsch on id 2, and no turns audio off. The final 1
    // shows that a track can be chosen again after no.
    const Case cases[] = {{"2", "2"}, {"Commentary", "1"}, {"Deutsch", "2"}, {"no", "no"}, {"1", "1"}};
    for (const Case &c : cases) {
        ASSERT_EQ(player.SetAudioTrack(c.choice), 0) << c.choice;
        std::string aid;
        ASSERT_EQ(player.GetPropertyString("aid", aid, true), 0);
        EXPECT_EQ(aid, c.aid) << c.choice;
    }
    ASSERT_EQ(player.SetSubtitleTrack("1"), 0);
    std::string sid;
    ASSERT_EQ(player.GetPropertyString("sid", sid, true), 0);
    EXPECT_EQ(sid, "1");
}

TEST_F(MPVPlayerPlayback, CommandsSkipEmptyArguments)
{
    TTestPlayer player;
    Play(player);
    // Empty strings are dropped before the command runs, so this acts as set volume 33.
    EXPECT_EQ(player.SendMpvCommand({"set", "", "volume", "", "33"}), 0);
    EXPECT_EQ(player.GetVolume(), 33);
    // An empty argument list is refused with -4, the same value the unknown command below leaves
    // in ErrorLines.
    EXPECT_EQ(player.SendMpvCommand(std::vector<std::string>{}), -4);
    EXPECT_EQ(player.SendMpvCommand({"set", "volume", "44"}, 9), 0);
    EXPECT_TRUE(WaitForPlayer([&] { return player.GetCachedVolume() == 44; }));
    EXPECT_LT(player.SendMpvCommand({"no-such-command"}), 0);
    EXPECT_EQ(player.ErrorLines().back(), "mpv_command=-4");
    EXPECT_EQ(player.SetSubtitle(folder_->filePath("missing.srt").toStdString(), true), -4);
}

TEST_F(MPVPlayerPlayback, SeekMovesTheTimePosition)
{
    TTestPlayer player;
    Play(player);
    ASSERT_EQ(player.Pause(), 0);
    // Seeking while paused keeps the position near 1.25 once the player catches up; 0.1 allows for
    // where the seek lands.
    ASSERT_EQ(player.SeekTo(1.25), 0);
    EXPECT_TRUE(WaitForPlayer([&] { return std::abs(player.GetTimePos() - 1.25) < 0.1; }));
    TMPVNode tracks;
    ASSERT_EQ(player.GetPropertyNode("track-list", tracks, true), 0);
    EXPECT_EQ(tracks.ToVariant(), QVariant(QString("nodes[4]")));
}

// Closing does not wait for libmpv's next event, even with an endless wait.
TEST_F(MPVPlayerPlayback, DestroyingAPlayingPlayerWithAnEndlessWaitReturns)
{
    auto *player = new TTestPlayer;
    ASSERT_EQ(player->Start(-1), 0);
    ASSERT_EQ(player->OpenFile(clip_), 0);
    ASSERT_TRUE(WaitForState(*player, State::mpsPlay));
    // Paused and left to settle, so the player is closed while libmpv is idle.
    ASSERT_EQ(player->Pause(), 0);
    ASSERT_TRUE(WaitForState(*player, State::mpsPause));
    ProcessEventsFor(300);
    // The promise is shared with the thread, so it stays alive if the wait below gives up first
    // and the test returns.
    auto destroyed = std::make_shared<std::promise<void>>();
    std::future<void> done = destroyed->get_future();
    // Deleting on a detached thread turns a hang into a failed 30 second wait instead of a stuck
    // test run.
    std::thread([player, destroyed] {
        delete player;
        destroyed->set_value();
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}
