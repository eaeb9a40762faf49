/*
 * Runs ini_key_writer as a separate process with posix_spawn, its standard input the read end of a
 * pipe whose write end is kept as the gate. Start writes the one byte that releases it. Succeeded,
 * Ended and WaitUntilStopped observe the child with waitpid, and TakeStatus records an exit and
 * clears pid_, so no later call waits on a reaped child. The destructor starts, continues and
 * reaps in that order, so neither an unstarted copy nor a stopped one is waited on forever.
 * ContinueLater sends the continue from a thread after a delay or at scope end.
 */
#include "IniKeyWriterProcess.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testsupport {

namespace {

const char *ObjectsArgument(IniKeyWriterProcess::Objects objects)
{
    switch (objects) {
    case IniKeyWriterProcess::Objects::One:
        return "one";
    case IniKeyWriterProcess::Objects::OnePerKey:
        return "each";
    case IniKeyWriterProcess::Objects::AllInOneWrite:
        return "together";
    case IniKeyWriterProcess::Objects::AllInOneWriteStoppedInside:
        return "stopped";
    }
    return "";
}

} // namespace

IniKeyWriterProcess::IniKeyWriterProcess(const QString &file, const QString &section, const QString &prefix, int count,
                                         Objects objects)
{
    int gate[2];
    // Both ends close on exec. The dup2 below gives the child its read end on standard input
    // without that flag, and the write end never reaches the child.
    if (::pipe2(gate, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    const QByteArray program = FEROLUX_BINARY_DIR "/tests/ini_key_writer";
    const QByteArray arguments[] = {program,         QFile::encodeName(file),   section.toUtf8(),
                                    prefix.toUtf8(), QByteArray::number(count), ObjectsArgument(objects)};
    // The extra slot stays null and ends the argument list.
    char *argv[std::size(arguments) + 1] = {};
    for (size_t i = 0; i < std::size(arguments); ++i)
        argv[i] = const_cast<char *>(arguments[i].constData());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, gate[0], STDIN_FILENO);
    const int error = ::posix_spawn(&pid_, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(gate[0]);
    gate_ = gate[1];
    if (error != 0) {
        pid_ = -1;
        ADD_FAILURE() << "ini_key_writer could not be started: " << std::strerror(error);
    }
}

IniKeyWriterProcess::~IniKeyWriterProcess()
{
    Start();
    Continue();
    Succeeded();
}

void IniKeyWriterProcess::Start()
{
    if (gate_ < 0)
        return;
    if (::write(gate_, "g", 1) != 1)
        ADD_FAILURE() << "the copy was not started";
    ::close(gate_);
    gate_ = -1;
}

bool IniKeyWriterProcess::Succeeded()
{
    if (pid_ > 0) {
        int status = 0;
        // A wait cut short by a signal is retried.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        TakeStatus(status);
    }
    return exitStatus_ == 0;
}

bool IniKeyWriterProcess::Ended()
{
    if (pid_ <= 0)
        return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_)
        return false;
    TakeStatus(status);
    return true;
}

bool IniKeyWriterProcess::WaitUntilStopped()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    while (::waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    // A stop leaves pid_ set, so the copy can still be continued and reaped; an exit is recorded
    // instead.
    if (WIFSTOPPED(status))
        return true;
    TakeStatus(status);
    return false;
}

void IniKeyWriterProcess::Continue()
{
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
}

void IniKeyWriterProcess::TakeStatus(int status)
{
    pid_ = -1;
    // A copy ended by a signal counts as 128, never 0, so Succeeded reports false.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

ContinueLater::ContinueLater(IniKeyWriterProcess &copy, std::chrono::milliseconds after)
    : thread_([this, &copy, after] {
          const auto until = std::chrono::steady_clock::now() + after;
          // Polls every 5 ms, so the destructor's letGo_ is seen within one pause.
          while (!letGo_ && std::chrono::steady_clock::now() < until)
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
          copy.Continue();
      })
{
}

ContinueLater::~ContinueLater()
{
    // Setting letGo_ before the join ends the wait early, so leaving the scope always lets the
    // copy go on.
    letGo_ = true;
    thread_.join();
}

} // namespace testsupport
