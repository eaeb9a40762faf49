#include "DesktopLauncher.h"

#include <QProcess>

bool StartDetachedProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool OpenURL(const QString &url, const ProgramStarter &start)
{
    return start("xdg-open", {url}) || start("kfmclient", {"exec", url}) || start("gnome-open", {url});
}
