#pragma once

#include <functional>
#include <memory>

// Worker threads that run outside programs. They are never waited for while the program
// runs, but every one is registered until its body returns, so that the close path can
// stop them before the windows go away.

struct TWorker;

// A worker started by StartWorkerThread, for its starter to stop it early; an empty handle stops nothing.
class TWorkerHandle {
public:
    TWorkerHandle() = default;
    explicit TWorkerHandle(std::shared_ptr<TWorker> worker) : worker_(std::move(worker)) {}
    // The handle of a worker whose thread could not be started, for the system's error number.
    static TWorkerHandle NotStarted(int error);
    // On the GUI thread: the worker is stopped as the close path stops it (it touches no widget
    // from now on and ends the program it runs), without waiting for it.
    void Stop();
    // The system's error number when the thread could not be started (at the limit of threads and
    // processes), else 0.
    int StartError() const { return startError_; }

private:
    std::shared_ptr<TWorker> worker_;
    int startError_ = 0;
};

// Runs `body` on a new thread with a 4 MiB stack and returns at once. An exception that
// escapes `body` ends the thread quietly. When no thread can be started `body` never runs, and
// the handle says why.
TWorkerHandle StartWorkerThread(std::function<void()> body);

// Runs `action` on the GUI thread and waits until it has run; on the GUI thread itself it
// runs at once. For a worker whose run is being stopped the action is skipped and the call
// returns false without waiting any longer.
bool Synchronize(const std::function<void()> &action);

// True on a worker thread that has been asked to stop.
bool WorkerStopping();
// On a worker thread: a descriptor that becomes readable when the worker is asked to stop, for
// waits to include; -1 elsewhere.
int WorkerWakeDescriptor();

// The close path of the main window calls this on the GUI thread before any window goes
// away: every running worker is asked to stop, stops touching widgets at once and ends the
// program it runs; the call returns once the workers have ended (they do within a few
// hundred milliseconds, the programs they ended are not waited for).
void ShutdownWorkerThreads();

// Number of workers whose body has not yet returned.
int RunningWorkerCount();
