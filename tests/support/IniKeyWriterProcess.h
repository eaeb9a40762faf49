#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <sys/types.h>
#include <thread>

namespace testsupport {

// Another running copy of the program storing numbered keys in a settings file (the ini_key_writer
// program). It is started at once, a program of its own rather than a copy of the test process, whose
// threads may hold locks a copy would wait on forever; it begins its writes on Start, so that several
// copies begin together.
class IniKeyWriterProcess {
public:
    // Through one object read once, a new object per key, one write of all the keys, or that write stopped
    // (SIGSTOP) once its keys are set, the file not yet replaced.
    enum class Objects { One, OnePerKey, AllInOneWrite, AllInOneWriteStoppedInside };
    IniKeyWriterProcess(const QString &file, const QString &section, const QString &prefix, int count, Objects objects);
    ~IniKeyWriterProcess();
    IniKeyWriterProcess(const IniKeyWriterProcess &) = delete;
    IniKeyWriterProcess &operator=(const IniKeyWriterProcess &) = delete;

    void Start();
    // Waits for the copy to end: true when it stored every key.
    bool Succeeded();
    // True once the copy has ended; never waits.
    bool Ended();
    // Waits until the copy has stopped itself: false when it ended instead.
    bool WaitUntilStopped();
    // Lets a stopped copy go on.
    void Continue();

private:
    void TakeStatus(int status);

    pid_t pid_ = -1;
    int gate_ = -1;
    int exitStatus_ = -1;
};

// Lets a stopped copy go on once `after` has passed, or sooner when this goes out of scope: a test whose code
// waits for the copy by mistake then fails instead of waiting for ever.
class ContinueLater {
public:
    ContinueLater(IniKeyWriterProcess &copy, std::chrono::milliseconds after);
    ~ContinueLater();
    ContinueLater(const ContinueLater &) = delete;
    ContinueLater &operator=(const ContinueLater &) = delete;

private:
    std::atomic<bool> letGo_{false};
    std::thread thread_;
};

} // namespace testsupport
