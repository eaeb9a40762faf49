#pragma once

#include <QByteArray>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// The entries that changed in the watched folders, by their names' own bytes; any entry may have changed when
// `all` is set (a folder itself changed, the system's queue of changes overflowed, or the folders are looked
// at instead of watched).
struct FolderChanges {
    bool all = false;
    QSet<QByteArray> names;

    static FolderChanges All() { return {.all = true, .names = {}}; }
    bool Concern(const QByteArray &name) const { return all || names.contains(name); }
};

// What a watch reports: entries coming and going (and the folders themselves deleted or moved), or that and
// also the files in the folders written and closed or changed in attributes.
enum class WatchedChanges { Entries, EntriesAndFiles };

// Tells when entries come into or go from any of a few folders, or a folder itself is deleted or moved.
// The folders are watched by their names' own bytes, so a folder whose name is no UTF-8 is watched like
// any other (Qt's watcher takes names as text and cannot name such a folder). Where the system gives no
// watch (its limits reached), the folders are looked at once a second instead.
class TFolderWatch {
public:
    explicit TFolderWatch(std::function<void(const FolderChanges &)> changed,
                          WatchedChanges watched = WatchedChanges::Entries);
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch &) = delete;
    TFolderWatch &operator=(const TFolderWatch &) = delete;

    // Watches these folders, in the program's form of names, in place of those watched before; a name
    // that is no folder now is left out.
    void Watch(const QStringList &folders);

private:
    void StopWatching();
    void FallBackToPolling();
    void ReadEvents();

    std::function<void(const FolderChanges &)> changed_;
    uint32_t mask_;
    int events_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<int> watches_;
    QTimer poll_;
};
