#include "WorkerThreads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/eventfd.h>
#include <unistd.h>

struct TWorker {
    TWorker() = default;
    ~TWorker()
    {
        if (wakeDescriptor >= 0)
            close(wakeDescriptor);
    }
    TWorker(const TWorker &) = delete;
    TWorker &operator=(const TWorker &) = delete;

    // Called with `stopping` set: a wait for the program's output ends at once.
    void Wake() const
    {
        const uint64_t one = 1;
        if (wakeDescriptor >= 0 && write(wakeDescriptor, &one, sizeof one) < 0) {
            // Only a full counter refuses the write, and a full counter is readable already.
        }
    }

    // Written on the GUI thread only, so a GUI-side action can test it without a race.
    std::atomic<bool> stopping{false};
    const int wakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

namespace {

constexpr size_t WorkerStackSize = 4194304;
// Workers notice a stop at once while they wait for output; this only bounds a worker stuck elsewhere.
constexpr auto ShutdownPatience = std::chrono::seconds(3);

struct TGuiCall {
    bool finished = false;
    bool ran = false;
};

class TWorkerRegistry {
public:
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::shared_ptr<TWorker>> running;
};

TWorkerRegistry &Registry()
{
    // Never destroyed: a worker may still be returning while the process exits.
    static auto *registry = new TWorkerRegistry;
    return *registry;
}

thread_local std::shared_ptr<TWorker> CurrentWorker;

struct TThreadStart {
    std::shared_ptr<TWorker> worker;
    std::function<void()> body;
};

void *RunWorker(void *argument)
{
    std::unique_ptr<TThreadStart> start(static_cast<TThreadStart *>(argument));
    CurrentWorker = start->worker;
    try {
        start->body();
    } catch (...) {
        // A worker has nobody to report to; its run simply ends.
    }
    start->body = nullptr;
    CurrentWorker.reset();
    auto &registry = Registry();
    {
        std::lock_guard lock(registry.mutex);
        registry.running.erase(start->worker);
    }
    registry.changed.notify_all();
    return nullptr;
}

} // namespace

TWorkerHandle StartWorkerThread(std::function<void()> body)
{
    auto start = std::make_unique<TThreadStart>(TThreadStart{std::make_shared<TWorker>(), std::move(body)});
    auto &registry = Registry();
    {
        std::lock_guard lock(registry.mutex);
        registry.running.insert(start->worker);
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WorkerStackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    auto worker = start->worker;
    const int error = pthread_create(&thread, &attributes, RunWorker, start.get());
    pthread_attr_destroy(&attributes);
    if (error == 0) {
        start.release();
        return TWorkerHandle(worker);
    }
    std::lock_guard lock(registry.mutex);
    registry.running.erase(worker);
    return TWorkerHandle::NotStarted(error);
}

TWorkerHandle TWorkerHandle::NotStarted(int error)
{
    TWorkerHandle handle;
    handle.startError_ = error;
    return handle;
}

void TWorkerHandle::Stop()
{
    if (!worker_)
        return;
    auto &registry = Registry();
    {
        // Under the lock, so that a worker about to wait for the GUI thread sees the stop.
        std::lock_guard lock(registry.mutex);
        worker_->stopping = true;
    }
    registry.changed.notify_all();
    worker_->Wake();
}

bool Synchronize(const std::function<void()> &action)
{
    auto *application = QCoreApplication::instance();
    if (!application || application->thread() == QThread::currentThread()) {
        action();
        return true;
    }
    // Any other thread waits for the GUI thread; only a worker of ours can be stopped meanwhile.
    auto worker = CurrentWorker;
    const auto stopping = [worker] { return worker && worker->stopping; };
    if (stopping())
        return false;
    auto call = std::make_shared<TGuiCall>();
    // The action may refer to the caller's stack; it runs only while the caller still waits,
    // which holds as long as the caller has not been stopped.
    QMetaObject::invokeMethod(
        application,
        [stopping, call, action] {
            const bool run = !stopping();
            if (run)
                action();
            auto &registry = Registry();
            {
                std::lock_guard lock(registry.mutex);
                call->ran = run;
                call->finished = true;
            }
            registry.changed.notify_all();
        },
        Qt::QueuedConnection);
    auto &registry = Registry();
    std::unique_lock lock(registry.mutex);
    registry.changed.wait(lock, [&] { return call->finished || stopping(); });
    return call->ran;
}

bool WorkerStopping()
{
    return CurrentWorker && CurrentWorker->stopping;
}

int WorkerWakeDescriptor()
{
    return CurrentWorker ? CurrentWorker->wakeDescriptor : -1;
}

void ShutdownWorkerThreads()
{
    auto &registry = Registry();
    std::unique_lock lock(registry.mutex);
    for (const auto &worker : registry.running) {
        worker->stopping = true;
        worker->Wake();
    }
    registry.changed.notify_all();
    registry.changed.wait_for(lock, ShutdownPatience, [&] { return registry.running.empty(); });
}

int RunningWorkerCount()
{
    auto &registry = Registry();
    std::lock_guard lock(registry.mutex);
    return static_cast<int>(registry.running.size());
}
