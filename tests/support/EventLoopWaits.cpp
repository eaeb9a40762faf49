/*
 * Waits by polling. ProcessEventsUntil runs the event loop in short slices until a condition holds
 * or the time runs out, and ProcessEventsFor waits out the full time.
 */
#include "EventLoopWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <unistd.h>

bool ProcessEventsUntil(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        usleep(2000);
    }
    return true;
}

void ProcessEventsFor(int milliseconds)
{
    ProcessEventsUntil([] { return false; }, milliseconds);
}
