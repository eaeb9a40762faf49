#include "CoalescedCall.h"

TCoalescedCall::TCoalescedCall(std::function<void()> action, QObject *parent)
    : QObject(parent), action_(std::move(action))
{
    // The action waits for the event loop, which hands over the presses already queued together; each
    // of them asks again and puts the run after itself.
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { action_(); });
}

void TCoalescedCall::Request()
{
    timer_.start();
}
