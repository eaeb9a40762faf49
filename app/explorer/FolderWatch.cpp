#include "FolderWatch.h"

#include "FileHelpers.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Entries coming and going, the folder itself deleted or moved; changes inside files do not change a list.
constexpr uint32_t ListChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Within the two seconds a user waits for a list to follow its folder.
constexpr int PollMilliseconds = 1000;

} // namespace

TFolderWatch::TFolderWatch(std::function<void()> changed) : changed_(std::move(changed))
{
    QObject::connect(&poll_, &QTimer::timeout, [this] { changed_(); });
    poll_.setInterval(PollMilliseconds);
    events_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (events_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(events_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

TFolderWatch::~TFolderWatch()
{
    notifier_.reset();
    if (events_ >= 0)
        ::close(events_);
}

void TFolderWatch::Watch(const QStringList &folders)
{
    StopWatching();
    if (folders.isEmpty())
        return;
    if (events_ < 0)
        return FallBackToPolling();
    for (const QString &folder : folders) {
        const int watch = ::inotify_add_watch(events_, FileNameBytes(folder).constData(), ListChanges);
        if (watch >= 0)
            watches_.push_back(watch);
        else if (errno == ENOSPC || errno == ENOMEM)
            return FallBackToPolling();
    }
}

void TFolderWatch::StopWatching()
{
    poll_.stop();
    for (const int watch : watches_)
        ::inotify_rm_watch(events_, watch);
    watches_.clear();
}

void TFolderWatch::FallBackToPolling()
{
    StopWatching();
    poll_.start();
}

// One report for all the events waiting. A watch taken off reports that it was (IN_IGNORED): that is no
// change, and the caller's own new watches would otherwise report themselves again and again.
void TFolderWatch::ReadEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const ssize_t length = ::read(events_, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            changed = changed || (event.mask & IN_IGNORED) == 0;
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    if (changed)
        changed_();
}
