/*
 * Drives one libmpv player. InitPlayer loads the entry points, creates and configures a handle,
 * starts a joinable event thread and registers property observers; each observer's reply number
 * routes its changes in StoreObservedProperty. The event thread loops in ProcessEvents, turning
 * mpv events into cached fields, a TMPVPlayerState moved through MovePlayerState, and calls to the
 * receiver callbacks. lock_ is a recursive mutex over the cached fields and callbacks: readers
 * copy values out under it, and callbacks are copied under it and run after it is released.
 * UninitPlayer must stop and join the event thread before it destroys the handle that thread waits
 * on.
 */
#include "MPVBasePlayer.h"

#include "Format.h"
#include "MPVNode.h"
#include "NumberText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A faulty receiver must not end the event thread, so whatever it throws stops here.
template <typename Callback, typename... Arguments> void Invoke(const Callback &callback, Arguments &&...args)
{
    // An empty std::function is skipped; calling it would throw bad_function_call.
    if (!callback)
        return;
    try {
        callback(std::forward<Arguments>(args)...);
    } catch (...) {
    }
}

// The value of a numeric property event: none reads as 0, a double as itself, anything else keeps
// the field as it was.
void TakeNumber(const mpv_event_property &property, double &field)
{
    if (property.format == MPV_FORMAT_NONE)
        field = 0;
    else if (property.format == MPV_FORMAT_DOUBLE && property.data != nullptr)
        field = *static_cast<const double *>(property.data);
}

// Returns nullptr for any format but FLAG, and callers then ignore the event.
const int *FlagOf(const mpv_event_property &property)
{
    if (property.format != MPV_FORMAT_FLAG)
        return nullptr;
    return static_cast<const int *>(property.data);
}

// Any format goes through MpvValueToVariant and QVariant::toString; a value QVariant cannot show
// as text becomes an empty string.
std::string TextOf(const mpv_event_property &property)
{
    QVariant value;
    MpvValueToVariant(value, property.format, property.data);
    return value.toString().toStdString();
}

std::string ProgramFolder()
{
    // Without a QCoreApplication there is no program folder, and the empty result makes
    // MpvFileNames try the bare "libmpv.so".
    if (QCoreApplication::instance() == nullptr)
        return "";
    return QCoreApplication::applicationDirPath().toStdString();
}

bool IsLoggedEvent(int32_t id)
{
    // Shutdown, negative ids, the range from GET_PROPERTY_REPLY up to 19 and ids past
    // PROPERTY_CHANGE are logged. PROPERTY_CHANGE itself is not, so frequent property updates add
    // no log lines.
    return id < 0 || id == MPV_EVENT_SHUTDOWN || (id >= MPV_EVENT_GET_PROPERTY_REPLY && id <= 19) ||
           id > MPV_EVENT_PROPERTY_CHANGE;
}

// libmpv's negative error codes under local names, returned beside libmpv's own codes by the
// player's methods.
constexpr int32_t ErrorNoMemory = MPV_ERROR_NOMEM;
constexpr int32_t ErrorUninitialized = MPV_ERROR_UNINITIALIZED;
constexpr int32_t ErrorInvalidParameter = MPV_ERROR_INVALID_PARAMETER;
constexpr int32_t ErrorLoadingFailed = MPV_ERROR_LOADING_FAILED;

} // namespace

void TMPVThread::Start(bool detached)
{
    // The thread gets StackSize bytes of stack and runs Run on this object. A detached thread
    // cannot be joined and has to free itself.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackSize);
    if (detached)
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const int result = pthread_create(&thread_, &attributes, &TMPVThread::Run, this);
    // The attributes are destroyed before the result is checked, so a failed start leaks nothing
    // before TMPVException carries pthread_create's code.
    pthread_attr_destroy(&attributes);
    if (result != 0)
        throw TMPVException(Format("Cannot start a thread: %d", {result}));
}

void *TMPVThread::Run(void *self)
{
    // The C entry point pthread needs: self is the object that Start passed, and Execute runs on
    // the new thread.
    static_cast<TMPVThread *>(self)->Execute();
    return nullptr;
}

TMPVEventThread::TMPVEventThread(TMPVBasePlayer &player) : player_(player)
{
    // Started joinable, so that the destructor and UninitPlayer can wait for ProcessEvents to
    // return.
    Start(false);
}

TMPVEventThread::~TMPVEventThread()
{
    // The thread is told to end before it is joined. ProcessEvents sees the request only when its
    // current wait_event returns.
    Terminate();
    WaitFor();
}

void TMPVEventThread::WaitFor()
{
    // joined_ makes a second call a no-op, as when the destructor runs after UninitPlayer's own
    // WaitFor; joining a thread twice is undefined.
    if (!joined_)
        pthread_join(thread_, nullptr);
    joined_ = true;
}

void TMPVEventThread::Execute()
{
    // Runs the player's event loop on this thread until stop_ is set.
    player_.ProcessEvents(&stop_);
}

void TMPVDestroyThread::Start(const TMpvEntryPoints *mpv, mpv_handle *handle)
{
    // The thread owns itself: it is created on the heap, started detached and deleted in Execute.
    // Only a failed start deletes it here, and the error is then rethrown. The caller never waits
    // for terminate_destroy.
    auto *thread = new TMPVDestroyThread(mpv, handle);
    try {
        thread->TMPVThread::Start(true);
    } catch (...) {
        delete thread;
        throw;
    }
}

void TMPVDestroyThread::Execute()
{
    if (handle_ != nullptr)
        mpv_->terminate_destroy(handle_);
    // delete this must come last: nothing of the object may be touched after it.
    delete this;
}

TMPVBasePlayer::TMPVBasePlayer() = default;

TMPVBasePlayer::~TMPVBasePlayer()
{
    // The qualified call runs this class's UninitPlayer, stopping the event thread before the
    // members it uses are destroyed.
    TMPVBasePlayer::UninitPlayer();
}

void TMPVBasePlayer::UninitPlayer()
{
    // Order matters: the event thread still calls wait_event on handle_, so it is stopped and
    // joined before terminate_destroy frees the handle. Each step skips what is already gone, so a
    // second call, or one before InitPlayer, does nothing.
    if (eventThread_ != nullptr) {
        eventThread_->Terminate();
        // Without a wake-up the thread would notice the request only when its wait ends.
        if (handle_ != nullptr)
            mpv_->wakeup(handle_);
        eventThread_->WaitFor();
        delete eventThread_;
        eventThread_ = nullptr;
    }
    if (handle_ != nullptr) {
        mpv_->terminate_destroy(handle_);
        handle_ = nullptr;
    }
}

void TMPVBasePlayer::DetachCallbacks()
{
    // Asks the event thread to stop and wakes it, but does not join it. A callback the thread has
    // already copied out still runs once; later events find empty callbacks, which Invoke skips.
    if (eventThread_ != nullptr) {
        eventThread_->Terminate();
        if (handle_ != nullptr)
            mpv_->wakeup(handle_);
    }
    const Guard guard(lock_);
    onFileLoaded_ = nullptr;
    onPlaybackProgress_ = nullptr;
    onPropertyChanged_ = nullptr;
    onErrorMessage_ = nullptr;
    onStateChanged_ = nullptr;
}

int32_t TMPVBasePlayer::InitPlayer(const std::string &windowId, const std::string &screenshotFolder,
                                   const std::string &configFolder, const std::string &logFile, double waitTimeout)
{
    // Returns 0 or a libmpv error code. The library is loaded before anything is torn down, so a
    // missing libmpv leaves a running player as it was. A non-empty libraryFileNames_ replaces the
    // default names beside the program.
    const TMpvEntryPoints *mpv = LoadMPV(libraryFileNames_.empty() ? MpvFileNames(ProgramFolder()) : libraryFileNames_);
    if (mpv == nullptr)
        return ErrorLoadingFailed;
    // Any earlier event thread and handle are released before mpv_ is replaced.
    UninitPlayer();
    mpv_ = mpv;
    // libmpv refuses to start under a locale whose numbers are not written the C way; the program's
    // own number texts never depend on it.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_->create();
    if (handle_ == nullptr)
        return ErrorNoMemory;
    // Log messages at terminal-default level and above arrive as LOG_MESSAGE events for
    // DoEventLogMsg; a failure here is only logged.
    CheckMpvError(mpv_->request_log_messages(handle_, "terminal-default"), "mpv_request_log_messages", false);
    // Options are set before mpv_initialize, because init-time options such as config-dir apply
    // only then. InitStageHook is called once with true here and once with false after the
    // observers.
    SetOptions(windowId, screenshotFolder, configFolder, logFile);
    InitStageHook(true);
    const int32_t code = CheckMpvError(mpv_->initialize(handle_), "mpv_initialize", false);
    // On failure the created handle stays in handle_, with no event thread, until the next
    // UninitPlayer.
    if (code != 0)
        return code;
    // waitTimeout_ is set before the thread starts, because ProcessEvents reads it for every wait.
    waitTimeout_ = waitTimeout;
    eventThread_ = new TMPVEventThread(*this);
    // The observers are registered once the thread exists, so ProcessEvents drains the first
    // change event each observed property sends.
    ObserveTheProperties();
    InitStageHook(false);
    return 0;
}

void TMPVBasePlayer::SetOptions(const std::string &windowId, const std::string &screenshotFolder,
                                const std::string &configFolder, const std::string &logFile)
{
    SetPropertyString("terminal", "yes");
    SetPropertyString("input-terminal", "yes");
    SetPropertyString("msg-level", "osd/libass=fatal");
    SetPropertyString("screenshot-directory", screenshotFolder);
    if (!logFile.empty())
        SetPropertyString("log-file", logFile);
    // wid embeds the video in the native window given as text, and force-window keeps that window
    // open even when a file has no video.
    SetPropertyString("wid", windowId);
    SetPropertyString("osc", "yes");
    SetPropertyString("force-window", "yes");
    SetPropertyString("config-dir", configFolder);
    SetPropertyString("config", "yes");
    // With keep-open on and keep-open-pause off, the file stays open at its end without being
    // paused.
    SetPropertyBool("keep-open", true);
    SetPropertyBool("keep-open-pause", false);
    SetPropertyBool("input-default-bindings", true);
    SetPropertyBool("input-builtin-bindings", false);
    // These settings return to their defaults for each new file; pause among them is why
    // OpenFile's unpause is not undone.
    SetPropertyString("reset-on-next-file", "speed,video-aspect-override,af,sub-visibility,audio-delay,pause");
}

void TMPVBasePlayer::ObserveTheProperties()
{
    // The second argument is the reply number that libmpv sends back with each change.
    // StoreObservedProperty switches on it: 1 for playback-time, 12 for the track-list node. Each
    // number must stay unique and match its case there, or changes land in the wrong field.
    ObservePropertyBool("pause", 2);
    ObservePropertyBool("mute", 4);
    ObservePropertyInt64("sid", 7);
    ObservePropertyInt64("aid", 5);
    ObservePropertyInt64("vid", 6);
    ObservePropertyDouble("duration", 8);
    ObservePropertyDouble("playback-time", 1);
    ObservePropertyDouble("speed", 15);
    ObservePropertyDouble("volume", 3);
    ObserveProperty("track-list", 12, MPV_FORMAT_NODE);
    ObservePropertyString("audio-device", 14);
}

void TMPVBasePlayer::ProcessEvents(const std::atomic<bool> *stop)
{
    // Runs on the event thread.
    if (handle_ == nullptr)
        return;
    while (!*stop) {
        mpv_event *event = mpv_->wait_event(handle_, waitTimeout_);
        // A nullptr or MPV_EVENT_NONE, which wait_event gives when waitTimeout_ passes or on a
        // wakeup, only loops back to check stop.
        if (event == nullptr || event->event_id == MPV_EVENT_NONE)
            continue;
        HandleEvent(*event);
    }
}

void TMPVBasePlayer::HandleEvent(mpv_event &event)
{
    const int32_t id = event.event_id;
    // The log line holds the event name, its error code and its reply number.
    if (IsLoggedEvent(id))
        LogMessage(Format("event=%s; err=%d; ud=%d", {MpvEventName(id), event.error, event.reply_userdata}), false);
    // Each handler's result goes through CheckMpvError with raise off, so a failing handler is
    // logged and the loop goes on. Events that carry data are handled only when the data is
    // non-null.
    switch (id) {
    case MPV_EVENT_SHUTDOWN:
        SetPlayerState(TMPVPlayerState::mpsEnd);
        CheckMpvError(DoEventShutdown(), "DoEventShutdown", false);
        break;
    case MPV_EVENT_LOG_MESSAGE:
        if (event.data != nullptr)
            CheckMpvError(DoEventLogMsg(*static_cast<mpv_event_log_message *>(event.data)), "DoEventLogMsg", false);
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        CheckMpvError(DoEventGetPropertyReply(event.error, event.reply_userdata, event.data), "DoEventGetPropertyReply",
                      false);
        break;
    case MPV_EVENT_SET_PROPERTY_REPLY:
        CheckMpvError(DoEventSetPropertyReply(event.error, event.reply_userdata), "DoEventSetPropertyReply", false);
        break;
    case MPV_EVENT_COMMAND_REPLY:
        CheckMpvError(DoEventCommandReply(event.error, event.reply_userdata, event.data), "DoEventCommandReply", false);
        break;
    case MPV_EVENT_START_FILE:
        CheckMpvError(DoEventStartFile(event.data), "DoEventStartFile", false);
        break;
    case MPV_EVENT_END_FILE:
        // While a file is loading, an end-file event leaves the state at mpsLoading, and
        // FILE_LOADED then moves it to mpsPlay. In any other state it becomes mpsEnd.
        MovePlayerState([](TMPVPlayerState state) {
            return state == TMPVPlayerState::mpsLoading ? state : TMPVPlayerState::mpsEnd;
        });
        CheckMpvError(DoEventEndFile(event.data), "DoEventEndFile", false);
        break;
    case MPV_EVENT_FILE_LOADED:
        // mpsPlay is set before DoEventFileLoaded, so the OnFileLoaded receivers already read the
        // new state.
        SetPlayerState(TMPVPlayerState::mpsPlay);
        CheckMpvError(DoEventFileLoaded(), "DoEventFileLoaded", false);
        break;
    case MPV_EVENT_CLIENT_MESSAGE:
        if (event.data != nullptr)
            CheckMpvError(DoEventClientMsg(*static_cast<mpv_event_client_message *>(event.data)), "DoEventClientMsg",
                          false);
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        CheckMpvError(DoEventVideoReconfig(), "DoEventVideoReconfig", false);
        break;
    case MPV_EVENT_SEEK:
        CheckMpvError(DoEventSeek(), "DoEventSeek", false);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        CheckMpvError(DoEventRestart(), "DoEventRestart", false);
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        if (event.data != nullptr)
            CheckMpvError(DoEventPropertyChange(event.reply_userdata, *static_cast<mpv_event_property *>(event.data)),
                          "DoEventPropertyChange", false);
        break;
    default:
        break;
    }
}

int32_t TMPVBasePlayer::DoEventPropertyChange(uint64_t number, mpv_event_property &property)
{
    // The value is stored before it is reported, so a receiver that reads the getters sees the new
    // value.
    StoreObservedProperty(number, property);
    ReportPropertyChange(number, property);
    return 0;
}

void TMPVBasePlayer::StoreObservedProperty(uint64_t number, const mpv_event_property &property)
{
    // number is the reply number from ObserveTheProperties, and unknown numbers are ignored. Text
    // is built outside lock_, and only the assignment is locked.
    switch (number) {
    case 1:
        TakeTimePosition(property);
        break;
    case 2:
        TakePauseFlag(property);
        break;
    case 3: {
        const Guard guard(lock_);
        TakeNumber(property, volume_);
        break;
    }
    case 4:
        // A non-flag format leaves mute_ as it was.
        if (const int *flag = FlagOf(property)) {
            const Guard guard(lock_);
            mute_ = *flag != 0;
        }
        break;
    case 5:
    case 6:
    // 5, 6 and 7 are aid, vid and sid, kept as text in audioTrack_, videoTrack_ and
    // subtitleTrack_.
    case 7: {
        const std::string text = TextOf(property);
        const Guard guard(lock_);
        (number == 5 ? audioTrack_ : number == 6 ? videoTrack_ : subtitleTrack_) = text;
        break;
    }
    case 8:
        TakeDuration(property);
        break;
    case 12:
        TakeTrackList(property);
        break;
    case 14: {
        const std::string text = TextOf(property);
        const Guard guard(lock_);
        audioDevice_ = text;
        break;
    }
    case 15: {
        const Guard guard(lock_);
        TakeNumber(property, speed_);
        break;
    }
    // Kept as text for GetExtraText; ObserveTheProperties registers no observer under this number.
    case 36: {
        const std::string text = TextOf(property);
        const Guard guard(lock_);
        extraText_ = text;
        break;
    }
    default:
        break;
    }
}

void TMPVBasePlayer::TakeTimePosition(const mpv_event_property &property)
{
    // Position, duration and callback are read in one hold of lock_, so the progress receiver gets
    // values that match, and the call runs after the lock is released.
    TMPVProgressEvent progress;
    double position, duration;
    {
        const Guard guard(lock_);
        TakeNumber(property, timePosition_);
        progress = onPlaybackProgress_;
        position = timePosition_;
        duration = duration_;
    }
    Invoke(progress, this, position, duration);
    // The rule runs under lock_ inside MovePlayerState, so duration_ is read guarded there. With
    // duration 120 the threshold is 119.95. Position 119.96 moves mpsPlay to mpsEnd, and only a
    // position below 119.85, as after seeking back, returns mpsEnd to mpsPlay. The 0.1 gap keeps
    // the state from flipping on small moves near the end.
    MovePlayerState([this, position](TMPVPlayerState state) {
        // Without a known duration the threshold means nothing: every time would read as the end.
        if (duration_ <= 0)
            return state;
        if (state == TMPVPlayerState::mpsPlay && position >= endThreshold_)
            return TMPVPlayerState::mpsEnd;
        if (state == TMPVPlayerState::mpsEnd && position < endThreshold_ - 0.1)
            return TMPVPlayerState::mpsPlay;
        return state;
    });
}

void TMPVBasePlayer::TakePauseFlag(const mpv_event_property &property)
{
    const int *flag = FlagOf(property);
    if (flag == nullptr)
        return;
    const bool paused = *flag != 0;
    // A pause always gives mpsPause. Unpausing returns to mpsPlay only from mpsPause, so
    // mpsLoading and mpsEnd are kept. A non-flag format changes nothing.
    MovePlayerState([paused](TMPVPlayerState state) {
        if (paused)
            return TMPVPlayerState::mpsPause;
        return state == TMPVPlayerState::mpsPause ? TMPVPlayerState::mpsPlay : state;
    });
}

void TMPVBasePlayer::TakeDuration(const mpv_event_property &property)
{
    const Guard guard(lock_);
    // NONE zeroes both fields, which TakeTimePosition reads as an unknown duration. A double sets
    // the threshold 0.05 before the end: 60 gives 59.95.
    if (property.format == MPV_FORMAT_NONE) {
        duration_ = 0;
        endThreshold_ = 0;
    } else if (property.format == MPV_FORMAT_DOUBLE && property.data != nullptr) {
        duration_ = *static_cast<const double *>(property.data);
        endThreshold_ = duration_ - 0.05;
    }
}

void TMPVBasePlayer::TakeTrackList(const mpv_event_property &property)
{
    if (property.format == MPV_FORMAT_NODE && property.data != nullptr) {
        TMPVNode node;
        // The node is converted outside lock_. An exception from LoadFromNode is swallowed so the
        // event thread continues.
        node.LoadFromMpvNode(static_cast<mpv_node *>(property.data), false);
        const Guard guard(lock_);
        try {
            tracks_.LoadFromNode(node);
        } catch (...) {
        }
    }
}

void TMPVBasePlayer::ReportPropertyChange(uint64_t number, const mpv_event_property &property)
{
    // Nothing is done when no receiver is set.
    const TMPVPropertyChangedEvent changed = OnPropertyChanged();
    if (!changed)
        return;
    // A string value arrives as a char**. The receiver gets a const char* to a copy that is valid
    // only during the call, and "" for a null text. Other formats pass libmpv's data pointer with
    // the format number beside it.
    if (property.format == MPV_FORMAT_STRING) {
        const char *const *text = static_cast<const char *const *>(property.data);
        const std::string decoded = text != nullptr && *text != nullptr ? *text : "";
        Invoke(changed, this, number, static_cast<int32_t>(property.format), decoded.c_str());
    } else {
        Invoke(changed, this, number, static_cast<int32_t>(property.format), property.data);
    }
}

void TMPVBasePlayer::SetPlayerState(TMPVPlayerState state)
{
    // Always changes to the given state, so the callback fires only when it differs from the
    // current one.
    MovePlayerState([state](TMPVPlayerState) { return state; });
}

void TMPVBasePlayer::MovePlayerState(const std::function<TMPVPlayerState(TMPVPlayerState)> &rule)
{
    // The rule runs under lock_ on the current state. The callback fires only on a real change,
    // and after the lock is released.
    bool changed = false;
    {
        const Guard guard(lock_);
        const TMPVPlayerState next = rule(state_);
        changed = state_ != next;
        state_ = next;
    }
    if (changed)
        FireStateChanged();
}

void TMPVBasePlayer::FireStateChanged()
{
    TMPVStateChanged callback;
    TMPVPlayerState state;
    {
        const Guard guard(lock_);
        // timePosition_ is refreshed from libmpv so that a receiver reading GetTimePos sees the
        // position at the change. The state passed is read in the same hold of lock_.
        ReadTimePosition();
        callback = onStateChanged_;
        state = state_;
    }
    Invoke(callback, this, state);
}

void TMPVBasePlayer::ReadTimePosition()
{
    // lock_ is recursive, so this also works when the caller holds it, as FireStateChanged does. A
    // failed read keeps the old value and, with report off, logs nothing.
    const Guard guard(lock_);
    double position = 0;
    if (GetPropertyDouble("time-pos", position, false) == 0)
        timePosition_ = position;
}

int32_t TMPVBasePlayer::DoEventFileLoaded()
{
    {
        // Per-file values are reset first. Duration -1 marks it unknown until it is read, and a
        // duration of 0 or less makes TakeTimePosition leave the state alone.
        const Guard guard(lock_);
        speed_ = 1.0;
        duration_ = -1.0;
        endThreshold_ = 0;
        path_.clear();
    }
    double duration = 0;
    if (GetPropertyDouble("duration", duration, true) == 0) {
        const Guard guard(lock_);
        duration_ = duration;
        // libmpv may have reported the duration before this event; a threshold left at 0 would then
        // read every time of the file as its end.
        endThreshold_ = duration - 0.05;
    }
    std::string path;
    if (GetPropertyString("path", path, true) == 0) {
        const Guard guard(lock_);
        path_ = path;
    }
    // Width and height keep their earlier values when a read fails. Each value is read without
    // lock_ and stored under it.
    int64_t width = 0, height = 0;
    if (GetPropertyInt64("width", width, true) == 0) {
        const Guard guard(lock_);
        videoWidth_ = width;
    }
    if (GetPropertyInt64("height", height, true) == 0) {
        const Guard guard(lock_);
        videoHeight_ = height;
    }
    VideoSizeChanged();
    // The receiver gets the path copied out through GetPath; it is empty when the path read
    // failed.
    Invoke(OnFileLoaded(), this, GetPath());
    return 0;
}

int32_t TMPVBasePlayer::DoEventVideoReconfig()
{
    int64_t width = 0, height = 0;
    // dwidth and dheight are the display size. If dwidth cannot be read, nothing changes and
    // nothing is reported. If only dheight fails, the new width is kept without a report.
    if (GetPropertyInt64("dwidth", width, false) != 0)
        return 0;
    {
        const Guard guard(lock_);
        videoWidth_ = width;
    }
    if (GetPropertyInt64("dheight", height, true) != 0)
        return 0;
    {
        const Guard guard(lock_);
        videoHeight_ = height;
    }
    VideoSizeChanged();
    return 0;
}

int32_t TMPVBasePlayer::DoEventLogMsg(mpv_event_log_message &message)
{
    const std::string text = message.text != nullptr ? message.text : "";
    const std::string level = message.level != nullptr ? message.level : "";
    const std::string prefix = message.prefix != nullptr ? message.prefix : "";
    // Texts of one character or less, such as a bare line break, and every warning are dropped.
    // Only the "error" level reaches OnErrorMessage.
    if (QString::fromStdString(text).size() <= 1 || level == "warn")
        return 0;
    LogMessage(Format("MPV: prefix=%s, loglevel=%d, level=%s, msg=%s",
                      {prefix, static_cast<int32_t>(message.log_level), level, text}),
               false);
    if (level == "error")
        Invoke(OnErrorMessage(), this, prefix, static_cast<int32_t>(message.log_level), text);
    return 0;
}

int32_t TMPVBasePlayer::DoEventClientMsg(mpv_event_client_message &message)
{
    // Only logs each argument; a null argument shows as empty.
    for (int i = 0; i < message.num_args && message.args != nullptr; ++i)
        LogMessage(Format("MPV clientmsg[%d]=%s", {i, message.args[i] != nullptr ? message.args[i] : ""}), false);
    return 0;
}

int32_t TMPVBasePlayer::OpenFile(const std::string &path)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    // mpsLoading is set before loadfile, so the end-file event of a replaced file keeps that
    // state. The result is loadfile's code; the unpause's code is ignored.
    SetPlayerState(TMPVPlayerState::mpsLoading);
    const int32_t code = SendMpvCommand({"loadfile", path});
    SetPropertyBool("pause", false);
    return code;
}

int32_t TMPVBasePlayer::Pause()
{
    return SetPropertyBool("pause", true);
}

int32_t TMPVBasePlayer::Resume()
{
    return SetPropertyBool("pause", false);
}

int32_t TMPVBasePlayer::Stop()
{
    return SendCommandString("stop");
}

int32_t TMPVBasePlayer::Seek(double position, bool relative)
{
    // relative adds to the current time, so Seek(-5, true) goes back five seconds. time-pos is
    // read again at once into timePosition_.
    const int32_t code = SendMpvCommand({"seek", FloatToStrGeneral(position), relative ? "relative" : "absolute"});
    ReadTimePosition();
    return code;
}

int32_t TMPVBasePlayer::SetMute(bool mute)
{
    return SetPropertyBool("mute", mute);
}

int32_t TMPVBasePlayer::SetVolume(double value)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    // Raising the volume above 0 while muted unmutes first. GetMute reads the cached mute_ from
    // the last observed change.
    if (GetMute() && value > 0)
        SetMute(false);
    return SetPropertyDouble("volume", value);
}

int32_t TMPVBasePlayer::SetVolumeLimited(double value)
{
    return SetDoubleWithin("volume", value, 1000);
}

int32_t TMPVBasePlayer::SetSpeed(double value)
{
    return SetDoubleWithin("speed", value, 100);
}

int32_t TMPVBasePlayer::SetDoubleWithin(const std::string &name, double value, double maximum)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    // Accepts 0 < value <= maximum: SetSpeed(0) or SetSpeed(150) returns ErrorInvalidParameter
    // without calling libmpv. SetVolumeLimited allows up to 1000.
    if (value <= 0 || value > maximum)
        return ErrorInvalidParameter;
    return SetPropertyDouble(name, value);
}

int32_t TMPVBasePlayer::SetAudioDelay(double value)
{
    return SetPropertyDouble("audio-delay", value);
}

int32_t TMPVBasePlayer::SetSubDelay(double value)
{
    return SetPropertyDouble("sub-delay", value);
}

int32_t TMPVBasePlayer::SetAudioDevice(const std::string &device)
{
    return SetPropertyString("audio-device", device);
}

int32_t TMPVBasePlayer::SetAudioTrack(const std::string &track)
{
    return SelectTrack(TMPVTrackType::trkAudio, track, "aid");
}

int32_t TMPVBasePlayer::SetVideoTrack(const std::string &track)
{
    return SelectTrack(TMPVTrackType::trkVideo, track, "vid");
}

int32_t TMPVBasePlayer::SetSubtitle(const std::string &text, bool isFile, const std::string &flags,
                                    const std::string &title, const std::string &language)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    // A non-file text picks a loaded subtitle track by title or id. A file must exist on disk
    // before sub-add is sent.
    if (!isFile)
        return SelectTrack(TMPVTrackType::trkSub, text, "sid");
    if (!QFileInfo::exists(QString::fromStdString(text)))
        return ErrorInvalidParameter;
    std::vector<std::string> arguments{"sub-add", text};
    // Each extra is positional, so one may follow only when every earlier one is given.
    for (const std::string *extra : {&flags, &title, &language}) {
        if (extra->empty())
            break;
        arguments.push_back(*extra);
    }
    return SendMpvCommand(arguments);
}

int32_t TMPVBasePlayer::SetSubtitleTrack(const std::string &track)
{
    return SetSubtitle(track, false);
}

int32_t TMPVBasePlayer::RemoveSubtitle(const std::string &id)
{
    return SendMpvCommand({"sub-remove", id});
}

int32_t TMPVBasePlayer::SelectTrack(TMPVTrackType trackType, const std::string &text, const std::string &property)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    int64_t number = 0;
    // A text that is not a number is compared as -2, so "2" matches the track with Id 2, and
    // "English" matches by title.
    if (!TryStrToInt64(text, number))
        number = -2;
    bool found = false;
    int64_t id = 0;
    {
        const Guard guard(lock_);
        for (int i = 0; i < tracks_.Count() && !found; ++i) {
            const TMPVTrackInfo *track = tracks_[i];
            if (track->TrackType == trackType && (track->Title == text || track->Id == number)) {
                found = true;
                id = track->Id;
            }
        }
    }
    // With no match the text goes to the property as it is, so a value libmpv understands itself
    // still works.
    return found ? SetPropertyInt64(property, id) : SetPropertyString(property, text);
}

double TMPVBasePlayer::GetVolume()
{
    double volume = 0;
    // -1 when the read fails.
    return GetPropertyDouble("volume", volume, true) == 0 ? volume : -1.0;
}

double TMPVBasePlayer::GetAudioDelay()
{
    double delay = 0;
    // The same large negative value marks a failed read for both delays.
    return GetPropertyDouble("audio-delay", delay, true) == 0 ? delay : -10000000.0;
}

double TMPVBasePlayer::GetSubDelay()
{
    double delay = 0;
    return GetPropertyDouble("sub-delay", delay, true) == 0 ? delay : -10000000.0;
}

// Each getter copies its field under lock_ and returns the copy. The On... callbacks come back as
// copies that can be called after the lock is released.
#define LOCKED_READER(Type, Name, field)                                                                               \
    Type TMPVBasePlayer::Name() const                                                                                  \
    {                                                                                                                  \
        const Guard guard(lock_);                                                                                      \
        return field;                                                                                                  \
    }
LOCKED_READER(bool, GetMute, mute_)
LOCKED_READER(std::string, GetAudioDevice, audioDevice_)
LOCKED_READER(std::string, GetExtraText, extraText_)
LOCKED_READER(TMPVPlayerState, GetPlayerState, state_)
LOCKED_READER(double, GetTimePos, timePosition_)
LOCKED_READER(double, GetDuration, duration_)
LOCKED_READER(double, GetSpeed, speed_)
LOCKED_READER(double, GetCachedVolume, volume_)
LOCKED_READER(int64_t, GetVideoWidth, videoWidth_)
LOCKED_READER(int64_t, GetVideoHeight, videoHeight_)
LOCKED_READER(std::string, GetPath, path_)
LOCKED_READER(std::string, GetAudioTrack, audioTrack_)
LOCKED_READER(std::string, GetVideoTrack, videoTrack_)
LOCKED_READER(std::string, GetSubtitleTrack, subtitleTrack_)
LOCKED_READER(TMPVFileOpen, OnFileLoaded, onFileLoaded_)
LOCKED_READER(TMPVProgressEvent, OnPlaybackProgress, onPlaybackProgress_)
LOCKED_READER(TMPVPropertyChangedEvent, OnPropertyChanged, onPropertyChanged_)
LOCKED_READER(TMPVErrorMessage, OnErrorMessage, onErrorMessage_)
LOCKED_READER(TMPVStateChanged, OnStateChanged, onStateChanged_)
#undef LOCKED_READER

#define LOCKED_WRITER(Type, Name, field)                                                                               \
    void TMPVBasePlayer::Name(Type value)                                                                              \
    {                                                                                                                  \
        const Guard guard(lock_);                                                                                      \
        field = std::move(value);                                                                                      \
    }
LOCKED_WRITER(TMPVFileOpen, SetOnFileLoaded, onFileLoaded_)
LOCKED_WRITER(TMPVProgressEvent, SetOnPlaybackProgress, onPlaybackProgress_)
LOCKED_WRITER(TMPVPropertyChangedEvent, SetOnPropertyChanged, onPropertyChanged_)
LOCKED_WRITER(TMPVErrorMessage, SetOnErrorMessage, onErrorMessage_)
LOCKED_WRITER(TMPVStateChanged, SetOnStateChanged, onStateChanged_)
#undef LOCKED_WRITER

int TMPVBasePlayer::GetTracks(TMPVTrackType trackType, TMPVTrackList &destination) const
{
    const Guard guard(lock_);
    // CopyTracks takes only tracks of trackType; the result is destination's count afterwards.
    CopyTracks(destination, tracks_, trackType);
    return destination.Count();
}

int32_t TMPVBasePlayer::SendMpvCommand(const std::vector<std::string> &arguments, uint64_t requestNumber)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    if (arguments.empty())
        return ErrorInvalidParameter;
    // Each non-empty argument is copied with strdup into a null-terminated vector, as libmpv's
    // command call takes it. Empty arguments are dropped, so {"sub-add", file, ""} sends two. If a
    // copy fails, the earlier copies are freed and ErrorNoMemory is returned.
    std::vector<char *> copies;
    const auto freeCopies = [&] {
        for (char *copy : copies)
            std::free(copy);
    };
    for (const std::string &argument : arguments) {
        if (argument.empty())
            continue;
        char *copy = strdup(argument.c_str());
        if (copy == nullptr) {
            freeCopies();
            return ErrorNoMemory;
        }
        copies.push_back(copy);
    }
    copies.push_back(nullptr);
    auto **vector = const_cast<const char **>(copies.data());
    // requestNumber 0 runs the command and waits. Any other number queues it, and its reply
    // arrives as COMMAND_REPLY with that number.
    const int32_t code = requestNumber == 0 ? CheckMpvError(mpv_->command(handle_, vector), "mpv_command", false)
                                            : CheckMpvError(mpv_->command_async(handle_, requestNumber, vector),
                                                            "mpv_command_async", false);
    freeCopies();
    return code;
}

int32_t TMPVBasePlayer::SendCommandString(const std::string &command)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    // libmpv parses the whole command string, as in "stop". Its code is returned without
    // CheckMpvError, so failures are not logged.
    return mpv_->command_string(handle_, command.c_str());
}

int32_t TMPVBasePlayer::GetProperty(const std::string &name, mpv_format format, void *value, bool report,
                                    const char *kind)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    const int32_t code = mpv_->get_property(handle_, name.c_str(), format, value);
    // kind only names the type in the log text, as in "mpv_get_property(dbl):duration=<code>".
    if (code != 0 && report)
        CheckMpvError(code, "mpv_get_property(" + std::string(kind) + "):" + name, false);
    return code;
}

int32_t TMPVBasePlayer::GetPropertyBool(const std::string &name, bool &value, bool report)
{
    int flag = 0;
    const int32_t code = GetProperty(name, MPV_FORMAT_FLAG, &flag, report, "bool");
    // value is written only on success, so a failed read leaves the caller's variable as it was;
    // the other typed getters do the same.
    if (code == 0)
        value = flag != 0;
    return code;
}

int32_t TMPVBasePlayer::GetPropertyDouble(const std::string &name, double &value, bool report)
{
    double number = 0;
    const int32_t code = GetProperty(name, MPV_FORMAT_DOUBLE, &number, report, "dbl");
    if (code == 0)
        value = number;
    return code;
}

int32_t TMPVBasePlayer::GetPropertyInt64(const std::string &name, int64_t &value, bool report)
{
    int64_t number = 0;
    const int32_t code = GetProperty(name, MPV_FORMAT_INT64, &number, report, "i64");
    if (code == 0)
        value = number;
    return code;
}

int32_t TMPVBasePlayer::GetPropertyString(const std::string &name, std::string &value, bool report)
{
    char *text = nullptr;
    const int32_t code = GetProperty(name, MPV_FORMAT_STRING, &text, report, "str");
    // libmpv allocates the text, which is copied and then freed with mpv_->free. A success with a
    // null text leaves value unchanged.
    if (code == 0 && text != nullptr) {
        value = text;
        mpv_->free(text);
    }
    return code;
}

int32_t TMPVBasePlayer::GetPropertyNode(const std::string &name, TMPVNode &value, bool report)
{
    mpv_node node{};
    const int32_t code = GetProperty(name, MPV_FORMAT_NODE, &node, report, "node");
    if (code == 0) {
        value.LoadFromMpvNode(&node, false);
        // The node's contents are released once LoadFromMpvNode has read them.
        mpv_->free_node_contents(&node);
    }
    return code;
}

int32_t TMPVBasePlayer::SetProperty(const std::string &name, mpv_format format, void *value, uint64_t requestNumber,
                                    const char *kind)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    // requestNumber 0 sets the property at once. Otherwise only the queueing error is returned
    // here, and the result arrives later as SET_PROPERTY_REPLY with that number.
    if (requestNumber == 0)
        return CheckMpvError(mpv_->set_property(handle_, name.c_str(), format, value),
                             "mpv_set_property(" + std::string(kind) + ")", false);
    return CheckMpvError(mpv_->set_property_async(handle_, requestNumber, name.c_str(), format, value),
                         "mpv_set_property_async(" + std::string(kind) + ")", false);
}

int32_t TMPVBasePlayer::SetPropertyBool(const std::string &name, bool value, uint64_t requestNumber)
{
    int flag = value ? 1 : 0;
    return SetProperty(name, MPV_FORMAT_FLAG, &flag, requestNumber, "bool");
}

int32_t TMPVBasePlayer::SetPropertyDouble(const std::string &name, double value, uint64_t requestNumber)
{
    return SetProperty(name, MPV_FORMAT_DOUBLE, &value, requestNumber, "dbl");
}

int32_t TMPVBasePlayer::SetPropertyInt64(const std::string &name, int64_t value, uint64_t requestNumber)
{
    return SetProperty(name, MPV_FORMAT_INT64, &value, requestNumber, "i64");
}

int32_t TMPVBasePlayer::SetPropertyString(const std::string &name, const std::string &value, uint64_t requestNumber)
{
    const char *text = value.c_str();
    // MPV_FORMAT_STRING takes the address of a char pointer, which is why &text is passed.
    return SetProperty(name, MPV_FORMAT_STRING, &text, requestNumber, "str");
}

int32_t TMPVBasePlayer::ObserveProperty(const std::string &name, uint64_t number, mpv_format format)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    return CheckMpvError(mpv_->observe_property(handle_, number, name.c_str(), format), "mpv_observe_property", false);
}

int32_t TMPVBasePlayer::UnobserveProperty(uint64_t number)
{
    if (handle_ == nullptr)
        return ErrorUninitialized;
    return CheckMpvError(mpv_->unobserve_property(handle_, number), "mpv_unobserve_property", false);
}

int32_t TMPVBasePlayer::CheckMpvError(int32_t code, const std::string &name, bool raise)
{
    // 0 passes through untouched. Any other code is logged as "name=code" and returned, or thrown
    // as TMPVException when raise is set.
    if (code == 0)
        return 0;
    const std::string text = Format("%s=%d", {name, code});
    LogMessage(text, true);
    if (raise)
        throw TMPVException(text);
    return code;
}

std::string MpvEventName(int32_t eventId)
{
    // Short names for the logged event ids. An id without one comes back as its decimal number, so
    // 9 gives "9".
    switch (eventId) {
    case 0:
        return "None";
    case 1:
        return "Shutdown";
    case 2:
        return "LogMsg";
    case 3:
        return "GetPropReply";
    case 4:
        return "SetPropReply";
    case 5:
        return "CmdReply";
    case 6:
        return "StartFile";
    case 7:
        return "EndFile";
    case 8:
        return "FileLoaded";
    case 11:
        return "Idle";
    case 14:
        return "Tick";
    case 16:
        return "ClientMsg";
    case 17:
        return "VideoRecfg";
    case 18:
        return "AudioRecfg";
    case 20:
        return "Seek";
    case 21:
        return "PlayRestart";
    case 22:
        return "PropChg";
    case 24:
        return "QueOverflow";
    case 25:
        return "Hook";
    default:
        return std::to_string(eventId);
    }
}
