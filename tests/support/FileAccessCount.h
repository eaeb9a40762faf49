#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

// Counts, as the system sees them, how often one file is opened for reading and how often another file is
// renamed onto its name (a replace), from the moment it is made until each count is asked for.
class FileAccessCount {
public:
    explicit FileAccessCount(const QString &path)
        : name_(QFile::encodeName(QFileInfo(path).fileName())), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The system merges an event with the one before it when they are alike; the opens between the closes
        // keep two reads apart.
        if (fd_ < 0 || ::inotify_add_watch(fd_, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                           IN_OPEN | IN_CLOSE_NOWRITE | IN_MOVED_TO) < 0)
            ADD_FAILURE() << "no watch on the folder of " << path.toStdString() << ": " << std::strerror(errno);
    }
    ~FileAccessCount()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileAccessCount(const FileAccessCount &) = delete;
    FileAccessCount &operator=(const FileAccessCount &) = delete;

    int Reads()
    {
        Collect();
        return reads_;
    }
    int Replaces()
    {
        Collect();
        return replaces_;
    }

private:
    void Collect()
    {
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        ssize_t size;
        while (fd_ >= 0 && (size = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && name_ == event->name) {
                    reads_ += (event->mask & IN_CLOSE_NOWRITE) != 0;
                    replaces_ += (event->mask & IN_MOVED_TO) != 0;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    QByteArray name_;
    int fd_;
    int reads_ = 0;
    int replaces_ = 0;
};

} // namespace testsupport
