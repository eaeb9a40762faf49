/*
 * Backs the test player: Start passes InitPlayer the two temporary folders, the init-stage hook
 * turns video, audio and terminal output off, and diagnostics go into two lists under one mutex.
 * FeedProperty and FeedEvent build mpv_event values on the stack and hand them to Feed, which
 * calls the player's HandleEvent directly. The free functions make a short clip with ffmpeg and
 * wait, by processing GUI events, until a condition on the player holds.
 */
#include "TestPlayer.h"

#include "EventLoopWaits.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

TTestPlayer::~TTestPlayer()
{
    // The player is shut down in this body, while this class's folders and log lists still exist;
    // members are destroyed only after it.
    UninitPlayer();
}

int32_t TTestPlayer::Start(double waitTimeout)
{
    // -1 is libmpv's "no window of ours".
    return InitPlayer("-1", screenshots_.path().toStdString(), configuration_.path().toStdString(), "", waitTimeout);
}

void TTestPlayer::FeedProperty(uint64_t number, const char *name, mpv_format format, void *value)
{
    // The property lives on this stack frame and event.data points at it, so it is valid only
    // during the Feed call below; reply_userdata carries the observation number, as libmpv sets it
    // for property changes.
    mpv_event_property property{name, format, value};
    mpv_event event{};
    event.event_id = MPV_EVENT_PROPERTY_CHANGE;
    event.reply_userdata = number;
    event.data = &property;
    Feed(event);
}

void TTestPlayer::FeedEvent(mpv_event_id id, void *data)
{
    // Value-initialised, so every field but the id and data is zero; data stays null unless the
    // caller passes one.
    mpv_event event{};
    event.event_id = id;
    event.data = data;
    Feed(event);
}

std::vector<std::string> TTestPlayer::LogLines() const
{
    // The caller gets a copy taken under the lock, so it can read it while LogMessage keeps
    // appending.
    const std::lock_guard guard(logLock_);
    return log_;
}

std::vector<std::string> TTestPlayer::ErrorLines() const
{
    const std::lock_guard guard(logLock_);
    return errors_;
}

void TTestPlayer::InitStageHook(bool beforeInitialize)
{
    // Options are set only at the stage before initialization; the call after it does nothing.
    if (!beforeInitialize)
        return;
    SetPropertyString("vo", "null");
    SetPropertyString("ao", "null");
    SetPropertyString("terminal", "no");
}

void TTestPlayer::LogMessage(const std::string &text, bool isError)
{
    // Errors and ordinary lines go to separate lists in arrival order, under the lock the readers
    // take.
    const std::lock_guard guard(logLock_);
    (isError ? errors_ : log_).push_back(text);
}

bool MakeTestClip(const QString &path, int seconds)
{
    // The subtitle file sits in a folder removed when this function returns, after ffmpeg has
    // finished reading it.
    QTemporaryDir folder;
    const QString subtitles = folder.filePath("subtitles.srt");
    QFile srt(subtitles);
    if (!srt.open(QIODevice::WriteOnly))
        return false;
    srt.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n");
    srt.close();
    const QString duration = QString::number(seconds);
    // Inputs 0 to 2 are a generated picture and two tones of different pitch and rate, input 3 the
    // subtitles; the maps give one video, two audio and one subtitle stream, audio 0 stereo AAC
    // marked default, audio 1 mono FLAC not default. For seconds = 3 each generator gets
    // duration=3.
    const QStringList arguments{"-y",
                                "-v",
                                "error",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=160x120:rate=25:duration=" + duration,
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=440:sample_rate=48000:duration=" + duration,
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=880:sample_rate=22050:duration=" + duration,
                                "-i",
                                subtitles,
                                "-map",
                                "0:v",
                                "-map",
                                "1:a",
                                "-map",
                                "2:a",
                                "-map",
                                "3:s",
                                "-c:v",
                                "mpeg4",
                                "-c:a:0",
                                "aac",
                                "-ac:a:0",
                                "2",
                                "-c:a:1",
                                "flac",
                                "-ac:a:1",
                                "1",
                                "-c:s",
                                "srt",
                                "-metadata:s:a:0",
                                "language=eng",
                                "-metadata:s:a:0",
                                "title=Commentary",
                                "-metadata:s:a:1",
                                "language=ger",
                                "-metadata:s:a:1",
                                "title=Deutsch",
                                "-metadata:s:s:0",
                                "language=fre",
                                "-metadata:s:s:0",
                                "title=Sous-titres",
                                "-disposition:a:0",
                                "default",
                                "-disposition:a:1",
                                "0",
                                path};
    QByteArray output;
    // RunProgram gives -1 when ffmpeg does not start, runs past 120 s or crashes, so only a normal
    // exit with code 0 counts; the merged output is collected but not inspected.
    return testsupport::RunProgram("ffmpeg", arguments, &output, 120000) == 0;
}

bool WaitForPlayer(const std::function<bool()> &condition, int milliseconds)
{
    return ProcessEventsUntil(condition, milliseconds);
}

bool WaitForState(const TMPVBasePlayer &player, TMPVPlayerState state, int milliseconds)
{
    // The lambda holds the player by reference and reads its cached state each time the condition
    // is tested.
    return WaitForPlayer([&] { return player.GetPlayerState() == state; }, milliseconds);
}
