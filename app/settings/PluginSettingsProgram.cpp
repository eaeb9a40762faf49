/*
 * Runs a plugin settings program as a child process and keeps a window disabled while it runs. A
 * timer polls the process instead of blocking, so the event loop keeps running.
 */
#include "PluginSettingsProgram.h"

#include "ChildProcess.h"
#include "UserPrompts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

// How often the running program is looked at.
constexpr int PollIntervalMs = 50;
// What a shell reports for a command it could not find.
constexpr int CommandNotFoundStatus = 127;

void ReportFailure(const QString &program, int code)
{
    Prompts().ShowMessage(
        QCoreApplication::translate("TAppFrm", "Failed to execute \"%1\", error code: %2").arg(program).arg(code));
}

} // namespace

void RunPluginSettingsProgram(QWidget *window, const QString &program, const QStringList &arguments)
{
    // Shared so that the timer's lambda keeps the process alive after this function returns.
    std::shared_ptr<TChildProcess> child;
    try {
        child = std::make_shared<TChildProcess>(program, arguments, QString(), TChildProcess::TOutput::Inherited);
    } catch (const EProcessStartError &error) {
        ReportFailure(program, error.ErrorCode());
        return;
    }
    window->setEnabled(false);
    auto *watch = new QTimer(window);
    watch->setInterval(PollIntervalMs);
    QObject::connect(watch, &QTimer::timeout, window, [watch, window, child, program] {
        if (child->Running())
            return;
        watch->stop();
        // deleteLater, because the timer is still inside its own timeout signal; parenting it to
        // the window also removes it with the window.
        watch->deleteLater();
        window->setEnabled(true);
        if (child->ExitStatus() == CommandNotFoundStatus)
            ReportFailure(program, CommandNotFoundStatus);
    });
    watch->start();
}
