#include "DesktopLauncher.h"

#include "ChildProcess.h"

bool StartDetachedProgram(const QString &program, const QStringList &arguments)
{
    try {
        // Left running when this object goes; its end is collected in the background.
        TChildProcess started(program, arguments, QString(), TChildProcess::TOutput::Inherited);
        return true;
    } catch (const EProcessStartError &) {
        return false;
    }
}

bool OpenURL(const QString &url, const ProgramStarter &start)
{
    return start("xdg-open", {url}) || start("kfmclient", {"exec", url}) || start("gnome-open", {url});
}
