#include "TempDir.h"

#include "AppConfig.h"
#include "FileHelpers.h"

#include <QDir>

void CreateTempDirIfConfigExists()
{
    const QString folder = CfgDir + "Temp";
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
}

QString ForceTempDir()
{
    const QString folder = CfgDir + "Temp/";
    ForceDirectories(folder);
    return folder;
}
