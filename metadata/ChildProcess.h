#pragma once

#include "Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <sys/types.h>

// A program that could not be started: not found or not executable ("Failed to execute ..."), or the
// folder it was to start in cannot be entered ("Unable to enter folder ...", naming the folder).
class EProcessStartError : public Exception {
public:
    EProcessStartError(const std::string &message, int errorCode) : Exception(message), errorCode_(errorCode) {}
    // The system's error number.
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// One outside program started with an argument list (never through a shell); the program, its
// arguments and its working folder reach it as their own bytes, names that are no UTF-8 included
// (see FileNameUtf16ToBytes). Standard input reads from /dev/null. With piped output its standard
// output and standard error are read here together, in the order it wrote them, and it leads a
// process group of its own so that End reaches whatever it started; otherwise it writes to this
// program's own output streams.
class TChildProcess {
public:
    enum class TOutput { Inherited, Piped };

    // Throws EProcessStartError. An empty working folder keeps this program's current folder;
    // an executable without a slash is looked up on the search path.
    TChildProcess(const QString &executable, const QStringList &arguments, const QString &workingFolder,
                  TOutput output);
    // Never waits and never throws: a child still running is collected once it ends, by the one reaper that
    // watches every child left so.
    ~TChildProcess();
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    // False once the child has ended.
    bool Running();
    // Once Running has answered false: the child's exit status, or 128 + the signal that ended it
    // (as a shell reports it); -1 before, or when the status could not be collected.
    int ExitStatus() const { return exitStatus_; }
    // Reads what the pipe holds now, at most `size` bytes: the count read, or 0 when nothing is
    // waiting or the pipe is at its end.
    size_t ReadAvailable(char *buffer, size_t size);
    // Waits at most `milliseconds` for output to arrive, or for `wakeDescriptor` (when not -1)
    // to become readable.
    void WaitForOutput(int milliseconds, int wakeDescriptor = -1);
    // Asks the child and everything it started to end; does not wait.
    void End();
    // The processor time the child has used so far, or in all once Running has answered false: unlike the
    // time on the clock it stands still while the child waits or is stopped.
    std::chrono::nanoseconds ProcessorTime() const;
    // The pipe's end this program reads, for waiting on it elsewhere; -1 once it has reached its end or
    // when the output is not piped.
    int OutputDescriptor() const { return outputAtEnd_ ? -1 : outputPipe_; }

private:
    pid_t pid_ = -1;
    int outputPipe_ = -1;
    bool outputAtEnd_ = false;
    bool leadsGroup_ = false;
    bool ended_ = false;
    int exitStatus_ = -1;
    std::chrono::nanoseconds endedProcessorTime_{0};
};
