#include "RasterPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <exception>

void RunWithInlineFills(const std::function<void()> &drawing)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        drawing();
        return;
    }
    std::exception_ptr failure;
    QSemaphore finished;
    // A reserved thread starts at once, even when the pool is busy, so the caller never waits behind
    // other work.
    pool->reserveThread();
    pool->startOnReservedThread([&] {
        try {
            drawing();
        } catch (...) {
            failure = std::current_exception();
        }
        finished.release();
    });
    finished.acquire();
    if (failure)
        std::rethrow_exception(failure);
}
