#include "TempDir.h"

#include "AppConfig.h"
#include "FileHelpers.h"

#include <sys/stat.h>

void CreateTempDirIfConfigExists()
{
    // One level only, by the name's own bytes; a failure is of no consequence.
    ::mkdir(FileNameBytes(CfgDir + "Temp").constData(), 0777);
}

QString ForceTempDir()
{
    const QString folder = CfgDir + "Temp/";
    ForceDirectories(folder);
    return folder;
}
