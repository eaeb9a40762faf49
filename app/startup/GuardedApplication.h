#pragma once

#include <QApplication>

#include <functional>

// The program's application object. Every handler reports its own failures; should an exception still
// reach the event loop, it is shown to the user here and the program goes on instead of ending.
class TGuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs `deliver` (one event's delivery); an exception it raises is shown to the user, or written to the
// standard error while an earlier one is still shown, and the event counts as not handled.
bool DeliverReportingErrors(const std::function<bool()> &deliver);
