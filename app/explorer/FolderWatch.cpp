#include "FolderWatch.h"

#include "FileHelpers.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Entries coming and going, the folder itself deleted or moved.
constexpr uint32_t EntryChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A file's size and kind change where it is written and closed or its attributes change (a copy that sets
// them at its end); one written without end reports when it is closed, not at every write.
constexpr uint32_t FileChanges = IN_CLOSE_WRITE | IN_ATTRIB;

// Within the two seconds a user waits for a list to follow its folder.
constexpr int PollMilliseconds = 1000;

} // namespace

TFolderWatch::TFolderWatch(std::function<void(const FolderChanges &)> changed, WatchedChanges watched)
    : changed_(std::move(changed)),
      mask_(watched == WatchedChanges::Entries ? EntryChanges : EntryChanges | FileChanges)
{
    QObject::connect(&poll_, &QTimer::timeout, [this] { changed_(FolderChanges::All()); });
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
        const int watch = ::inotify_add_watch(events_, FileNameBytes(folder).constData(), mask_);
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
// change, and the caller's own new watches would otherwise report themselves again and again. An event
// without a name concerns a folder itself, or all of them where the queue overflowed.
void TFolderWatch::ReadEvents()
{
    alignas(inotify_event) char buffer[4096];
    FolderChanges changes;
    for (;;) {
        const ssize_t length = ::read(events_, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char *name = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.mask & IN_IGNORED)
                continue;
            if (event.len == 0)
                changes.all = true;
            else
                changes.names.insert(QByteArray(name, static_cast<qsizetype>(::strnlen(name, event.len))));
        }
    }
    if (changes.all || !changes.names.isEmpty())
        changed_(changes);
}
