/*
 * Starts programs without waiting and opens links: a failed start comes back as the system's error
 * number rather than as an exception.
 */
#include "DesktopLauncher.h"

#include "ChildProcess.h"

#include <cstring>

QString ProgramStart::Cause() const
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ProgramStart StartDetachedProgram(const QString &program, const QStringList &arguments)
{
    try {
        // Left running when this object goes; its end is collected in the background.
        TChildProcess started(program, arguments, QString(), TChildProcess::TOutput::Inherited);
        return {};
    } catch (const EProcessStartError &error) {
        return {error.ErrorCode()};
    }
}

ProgramStart OpenURL(const QString &url, const ProgramStarter &start)
{
    const ProgramStart desktopOpener = start("xdg-open", {url});
    // Each opener is tried only when every one before it failed to start.
    if (desktopOpener || start("kfmclient", {"exec", url}) || start("gnome-open", {url}))
        return {};
    return desktopOpener;
}
