#pragma once

#include "Exceptions.h"
#include "LibMpv.h"
#include "MPVTrack.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

class TMPVBasePlayer;
class TMPVNode;

enum class TMPVPlayerState { mpsUnk, mpsLoading, mpsPlay, mpsStep, mpsPause, mpsStop, mpsEnd, mpsErr };

class TMPVException : public Exception {
public:
    using Exception::Exception;
};

using TMPVFileOpen = std::function<void(TMPVBasePlayer *cSender, const std::string &sPath)>;
using TMPVPropertyChangedEvent =
    std::function<void(TMPVBasePlayer *cSender, uint64_t nID, int32_t nFmt, const void *pData)>;
using TMPVProgressEvent = std::function<void(TMPVBasePlayer *cSender, double fCurSec, double fTotalSec)>;
using TMPVErrorMessage =
    std::function<void(TMPVBasePlayer *cSender, const std::string &sPrefix, int32_t nLevel, const std::string &sMsg)>;
using TMPVStateChanged = std::function<void(TMPVBasePlayer *cSender, TMPVPlayerState eState)>;

// A thread with a stack of its own size that runs one job.
class TMPVThread {
public:
    static constexpr size_t StackSize = 4 * 1024 * 1024;

protected:
    TMPVThread() = default;
    ~TMPVThread() = default;
    // Starts Execute on a new thread; raises TMPVException when no thread can be made.
    void Start(bool detached);
    virtual void Execute() = 0;

    pthread_t thread_{};

private:
    static void *Run(void *self);
};

// Waits for libmpv events on behalf of its player until asked to stop.
class TMPVEventThread final : private TMPVThread {
public:
    explicit TMPVEventThread(TMPVBasePlayer &player);
    ~TMPVEventThread();
    TMPVEventThread(const TMPVEventThread &) = delete;
    TMPVEventThread &operator=(const TMPVEventThread &) = delete;

    void Terminate() { stop_ = true; }
    void WaitFor();

private:
    void Execute() override;

    TMPVBasePlayer &player_;
    std::atomic<bool> stop_{false};
    bool joined_ = false;
};

// Terminates and destroys one libmpv handle on a thread of its own and frees itself when done.
class TMPVDestroyThread final : private TMPVThread {
public:
    static void Start(const TMpvEntryPoints *mpv, mpv_handle *handle);

private:
    TMPVDestroyThread(const TMpvEntryPoints *mpv, mpv_handle *handle) : mpv_(mpv), handle_(handle) {}
    void Execute() override;

    const TMpvEntryPoints *mpv_;
    mpv_handle *handle_;
};

// Plays audio and video in the process through libmpv: one client handle, its options, an event thread
// that turns libmpv's events into a state, cached property values and callbacks, and typed property
// access and commands. Every cached value, the state, the track list and the callbacks are guarded by
// one lock; callbacks are copied under it and called after it, so they may call back into the player.
// Callbacks of events run on the event thread. A class that overrides event handlers calls
// UninitPlayer in its own destructor, so no event reaches a half-destroyed object.
class TMPVBasePlayer {
public:
    TMPVBasePlayer();
    virtual ~TMPVBasePlayer();
    TMPVBasePlayer(const TMPVBasePlayer &) = delete;
    TMPVBasePlayer &operator=(const TMPVBasePlayer &) = delete;

    virtual void UninitPlayer();
    virtual void DetachCallbacks();
    // 0, or -13 when libmpv does not load, -2 when no handle can be made, or libmpv's code of a
    // failed initialisation.
    virtual int32_t InitPlayer(const std::string &windowId, const std::string &screenshotFolder,
                               const std::string &configFolder, const std::string &logFile, double waitTimeout);

    // The libmpv file names InitPlayer tries; by default "libmpv.so" in the program's folder, then the
    // system's.
    void SetLibraryFileNames(std::vector<std::string> fileNames) { libraryFileNames_ = std::move(fileNames); }

    int32_t OpenFile(const std::string &path);
    int32_t Pause();
    int32_t Resume();
    int32_t Stop();
    int32_t Seek(double position, bool relative);
    int32_t SeekTo(double position) { return Seek(position, false); }
    int32_t SetMute(bool mute);
    int32_t SetVolume(double value);
    int32_t SetVolumeLimited(double value);
    int32_t SetSpeed(double value);
    int32_t SetAudioDelay(double value);
    int32_t SetSubDelay(double value);
    int32_t SetAudioDevice(const std::string &device);
    int32_t SetAudioTrack(const std::string &track);
    int32_t SetVideoTrack(const std::string &track);
    int32_t SetSubtitle(const std::string &text, bool isFile, const std::string &flags = "",
                        const std::string &title = "", const std::string &language = "");
    int32_t SetSubtitleTrack(const std::string &track);
    int32_t RemoveSubtitle(const std::string &id);

    double GetVolume();
    double GetAudioDelay();
    double GetSubDelay();
    bool GetMute() const;
    std::string GetAudioDevice() const;
    std::string GetExtraText() const;
    TMPVPlayerState GetPlayerState() const;
    int GetTracks(TMPVTrackType trackType, TMPVTrackList &destination) const;
    // The cached values, read under the lock.
    double GetTimePos() const;
    double GetDuration() const;
    double GetSpeed() const;
    double GetCachedVolume() const;
    int64_t GetVideoWidth() const;
    int64_t GetVideoHeight() const;
    std::string GetPath() const;
    std::string GetAudioTrack() const;
    std::string GetVideoTrack() const;
    std::string GetSubtitleTrack() const;

    TMPVFileOpen OnFileLoaded() const;
    void SetOnFileLoaded(TMPVFileOpen callback);
    TMPVProgressEvent OnPlaybackProgress() const;
    void SetOnPlaybackProgress(TMPVProgressEvent callback);
    TMPVPropertyChangedEvent OnPropertyChanged() const;
    void SetOnPropertyChanged(TMPVPropertyChangedEvent callback);
    TMPVErrorMessage OnErrorMessage() const;
    void SetOnErrorMessage(TMPVErrorMessage callback);
    TMPVStateChanged OnStateChanged() const;
    void SetOnStateChanged(TMPVStateChanged callback);

    void Lock() const { lock_.lock(); }
    void Unlock() const { lock_.unlock(); }

    // Empty arguments are skipped; request number 0 runs the command synchronously.
    int32_t SendMpvCommand(const std::vector<std::string> &arguments, uint64_t requestNumber = 0);
    int32_t SendMpvCommand(std::initializer_list<std::string> arguments, uint64_t requestNumber = 0)
    {
        return SendMpvCommand(std::vector<std::string>(arguments), requestNumber);
    }
    int32_t SendCommandString(const std::string &command);

    int32_t GetPropertyBool(const std::string &name, bool &value, bool report);
    int32_t GetPropertyDouble(const std::string &name, double &value, bool report);
    int32_t GetPropertyInt64(const std::string &name, int64_t &value, bool report);
    int32_t GetPropertyString(const std::string &name, std::string &value, bool report);
    int32_t GetPropertyNode(const std::string &name, TMPVNode &value, bool report);
    int32_t SetPropertyBool(const std::string &name, bool value, uint64_t requestNumber = 0);
    int32_t SetPropertyDouble(const std::string &name, double value, uint64_t requestNumber = 0);
    int32_t SetPropertyInt64(const std::string &name, int64_t value, uint64_t requestNumber = 0);
    int32_t SetPropertyString(const std::string &name, const std::string &value, uint64_t requestNumber = 0);
    int32_t ObserveProperty(const std::string &name, uint64_t number, mpv_format format);
    int32_t ObservePropertyBool(const std::string &name, uint64_t number)
    {
        return ObserveProperty(name, number, MPV_FORMAT_FLAG);
    }
    int32_t ObservePropertyDouble(const std::string &name, uint64_t number)
    {
        return ObserveProperty(name, number, MPV_FORMAT_DOUBLE);
    }
    int32_t ObservePropertyInt64(const std::string &name, uint64_t number)
    {
        return ObserveProperty(name, number, MPV_FORMAT_INT64);
    }
    int32_t ObservePropertyString(const std::string &name, uint64_t number)
    {
        return ObserveProperty(name, number, MPV_FORMAT_STRING);
    }
    int32_t UnobserveProperty(uint64_t number);
    // Non-zero codes go to LogMessage as "name=code"; with `raise`, also as TMPVException.
    int32_t CheckMpvError(int32_t code, const std::string &name, bool raise);

protected:
    friend class TMPVEventThread;

    // The event pump of the event thread; returns once `stop` is set.
    virtual void ProcessEvents(const std::atomic<bool> *stop);
    // Logs and dispatches one event; ProcessEvents hands every event here.
    void HandleEvent(mpv_event &event);

    virtual int32_t DoEventPropertyChange(uint64_t number, mpv_event_property &property);
    virtual int32_t DoEventFileLoaded();
    virtual int32_t DoEventLogMsg(mpv_event_log_message &message);
    virtual int32_t DoEventClientMsg(mpv_event_client_message &message);
    virtual int32_t DoEventVideoReconfig();
    virtual int32_t DoEventSeek() { return 0; }
    virtual int32_t DoEventRestart() { return 0; }
    virtual int32_t DoEventStartFile(void *) { return 0; }
    virtual int32_t DoEventEndFile(void *) { return 0; }
    virtual int32_t DoEventShutdown() { return 0; }
    virtual int32_t DoEventGetPropertyReply(int32_t, uint64_t, void *) { return 0; }
    virtual int32_t DoEventSetPropertyReply(int32_t, uint64_t) { return 0; }
    virtual int32_t DoEventCommandReply(int32_t, uint64_t, void *) { return 0; }
    virtual void VideoSizeChanged() {}
    virtual void InitStageHook(bool /*beforeInitialize*/) {}
    virtual void LogMessage(const std::string & /*text*/, bool /*isError*/) {}

    void SetPlayerState(TMPVPlayerState state);
    void FireStateChanged();
    int32_t SelectTrack(TMPVTrackType trackType, const std::string &text, const std::string &property);

private:
    int32_t SetProperty(const std::string &name, mpv_format format, void *value, uint64_t requestNumber,
                        const char *kind);
    // Sets the property only for 0 < value <= maximum; -4 otherwise.
    int32_t SetDoubleWithin(const std::string &name, double value, double maximum);
    int32_t GetProperty(const std::string &name, mpv_format format, void *value, bool report, const char *kind);
    void SetOptions(const std::string &windowId, const std::string &screenshotFolder, const std::string &configFolder,
                    const std::string &logFile);
    void ObserveTheProperties();
    void ReadTimePosition();
    // The state `rule` makes of the present one, decided and stored in one step under the lock: a state
    // set meanwhile on another thread (OpenFile's loading) is never overwritten by one read before it.
    void MovePlayerState(const std::function<TMPVPlayerState(TMPVPlayerState)> &rule);
    // The steps of DoEventPropertyChange: the observed value into its field, then the event.
    void StoreObservedProperty(uint64_t number, const mpv_event_property &property);
    // The new time position, and the end or playing state it crosses into.
    void TakeTimePosition(const mpv_event_property &property);
    void TakePauseFlag(const mpv_event_property &property);
    void TakeDuration(const mpv_event_property &property);
    void TakeTrackList(const mpv_event_property &property);
    void ReportPropertyChange(uint64_t number, const mpv_event_property &property);

    mutable std::recursive_mutex lock_;
    TMPVEventThread *eventThread_ = nullptr;
    double waitTimeout_ = 0;
    TMPVFileOpen onFileLoaded_;
    TMPVProgressEvent onPlaybackProgress_;
    TMPVPropertyChangedEvent onPropertyChanged_;
    TMPVErrorMessage onErrorMessage_;
    TMPVStateChanged onStateChanged_;
    const TMpvEntryPoints *mpv_ = nullptr;
    mpv_handle *handle_ = nullptr;
    double duration_ = 0;
    double timePosition_ = 0;
    double endThreshold_ = 0;
    double speed_ = 0;
    double volume_ = 0;
    bool mute_ = false;
    int64_t videoWidth_ = 0;
    int64_t videoHeight_ = 0;
    std::string audioDevice_;
    std::string extraText_;
    std::string path_;
    TMPVPlayerState state_ = TMPVPlayerState::mpsUnk;
    TMPVTrackList tracks_;
    std::string videoTrack_;
    std::string audioTrack_;
    std::string subtitleTrack_;
    std::vector<std::string> libraryFileNames_;
};

std::string MpvEventName(int32_t eventId);
