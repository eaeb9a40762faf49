#pragma once

#include "CoalescedCall.h"
#include "EventLoopWaits.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

// The pages act on a selection once the events already queued are handled. Handles those events, then
// waits until no selection under `root` is left to act on; false if one still waits after a while.
inline bool SelectionsHandled(const QObject &root)
{
    QCoreApplication::processEvents();
    return ProcessEventsUntil([&root] {
        const QList<TCoalescedCall *> calls = root.findChildren<TCoalescedCall *>();
        return std::none_of(calls.begin(), calls.end(), [](const TCoalescedCall *call) { return call->Pending(); });
    });
}

// Queues `count` presses of `key` for `widget` without handling them, as a held key's repeats wait while
// the window is busy loading a file.
inline void QueueKeyPresses(QWidget *widget, Qt::Key key, int count)
{
    for (int press = 0; press < count; ++press)
        QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), press > 0));
}
