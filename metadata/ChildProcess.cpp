#include "ChildProcess.h"

#include "TextConversion.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Collects the children that were left running, as they end, so that none stays a zombie holding a place
// under the process limit. One thread of its own watches them all; ended ones are also collected at each
// start of a new child, which keeps them collected while no thread can be started (at that very limit), and
// the thread is tried again with the next child left running. Nothing here throws: it runs from destructors.
class TChildReaper {
public:
    void Adopt(pid_t pid) noexcept
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(pid);
        ++adoptions_;
        if (!watching_)
            watching_ = StartWatching();
        changed_.notify_one();
    }

    void CollectEnded() noexcept
    {
        std::lock_guard lock(mutex_);
        CollectEndedLocked();
    }

private:
    // Children mostly end soon after they are left (they were just asked to end), so they are looked at
    // often at first and less often while none ends.
    static constexpr auto FirstPause = std::chrono::milliseconds(20);
    static constexpr auto LongestPause = std::chrono::seconds(1);

    bool StartWatching() noexcept
    {
        try {
            std::thread([this] { Watch(); }).detach();
            return true;
        } catch (const std::system_error &) {
            return false;
        }
    }

    [[noreturn]] void Watch()
    {
        std::unique_lock lock(mutex_);
        std::chrono::milliseconds pause = FirstPause;
        for (;;) {
            const unsigned adoptionsBefore = adoptions_;
            if (pending_.empty())
                changed_.wait(lock, [&] { return !pending_.empty(); });
            else
                changed_.wait_for(lock, pause, [&] { return adoptions_ != adoptionsBefore; });
            const bool anyEnded = CollectEndedLocked();
            pause = anyEnded || adoptions_ != adoptionsBefore
                        ? FirstPause
                        : std::min<std::chrono::milliseconds>(pause * 2, LongestPause);
        }
    }

    // True when one of them had ended.
    bool CollectEndedLocked()
    {
        const auto ended = std::remove_if(pending_.begin(), pending_.end(), [](pid_t pid) {
            pid_t result;
            do
                result = waitpid(pid, nullptr, WNOHANG);
            while (result < 0 && errno == EINTR);
            return result != 0;
        });
        const bool anyEnded = ended != pending_.end();
        pending_.erase(ended, pending_.end());
        return anyEnded;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<pid_t> pending_;
    unsigned adoptions_ = 0;
    bool watching_ = false;
};

TChildReaper &Reaper()
{
    // Never destroyed: its thread may still be waiting while the process exits.
    static auto *reaper = new TChildReaper;
    return *reaper;
}

class TSpawnSetup {
public:
    TSpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The child starts with no signal blocked or ignored whatever this program's threads do.
        sigset_t signalSet;
        sigemptyset(&signalSet);
        posix_spawnattr_setsigmask(&attributes, &signalSet);
        sigfillset(&signalSet);
        posix_spawnattr_setsigdefault(&attributes, &signalSet);
        flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    }
    ~TSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    TSpawnSetup(const TSpawnSetup &) = delete;
    TSpawnSetup &operator=(const TSpawnSetup &) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    short flags;
};

// Every word of the command line, the working folder included, reaches the system as its own bytes: text as
// UTF-8, and a byte of a file name that is no UTF-8 (which travels in the text as U+DC80..U+DCFF) as that
// byte, so that the program opens the very file it was given.
QByteArray ProgramWordBytes(const QString &word)
{
    return QByteArray::fromStdString(
        FileNameUtf16ToBytes({QStringView(word).utf16(), static_cast<size_t>(word.size())}));
}

[[noreturn]] void ThrowStartError(const QString &executable, int error)
{
    throw EProcessStartError("Failed to execute \"" + executable.toStdString() + "\": " + std::strerror(error), error);
}

// The folder a child starts in, opened before the start: inside posix_spawn a folder that cannot be entered
// fails just like a program that cannot be started, so here it is told apart and named. The child enters
// the folder opened, so a folder removed or replaced after the check is not taken for the program either.
class TWorkingFolder {
public:
    TWorkingFolder(const QString &folder, const QString &executable)
    {
        const QByteArray path = ProgramWordBytes(folder);
        fd_ = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Entering it needs search permission, which opening it by path does not.
        if (fd_ < 0 || ::faccessat(fd_, ".", X_OK, AT_EACCESS) != 0) {
            const int error = errno;
            Close();
            const std::u16string shown =
                FileNameAsShown({QStringView(folder).utf16(), static_cast<size_t>(folder.size())});
            throw EProcessStartError("Unable to enter folder \"" + Utf16ToUtf8(shown) + "\" to run \"" +
                                         executable.toStdString() + "\": " + std::strerror(error),
                                     error);
        }
    }
    ~TWorkingFolder() { Close(); }
    TWorkingFolder(const TWorkingFolder &) = delete;
    TWorkingFolder &operator=(const TWorkingFolder &) = delete;

    int Descriptor() const { return fd_; }

private:
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

} // namespace

TChildProcess::TChildProcess(const QString &executable, const QStringList &arguments, const QString &workingFolder,
                             TOutput output)
{
    std::vector<QByteArray> words;
    words.push_back(ProgramWordBytes(executable));
    for (const auto &argument : arguments)
        words.push_back(ProgramWordBytes(argument));
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Children left earlier may hold the very places under the process limit that this one needs.
    Reaper().CollectEnded();
    TSpawnSetup setup;
    // Before the pipe is made, which a folder that cannot be entered would leave open.
    std::optional<TWorkingFolder> folder;
    if (!workingFolder.isEmpty()) {
        folder.emplace(workingFolder, executable);
        posix_spawn_file_actions_addfchdir_np(&setup.actions, folder->Descriptor());
    }
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    if (output == TOutput::Piped) {
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            ThrowStartError(executable, errno);
        // Both streams on one pipe: warnings and errors arrive in the order they were written among the output.
        posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDERR_FILENO);
        posix_spawnattr_setpgroup(&setup.attributes, 0);
        setup.flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attributes, setup.flags);

    const int error = posix_spawnp(&pid_, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    if (error != 0) {
        if (pipeEnds[0] >= 0)
            close(pipeEnds[0]);
        ThrowStartError(executable, error);
    }
    outputPipe_ = pipeEnds[0];
    leadsGroup_ = output == TOutput::Piped;
    if (outputPipe_ >= 0)
        fcntl(outputPipe_, F_SETFL, fcntl(outputPipe_, F_GETFL) | O_NONBLOCK);
}

TChildProcess::~TChildProcess()
{
    if (outputPipe_ >= 0)
        close(outputPipe_);
    if (!ended_)
        Reaper().Adopt(pid_);
}

bool TChildProcess::Running()
{
    if (ended_)
        return false;
    pid_t result;
    int status = 0;
    rusage usage{};
    do
        result = wait4(pid_, &status, WNOHANG, &usage);
    while (result < 0 && errno == EINTR);
    ended_ = result != 0;
    if (result == pid_) {
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        const auto time = [](const timeval &t) {
            return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
        };
        endedProcessorTime_ = time(usage.ru_utime) + time(usage.ru_stime);
    }
    return !ended_;
}

size_t TChildProcess::ReadAvailable(char *buffer, size_t size)
{
    if (outputPipe_ < 0 || outputAtEnd_)
        return 0;
    ssize_t count;
    do
        count = read(outputPipe_, buffer, size);
    while (count < 0 && errno == EINTR);
    if (count > 0)
        return static_cast<size_t>(count);
    // End of file, or a failed read: both mean nothing more will come.
    outputAtEnd_ = count == 0 || errno != EAGAIN;
    return 0;
}

void TChildProcess::WaitForOutput(int milliseconds, int wakeDescriptor)
{
    // poll passes over a negative descriptor, so a pipe at its end leaves only the wake-up to wait for.
    const bool outputOpen = outputPipe_ >= 0 && !outputAtEnd_;
    pollfd watch[2] = {{outputOpen ? outputPipe_ : -1, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
    poll(watch, 2, milliseconds);
}

std::chrono::nanoseconds TChildProcess::ProcessorTime() const
{
    if (ended_)
        return endedProcessorTime_;
    // Not yet collected, so the number still names this child.
    clockid_t clock;
    timespec time{};
    if (clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return endedProcessorTime_;
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

void TChildProcess::End()
{
    if (ended_)
        return;
    // Not yet collected, so the number cannot belong to another process yet.
    kill(leadsGroup_ ? -pid_ : pid_, SIGTERM);
}
