/*
 * Tests the mpv player's event handling through TTestPlayer, which feeds made-up libmpv events and
 * property changes into the player's own event step and records its log and error lines. The cases
 * check how the state moves between loading, play, pause and end, which cached values property
 * events fill, what reaches the receivers set with the SetOn calls, and which events and log
 * messages get logged. The last tests cover what every operation answers while no libmpv handle
 * exists, also after a failed start.
 */
#include "Format.h"
#include "MPVNode.h"
#include "NumberText.h"
#include "TestPlayer.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <tuple>

// Events made by the test reach the player's own event step; these players are never started, so every
// property read of the handlers answers "no handle".

namespace {

using State = TMPVPlayerState;

// The value is passed by address, the form in which libmpv hands property data over.
void FeedDouble(TTestPlayer &player, uint64_t number, const char *name, double value)
{
    player.FeedProperty(number, name, MPV_FORMAT_DOUBLE, &value);
}

void FeedFlag(TTestPlayer &player, uint64_t number, const char *name, int value)
{
    player.FeedProperty(number, name, MPV_FORMAT_FLAG, &value);
}

} // namespace

TEST(MPVPlayerEvents, ThePlaybackTimeAgainstTheEndThreshold)
{
    struct Case {
        const char *name;
        State start;
        double duration;
        std::vector<double> times;
        State expected;
    };
    // With a duration of 10, 9.96 counts as the end; once there, 9.9 keeps the end but 9.8 goes
    // back to play; a paused player stays paused, and with a duration of 0 or -1 no time counts as
    // the end.
    const Case cases[] = {
        {"just before the end", State::mpsPlay, 10, {9.96}, State::mpsEnd},
        {"back from the end", State::mpsPlay, 10, {9.96, 9.8}, State::mpsPlay},
        {"within 0.1 s of the threshold", State::mpsPlay, 10, {9.96, 9.9}, State::mpsEnd},
        {"well before the end", State::mpsPlay, 10, {5}, State::mpsPlay},
        {"paused at the end", State::mpsPause, 10, {9.99}, State::mpsPause},
        {"no duration", State::mpsPlay, 0, {0, 0.04}, State::mpsPlay},
        {"duration not readable", State::mpsPlay, -1, {0}, State::mpsPlay},
    };
    for (const Case &c : cases) {
        TTestPlayer player;
        // The duration is fed first, since the end check needs it when the times arrive.
        FeedDouble(player, 8, "duration", c.duration);
        player.SetPlayerState(c.start);
        std::vector<std::pair<double, double>> progress;
        // Every time fed reaches the progress receiver together with the current duration, whether
        // or not the state changes.
        player.SetOnPlaybackProgress(
            [&](TMPVBasePlayer *, double current, double total) { progress.emplace_back(current, total); });
        for (double time : c.times)
            FeedDouble(player, 1, "playback-time", time);
        EXPECT_EQ(player.GetPlayerState(), c.expected) << c.name;
        // The cached position is the last time fed, whatever the state.
        EXPECT_EQ(player.GetTimePos(), c.times.back()) << c.name;
        ASSERT_EQ(progress.size(), c.times.size()) << c.name;
        EXPECT_EQ(progress.back(), std::make_pair(c.times.back(), c.duration)) << c.name;
    }
}

// A file that loads while the duration cannot be read has the duration -1 and plays on.
TEST(MPVPlayerEvents, AFileLoadedWithoutADurationDoesNotReadAsTheEnd)
{
    TTestPlayer player;
    std::vector<std::string> loaded;
    player.SetOnFileLoaded([&](TMPVBasePlayer *, const std::string &path) { loaded.push_back(path); });
    // A receiver that throws: the load must still set play, and FeedEvent must not let the
    // exception out, or the test fails here.
    player.SetOnStateChanged([](TMPVBasePlayer *, State) { throw std::runtime_error("faulty receiver"); });
    player.FeedEvent(MPV_EVENT_FILE_LOADED);
    EXPECT_EQ(player.GetPlayerState(), State::mpsPlay);
    // With no handle the duration cannot be read, so it stays -1, and the speed reads 1.
    EXPECT_EQ(player.GetDuration(), -1);
    EXPECT_EQ(player.GetSpeed(), 1);
    // The load is announced once, with an empty path.
    EXPECT_EQ(loaded, std::vector<std::string>{""});
    // With a duration of -1, a time just past zero does not count as the end.
    FeedDouble(player, 1, "playback-time", 0.02);
    EXPECT_EQ(player.GetPlayerState(), State::mpsPlay);
}

TEST(MPVPlayerEvents, EndFileAndShutdownEvents)
{
    struct Case {
        State start;
        mpv_event_id event;
        State expected;
    };
    // END_FILE ends play and pause but leaves a file that is still loading; SHUTDOWN ends even a
    // loading player; START_FILE leaves the state alone.
    const Case cases[] = {
        {State::mpsLoading, MPV_EVENT_END_FILE, State::mpsLoading},
        {State::mpsPlay, MPV_EVENT_END_FILE, State::mpsEnd},
        {State::mpsPause, MPV_EVENT_END_FILE, State::mpsEnd},
        {State::mpsLoading, MPV_EVENT_SHUTDOWN, State::mpsEnd},
        {State::mpsPlay, MPV_EVENT_START_FILE, State::mpsPlay},
    };
    for (const Case &c : cases) {
        TTestPlayer player;
        player.SetPlayerState(c.start);
        std::vector<State> changes;
        player.SetOnStateChanged([&](TMPVBasePlayer *, State state) { changes.push_back(state); });
        player.FeedEvent(c.event);
        EXPECT_EQ(player.GetPlayerState(), c.expected) << MpvEventName(c.event);
        // A change is reported exactly once, and only when the state actually changes.
        EXPECT_EQ(changes.size(), c.start == c.expected ? 0u : 1u) << MpvEventName(c.event);
    }
}

// OpenFile sets the loading state on the caller's thread while the event thread may be in the middle of
// an event: the event's rule applies to the state as it is when the event sets its own, so the loading
// state is neither lost nor followed by a report of the state before it.
TEST(MPVPlayerEvents, AStateSetWhileAnEventIsHandledStays)
{
    struct Case {
        const char *name;
        State start;
        double time;
        State expected;
    };
    const Case cases[] = {
        {"not started yet", State::mpsUnk, 0, State::mpsLoading},
        {"playing another file", State::mpsPlay, 5, State::mpsLoading},
        {"at another file's end", State::mpsEnd, 9.99, State::mpsLoading},
    };
    for (const Case &c : cases) {
        TTestPlayer player;
        FeedDouble(player, 8, "duration", 10);
        player.SetPlayerState(c.start);
        std::vector<State> reported;
        player.SetOnStateChanged([&](TMPVBasePlayer *, State state) { reported.push_back(state); });
        // The progress receiver runs between the event's reading of the time and its state change.
        player.SetOnPlaybackProgress(
            [&](TMPVBasePlayer *, double, double) { player.SetPlayerState(State::mpsLoading); });
        // 9.99 of 10 would read as the end on its own, but the loading state set by the receiver
        // must win.
        FeedDouble(player, 1, "playback-time", c.time);
        EXPECT_EQ(player.GetPlayerState(), c.expected) << c.name;
        // Only the loading state set by the receiver is reported; the event adds no report of its
        // own.
        EXPECT_EQ(reported, std::vector<State>{State::mpsLoading}) << c.name;
    }
}

TEST(MPVPlayerEvents, ThePauseFlagTogglesPauseAndPlay)
{
    struct Case {
        State start;
        std::optional<int> flag;
        State expected;
    };
    // Flag 1 pauses from play and from loading; flag 0 resumes only a paused player; a missing
    // value changes nothing.
    const Case cases[] = {
        {State::mpsPlay, 1, State::mpsPause},      {State::mpsPause, 0, State::mpsPlay},
        {State::mpsLoading, 0, State::mpsLoading}, {State::mpsPause, std::nullopt, State::mpsPause},
        {State::mpsLoading, 1, State::mpsPause},
    };
    for (const Case &c : cases) {
        TTestPlayer player;
        player.SetPlayerState(c.start);
        if (c.flag)
            FeedFlag(player, 2, "pause", *c.flag);
        else
            player.FeedProperty(2, "pause", MPV_FORMAT_NONE, nullptr);
        EXPECT_EQ(player.GetPlayerState(), c.expected);
    }
}

TEST(MPVPlayerEvents, PropertyEventsFillTheCachedValues)
{
    TTestPlayer player;
    FeedDouble(player, 3, "volume", 55);
    FeedDouble(player, 15, "speed", 1.5);
    FeedFlag(player, 4, "mute", 1);
    int64_t audio = 2;
    // An integer audio track is kept as text, "2".
    player.FeedProperty(5, "aid", MPV_FORMAT_INT64, &audio);
    // A subtitle track with no value reads as an empty text.
    player.FeedProperty(7, "sid", MPV_FORMAT_NONE, nullptr);
    const char *device = "pulse/sink";
    player.FeedProperty(14, "audio-device", MPV_FORMAT_STRING, &device);
    const char *extra = "extra";
    // A property the player keeps no cache for ends up as the extra text.
    player.FeedProperty(36, "anything", MPV_FORMAT_STRING, &extra);
    EXPECT_EQ(player.GetCachedVolume(), 55);
    EXPECT_EQ(player.GetSpeed(), 1.5);
    EXPECT_TRUE(player.GetMute());
    EXPECT_EQ(player.GetAudioTrack(), "2");
    EXPECT_EQ(player.GetSubtitleTrack(), "");
    EXPECT_EQ(player.GetAudioDevice(), "pulse/sink");
    EXPECT_EQ(player.GetExtraText(), "extra");

    // A speed with no value resets to 0, while a mute with no value keeps its last value.
    player.FeedProperty(15, "speed", MPV_FORMAT_NONE, nullptr);
    player.FeedProperty(4, "mute", MPV_FORMAT_NONE, nullptr);
    EXPECT_EQ(player.GetSpeed(), 0);
    EXPECT_TRUE(player.GetMute());
}

TEST(MPVPlayerEvents, AStringPropertyReachesTheReceiverAsText)
{
    TTestPlayer player;
    std::vector<std::tuple<uint64_t, int32_t, std::string>> seen;
    // String data reaches the receiver as the text itself, not as the char pointer's address it
    // was fed as, and doubles as a pointer to the double.
    player.SetOnPropertyChanged([&](TMPVBasePlayer *sender, uint64_t id, int32_t format, const void *data) {
        EXPECT_EQ(sender, &player);
        std::string value = format == MPV_FORMAT_STRING   ? static_cast<const char *>(data)
                            : format == MPV_FORMAT_DOUBLE ? FloatToStrGeneral(*static_cast<const double *>(data))
                                                          : "-";
        seen.emplace_back(id, format, value);
    });
    const char *device = "alsa/default";
    player.FeedProperty(14, "audio-device", MPV_FORMAT_STRING, &device);
    // A null string still reaches the receiver, as an empty text.
    player.FeedProperty(14, "audio-device", MPV_FORMAT_STRING, nullptr);
    FeedDouble(player, 3, "volume", 12.5);
    // A property the player does not know is still passed on, with its id and format.
    player.FeedProperty(99, "unknown", MPV_FORMAT_NONE, nullptr);
    EXPECT_EQ(seen, (std::vector<std::tuple<uint64_t, int32_t, std::string>>{
                        {14, MPV_FORMAT_STRING, "alsa/default"},
                        {14, MPV_FORMAT_STRING, ""},
                        {3, MPV_FORMAT_DOUBLE, "12.5"},
                        {99, MPV_FORMAT_NONE, "-"},
                    }));
}

TEST(MPVPlayerEvents, LogMessagesBelowWarningAndOfMoreThanOneCharacterAreLogged)
{
    struct Case {
        const char *level;
        mpv_log_level number;
        const char *text;
        std::vector<std::string> lines;
        bool error;
    };
    // Warnings are not logged; info and error texts of two characters or more are, newline
    // included, while one-character and empty texts are dropped; only the error case also reaches
    // the error receiver, with prefix, level number and text.
    const Case cases[] = {
        {"warn", MPV_LOG_LEVEL_WARN, "careful\n", {}, false},
        {"info", MPV_LOG_LEVEL_INFO, "x", {}, false},
        {"info", MPV_LOG_LEVEL_INFO, "", {}, false},
        {"error", MPV_LOG_LEVEL_ERROR, "\n", {}, false},
        {"info", MPV_LOG_LEVEL_INFO, "ok", {"MPV: prefix=cplayer, loglevel=40, level=info, msg=ok"}, false},
        {"error", MPV_LOG_LEVEL_ERROR, "bad\n", {"MPV: prefix=cplayer, loglevel=20, level=error, msg=bad\n"}, true},
    };
    for (const Case &c : cases) {
        TTestPlayer player;
        std::vector<std::string> errors;
        player.SetOnErrorMessage(
            [&](TMPVBasePlayer *, const std::string &prefix, int32_t level, const std::string &msg) {
                errors.push_back(Format("%s/%d/%s", {prefix, level, msg}));
            });
        // Fields in libmpv's order: prefix, level name, text and level number.
        mpv_event_log_message message{"cplayer", c.level, c.text, c.number};
        player.FeedEvent(MPV_EVENT_LOG_MESSAGE, &message);
        EXPECT_EQ(player.LogLines(), c.lines) << c.level << c.text;
        EXPECT_EQ(errors.size(), c.error ? 1u : 0u) << c.level << c.text;
        if (c.error) {
            EXPECT_EQ(errors[0], std::string("cplayer/20/") + c.text);
        }
    }
}

TEST(MPVPlayerEvents, EventsAreLoggedByNameExceptTheFrequentOnes)
{
    struct Case {
        int id;
        std::vector<std::string> lines;
    };
    // Logged events show their short name with the error and the reply userdata; id 19, which has
    // no name, appears as its number; seek, playback restart and none are not logged.
    const Case cases[] = {
        {MPV_EVENT_END_FILE, {"event=EndFile; err=-4; ud=77"}},
        {MPV_EVENT_IDLE, {"event=Idle; err=-4; ud=77"}},
        {19, {"event=19; err=-4; ud=77"}},
        {MPV_EVENT_HOOK, {"event=Hook; err=-4; ud=77"}},
        {MPV_EVENT_SEEK, {}},
        {MPV_EVENT_PLAYBACK_RESTART, {}},
        {MPV_EVENT_NONE, {}},
    };
    for (const Case &c : cases) {
        TTestPlayer player;
        mpv_event event{};
        event.event_id = static_cast<mpv_event_id>(c.id);
        event.error = -4;
        event.reply_userdata = 77;
        // Feed takes a whole event, so the error and the userdata can be set.
        player.Feed(event);
        EXPECT_EQ(player.LogLines(), c.lines) << c.id;
    }
    TTestPlayer player;
    const char *arguments[] = {"one", "two"};
    // Each client message argument gets its own log line after the event line.
    mpv_event_client_message message{2, arguments};
    player.FeedEvent(MPV_EVENT_CLIENT_MESSAGE, &message);
    EXPECT_EQ(player.LogLines(), (std::vector<std::string>{"event=ClientMsg; err=0; ud=0", "MPV clientmsg[0]=one",
                                                           "MPV clientmsg[1]=two"}));
}

TEST(MPVPlayerEvents, EventNames)
{
    // Ids without a name, here 9 and -3, come back as their number.
    const std::pair<int, const char *> names[] = {
        {0, "None"},         {1, "Shutdown"},   {2, "LogMsg"},       {3, "GetPropReply"}, {4, "SetPropReply"},
        {5, "CmdReply"},     {6, "StartFile"},  {7, "EndFile"},      {8, "FileLoaded"},   {11, "Idle"},
        {14, "Tick"},        {16, "ClientMsg"}, {17, "VideoRecfg"},  {18, "AudioRecfg"},  {20, "Seek"},
        {21, "PlayRestart"}, {22, "PropChg"},   {24, "QueOverflow"}, {25, "Hook"},        {9, "9"},
        {-3, "-3"},
    };
    for (const auto &[id, name] : names)
        EXPECT_EQ(MpvEventName(id), name);
}

TEST(MPVPlayerEvents, CheckMpvErrorReportsAndRaisesOnRequest)
{
    TTestPlayer player;
    // A zero result is not reported; a failure is logged as name=code and returned, and it raises
    // TMPVException only when asked, after being logged.
    EXPECT_EQ(player.CheckMpvError(0, "quiet", true), 0);
    EXPECT_EQ(player.CheckMpvError(-4, "mpv_command", false), -4);
    EXPECT_THROW(player.CheckMpvError(-7, "raised", true), TMPVException);
    // Only the two failures appear, in the order they happened.
    EXPECT_EQ(player.ErrorLines(), (std::vector<std::string>{"mpv_command=-4", "raised=-7"}));
}

TEST(MPVPlayerEvents, EveryOperationBeforeStartUpAnswersNoHandle)
{
    TTestPlayer player;
    bool flag = false;
    double number = 0;
    int64_t integer = 0;
    std::string text;
    TMPVNode node;
    // Before Start every operation answers -3, the no-handle answer, including asynchronous
    // commands, property reads and observation.
    const std::pair<const char *, std::function<int32_t()>> operations[] = {
        {"OpenFile", [&] { return player.OpenFile("/tmp/clip.mkv"); }},
        {"Pause", [&] { return player.Pause(); }},
        {"Resume", [&] { return player.Resume(); }},
        {"Stop", [&] { return player.Stop(); }},
        {"Seek", [&] { return player.Seek(1, true); }},
        {"SeekTo", [&] { return player.SeekTo(1); }},
        {"SetMute", [&] { return player.SetMute(true); }},
        {"SetVolume", [&] { return player.SetVolume(50); }},
        {"SetVolumeLimited", [&] { return player.SetVolumeLimited(50); }},
        {"SetSpeed", [&] { return player.SetSpeed(2); }},
        {"SetAudioDelay", [&] { return player.SetAudioDelay(1); }},
        {"SetSubDelay", [&] { return player.SetSubDelay(1); }},
        {"SetAudioDevice", [&] { return player.SetAudioDevice("auto"); }},
        {"SetAudioTrack", [&] { return player.SetAudioTrack("1"); }},
        {"SetVideoTrack", [&] { return player.SetVideoTrack("1"); }},
        {"SetSubtitle", [&] { return player.SetSubtitle("/no/such.srt", true); }},
        {"SetSubtitleTrack", [&] { return player.SetSubtitleTrack("no"); }},
        {"RemoveSubtitle", [&] { return player.RemoveSubtitle("1"); }},
        {"SendMpvCommand", [&] { return player.SendMpvCommand({"stop"}); }},
        {"SendMpvCommand async", [&] { return player.SendMpvCommand({"stop"}, 5); }},
        {"SendCommandString", [&] { return player.SendCommandString("stop"); }},
        {"GetPropertyBool", [&] { return player.GetPropertyBool("pause", flag, true); }},
        {"GetPropertyDouble", [&] { return player.GetPropertyDouble("volume", number, true); }},
        {"GetPropertyInt64", [&] { return player.GetPropertyInt64("aid", integer, true); }},
        {"GetPropertyString", [&] { return player.GetPropertyString("path", text, true); }},
        {"GetPropertyNode", [&] { return player.GetPropertyNode("track-list", node, true); }},
        {"SetPropertyBool", [&] { return player.SetPropertyBool("pause", true); }},
        {"SetPropertyDouble", [&] { return player.SetPropertyDouble("volume", 1); }},
        {"SetPropertyInt64", [&] { return player.SetPropertyInt64("aid", 1); }},
        {"SetPropertyString", [&] { return player.SetPropertyString("aid", "no", 3); }},
        {"ObserveProperty", [&] { return player.ObservePropertyDouble("volume", 3); }},
        {"UnobserveProperty", [&] { return player.UnobserveProperty(3); }},
    };
    for (const auto &[name, operation] : operations)
        EXPECT_EQ(operation(), -3) << name;
    // Without a handle, getters that read from libmpv give their sentinel values, and the state
    // stays unknown.
    EXPECT_EQ(player.GetVolume(), -1.0);
    EXPECT_EQ(player.GetAudioDelay(), -10000000.0);
    EXPECT_EQ(player.GetSubDelay(), -10000000.0);
    EXPECT_EQ(player.GetPlayerState(), State::mpsUnk);
}

TEST(MPVPlayerEvents, AnUnknownLibraryAnswersLoadingFailedAndLeavesNoHandle)
{
    TTestPlayer player;
    // Neither name can be loaded, so Start answers -13 and leaves no handle behind.
    player.SetLibraryFileNames({"libferolux-no-such-mpv.so", "/nonexistent/libmpv.so"});
    EXPECT_EQ(player.Start(), -13);
    EXPECT_EQ(player.Pause(), -3);
    // A library that opens but lacks libmpv's entry points counts as missing too.
    player.SetLibraryFileNames({"libz.so.1"});
    EXPECT_EQ(player.Start(), -13);
    // After a failed start, every call still answers -3.
    EXPECT_EQ(player.SendMpvCommand({"stop"}), -3);
}
