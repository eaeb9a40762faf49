// Drawings at the limit of threads and processes, where Qt's pool can start no thread: none waits for good.
#include "ProcessLimit.h"
#include "RasterPool.h"

#include "BGRABitmap.h"
#include "Canvas2D.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace {

bool OnPoolThread()
{
    return QThreadPool::globalInstance()->contains(QThread::currentThread());
}

void DrawCircle(int radius, const std::string &where)
{
    TBGRABitmap picture(2 * radius + 2, 2 * radius + 2);
    Canvas2D canvas(picture);
    canvas.fillStyle(TBGRAPixel{255, 0, 0, 255});
    canvas.beginPath();
    canvas.arc(radius + 1, radius + 1, radius);
    canvas.fill();
    if (picture.GetPixelAt(radius + 1, radius + 1).red != 255 || picture.GetPixelAt(0, 0).alpha != 0)
        testsupport::EndChildAsFailed(where + ": not drawn");
}

void EnterTheLimit()
{
    if (const std::string failure = testsupport::EnterProcessLimit(0); !failure.empty())
        testsupport::EndChildAsFailed("limit: " + failure);
}

// The pool's one thread is busy when the drawing comes, and no other can start: the drawing is drawn on
// its caller's thread, and a failure still reaches the caller. The circle is small: Qt shares a larger fill
// painted outside the pool out to the pool's threads, and at the limit its pool loses the pieces it cannot
// start a thread for, so Qt itself would wait. The alarm ends a wait for good.
[[noreturn]] void DrawWhileThePoolIsBusyAndExit()
{
    alarm(20);
    QSemaphore started;
    QSemaphore letGo;
    QThreadPool::globalInstance()->start([&] {
        started.release();
        letGo.acquire();
    });
    started.acquire();
    EnterTheLimit();
    QThread *drawingThread = nullptr;
    RunWithInlineFills([&] {
        drawingThread = QThread::currentThread();
        DrawCircle(3, "taken back");
    });
    if (drawingThread != QThread::currentThread())
        testsupport::EndChildAsFailed("drawn on another thread");
    try {
        RunWithInlineFills([] { throw std::runtime_error("drawing failed"); });
        testsupport::EndChildAsFailed("the failure was lost");
    } catch (const std::runtime_error &) {
    }
    letGo.release();
    _exit(0);
}

// The pool's threads would expire soon after the first drawing; at the limit later on, a large drawing
// finds the thread kept and is drawn there, where Qt shares out nothing.
[[noreturn]] void DrawAfterTheThreadsWouldHaveExpiredAndExit()
{
    alarm(20);
    QThreadPool::globalInstance()->setExpiryTimeout(50);
    RunWithInlineFills([] {});
    usleep(500000);
    EnterTheLimit();
    bool onPoolThread = false;
    RunWithInlineFills([&] {
        onPoolThread = OnPoolThread();
        DrawCircle(400, "in the pool");
    });
    if (!onPoolThread)
        testsupport::EndChildAsFailed("not drawn in the pool");
    _exit(0);
}

TEST(RasterPoolAtTheProcessLimit, ADrawingNoThreadTakesIsDrawnOnTheCallersThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DrawWhileThePoolIsBusyAndExit(), testing::ExitedWithCode(0), "");
}

TEST(RasterPoolAtTheProcessLimit, ThePoolKeepsItsThreads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DrawAfterTheThreadsWouldHaveExpiredAndExit(), testing::ExitedWithCode(0), "");
}

} // namespace
