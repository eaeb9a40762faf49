#include "GuardedApplication.h"

#include "UserPrompts.h"

#include <cstdio>
#include <exception>

namespace {

// While a failure is shown, its box runs events of its own; a failure among them must not open box after box.
bool showingFailure = false;

void Report(const QString &reason)
{
    const QString text =
        QCoreApplication::translate("TGuardedApplication", "An operation failed and was not completed:\n%1")
            .arg(reason);
    if (showingFailure) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    showingFailure = true;
    try {
        Prompts().ShowMessage(text);
    } catch (...) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    showingFailure = false;
}

} // namespace

bool DeliverReportingErrors(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &error) {
        Report(FailureText(error));
    } catch (...) {
        Report(QCoreApplication::translate("TGuardedApplication", "Unknown error"));
    }
    return false;
}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverReportingErrors([&] { return QApplication::notify(receiver, event); });
}
