#pragma once

#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// Tells when entries come into or go from any of a few folders, or a folder itself is deleted or moved.
// The folders are watched by their names' own bytes, so a folder whose name is no UTF-8 is watched like
// any other (Qt's watcher takes names as text and cannot name such a folder). Where the system gives no
// watch (its limits reached), the folders are looked at once a second instead.
class TFolderWatch {
public:
    explicit TFolderWatch(std::function<void()> changed);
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

    std::function<void()> changed_;
    int events_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<int> watches_;
    QTimer poll_;
};
