#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs an action once the events already waiting have been handled, however often it was asked for
// meanwhile. A held arrow key changes a selection faster than a file loads; loading on every change would
// queue the presses and leave the window deaf long after the key is let go, while only the last
// selection is worth showing. The action reads the state it acts on when it runs.
class TCoalescedCall : public QObject {
    Q_OBJECT
public:
    TCoalescedCall(std::function<void()> action, QObject *parent);

    // Asks for the action; requests before it runs give one run.
    void Request();
    // True while a request waits for its run.
    bool Pending() const { return timer_.isActive(); }

private:
    std::function<void()> action_;
    QTimer timer_;
};
