// Drawings handed to a thread of Qt's global pool: the caller waits for the result, a drawing
// already on such a thread runs at once, and a failure reaches the caller.
#include "RasterPool.h"

#include "BGRABitmap.h"
#include "Canvas2D.h"

#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

bool OnPoolThread()
{
    return QThreadPool::globalInstance()->contains(QThread::currentThread());
}

TEST(RasterPool, DrawsOnAPoolThreadAndWaitsForIt)
{
    TBGRABitmap picture(40, 40);
    Canvas2D canvas(picture);
    QThread *drawingThread = nullptr;
    RunWithInlineFills([&] {
        drawingThread = QThread::currentThread();
        canvas.fillStyle(TBGRAPixel{255, 0, 0, 255});
        canvas.beginPath();
        canvas.arc(20, 20, 15);
        canvas.fill();
    });
    EXPECT_NE(drawingThread, QThread::currentThread());
    EXPECT_TRUE(QThreadPool::globalInstance()->contains(drawingThread));
    EXPECT_EQ(picture.GetPixelAt(20, 20).red, 255);
    EXPECT_EQ(picture.GetPixelAt(20, 20).alpha, 255);
    EXPECT_EQ(picture.GetPixelAt(1, 1).alpha, 0);
}

TEST(RasterPool, ADrawingOnAPoolThreadRunsAtOnce)
{
    QThread *outer = nullptr, *inner = nullptr;
    RunWithInlineFills([&] {
        outer = QThread::currentThread();
        RunWithInlineFills([&] { inner = QThread::currentThread(); });
        EXPECT_NE(inner, nullptr);
    });
    EXPECT_EQ(outer, inner);
    EXPECT_FALSE(OnPoolThread());
}

TEST(RasterPool, AFailureReachesTheCallerAndThePoolGoesOn)
{
    EXPECT_THROW(RunWithInlineFills([] { throw std::runtime_error("drawing failed"); }), std::runtime_error);
    bool ran = false;
    RunWithInlineFills([&] { ran = OnPoolThread(); });
    EXPECT_TRUE(ran);
}

} // namespace
