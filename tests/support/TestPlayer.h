#pragma once

#include "MPVBasePlayer.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A player for tests: no picture, no sound and no terminal, its own temporary screenshot and
// configuration folders, its diagnostics recorded, and crafted events fed through the player's own
// event step without libmpv.
class TTestPlayer : public TMPVBasePlayer {
public:
    ~TTestPlayer() override;

    // InitPlayer with the temporary folders, no log file and the given wait timeout.
    int32_t Start(double waitTimeout = 0.2);
    void Feed(mpv_event &event) { HandleEvent(event); }
    // A property event with that observation number, name, format and value.
    void FeedProperty(uint64_t number, const char *name, mpv_format format, void *value);
    void FeedEvent(mpv_event_id id, void *data = nullptr);

    std::vector<std::string> LogLines() const;
    std::vector<std::string> ErrorLines() const;

    using TMPVBasePlayer::SetPlayerState;

protected:
    void InitStageHook(bool beforeInitialize) override;
    void LogMessage(const std::string &text, bool isError) override;

private:
    QTemporaryDir screenshots_;
    QTemporaryDir configuration_;
    mutable std::mutex logLock_;
    std::vector<std::string> log_;
    std::vector<std::string> errors_;
};

// Writes a Matroska clip of `seconds` with ffmpeg: a small test picture, two audio tracks with
// languages and titles (the first the default) and one SubRip subtitle track. False when ffmpeg fails.
bool MakeTestClip(const QString &path, int seconds);

// Processes GUI events until `condition` holds on the player's cached values, or the time is up.
bool WaitForPlayer(const std::function<bool()> &condition, int milliseconds = 10000);
bool WaitForState(const TMPVBasePlayer &player, TMPVPlayerState state, int milliseconds = 10000);
