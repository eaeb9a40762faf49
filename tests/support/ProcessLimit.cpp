#include "ProcessLimit.h"

#include "EventLoopWaits.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <linux/capability.h>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// The value of a "Name:" line of a /proc status file, empty when there is none.
QByteArray StatusField(const QString &statusFile, const QByteArray &name)
{
    QFile file(statusFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

// Processes and threads of the real user `user`, which the limit counts.
long TasksOfUser(uid_t user)
{
    long tasks = 0;
    for (const QString &process : QDir("/proc").entryList(QDir::Dirs)) {
        if (process.toLong() <= 0)
            continue;
        const QString status = "/proc/" + process + "/status";
        const QList<QByteArray> ids = StatusField(status, "Uid").simplified().split(' ');
        if (!ids.isEmpty() && ids.first().toLong() == static_cast<long>(user))
            tasks += StatusField(status, "Threads").toLong();
    }
    return tasks;
}

// As root: this process becomes a user's of its own, and the calling thread (which starts what the test
// starts) loses the capabilities that let a process start past the limit.
std::string LeaveRootUser()
{
    const uid_t ownUser = 1000000 + static_cast<uid_t>(getpid());
    if (setresuid(ownUser, static_cast<uid_t>(-1), static_cast<uid_t>(-1)) != 0)
        return std::string("setresuid: ") + std::strerror(errno);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return std::string("capget: ") + std::strerror(errno);
    for (const unsigned capability : {CAP_SYS_RESOURCE, CAP_SYS_ADMIN})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    if (syscall(SYS_capset, &header, data) != 0)
        return std::string("capset: ") + std::strerror(errno);
    return {};
}

// Threads that wait until they are let go, as places taken under the limit.
class TWaitingThreads {
public:
    ~TWaitingThreads()
    {
        {
            std::lock_guard lock(mutex_);
            letGo_ = true;
        }
        changed_.notify_all();
        for (pthread_t thread : threads_)
            pthread_join(thread, nullptr);
    }

    // The system's error number, 0 when the thread started.
    int StartOne()
    {
        pthread_t thread;
        const int error = pthread_create(&thread, nullptr, &TWaitingThreads::Wait, this);
        if (error == 0)
            threads_.push_back(thread);
        return error;
    }

private:
    static void *Wait(void *self)
    {
        auto *threads = static_cast<TWaitingThreads *>(self);
        std::unique_lock lock(threads->mutex_);
        threads->changed_.wait(lock, [threads] { return threads->letGo_; });
        return nullptr;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool letGo_ = false;
    std::vector<pthread_t> threads_;
};

long OwnThreads()
{
    return StatusField("/proc/self/status", "Threads").toLong();
}

// A joined thread leaves the count a moment after its join returns.
void WaitForOwnThreads(long count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (OwnThreads() > count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string CheckFreePlaces(int freePlaces)
{
    const long threadsBefore = OwnThreads();
    std::string failure;
    {
        TWaitingThreads places;
        for (int place = 0; place < freePlaces && failure.empty(); ++place)
            if (const int error = places.StartOne(); error != 0)
                failure = "place " + std::to_string(place + 1) + " of " + std::to_string(freePlaces) +
                          " could not be taken: " + std::strerror(error);
        if (failure.empty() && places.StartOne() == 0)
            failure = "a thread started past the limit";
    }
    WaitForOwnThreads(threadsBefore);
    return failure;
}

// The fields of a /proc stat file after the program's name, which may hold anything but is closed by the
// file's last parenthesis: the state first, then the parent's process number.
QList<QByteArray> StatFieldsAfterName(pid_t pid)
{
    QFile stat("/proc/" + QString::number(pid) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

} // namespace

std::string EnterProcessLimit(int freePlaces)
{
    if (getuid() == 0) {
        if (std::string failure = LeaveRootUser(); !failure.empty())
            return failure;
    }
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    limit.rlim_cur = static_cast<rlim_t>(TasksOfUser(getuid()) + freePlaces);
    if (setrlimit(RLIMIT_NPROC, &limit) != 0)
        return std::string("setrlimit: ") + std::strerror(errno);
    return CheckFreePlaces(freePlaces);
}

std::string RaiseProcessLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NPROC, &limit) != 0)
        return std::string("setrlimit: ") + std::strerror(errno);
    return {};
}

void EndChildAsFailed(const std::string &why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    _exit(1);
}

std::vector<pid_t> ChildProcesses()
{
    return ChildProcessesOf(getpid());
}

std::vector<pid_t> ChildProcessesOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const QString &process : QDir("/proc").entryList(QDir::Dirs)) {
        const pid_t pid = process.toInt();
        if (const QList<QByteArray> fields = StatFieldsAfterName(pid);
            pid > 0 && fields.size() > 1 && fields[1].toInt() == parent)
            children.push_back(pid);
    }
    return children;
}

bool ChildEnded(pid_t pid)
{
    const QList<QByteArray> fields = StatFieldsAfterName(pid);
    return fields.isEmpty() || fields.first() == "Z";
}

bool WaitForChildrenToEnd(int milliseconds)
{
    return ProcessEventsUntil(
        [] {
            for (pid_t child : ChildProcesses())
                if (!ChildEnded(child))
                    return false;
            return true;
        },
        milliseconds);
}

} // namespace testsupport
