#include "RasterPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// A pool thread takes its drawing within microseconds once it runs; at the limit of threads and processes
// the pool cannot start one, drops the drawing without a word and would leave its caller waiting for good.
constexpr int PoolThreadPatienceMs = 500;

// A drawing offered to the pool and taken once, by the pool's thread or, when none takes it in time, by its
// caller. Shared with the pool, so that a pool thread coming after the caller took it back finds it taken
// instead of a caller that is gone.
struct TOfferedDrawing {
    bool Take() { return !taken.exchange(true); }

    std::atomic<bool> taken{false};
    QSemaphore finished;
    std::exception_ptr failure;
};

// Threads the pool starts from now on stay in it for the program's life. Qt's raster engine hands the pieces
// of a large fill painted on any other thread (the GUI thread's own painting among them) to the pool and
// waits for them: at the limit of threads and processes, with every thread of the pool expired and none able
// to start, it would wait for good, and so would a drawing taken back by its caller.
void KeepPoolThreads(QThreadPool &pool)
{
    static std::once_flag kept;
    std::call_once(kept, [&pool] { pool.setExpiryTimeout(-1); });
}

} // namespace

void RunWithInlineFills(const std::function<void()> &drawing)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        drawing();
        return;
    }
    KeepPoolThreads(*pool);
    auto offer = std::make_shared<TOfferedDrawing>();
    // A reserved thread starts at once, even when the pool is busy, so the caller never waits behind
    // other work.
    pool->reserveThread();
    pool->startOnReservedThread([offer, &drawing] {
        if (!offer->Take())
            return;
        try {
            drawing();
        } catch (...) {
            offer->failure = std::current_exception();
        }
        offer->finished.release();
    });
    if (!offer->finished.tryAcquire(1, PoolThreadPatienceMs)) {
        if (offer->Take()) {
            drawing();
            return;
        }
        offer->finished.acquire();
    }
    if (offer->failure)
        std::rethrow_exception(offer->failure);
}
