#include "AppConfig.h"

bool DebugMode = false;
QString CfgDir;
QString CFGFile;

QString IncludeTrailingSeparator(const QString &path)
{
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return path;
    return path + u'/';
}

QString GetHomeDir()
{
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QString() : IncludeTrailingSeparator(home);
}

QString GetXdgConfigHome()
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configHome.isEmpty())
        return IncludeTrailingSeparator(configHome);
    return GetHomeDir() + ".config/";
}

QString GetConfigDir()
{
    return IncludeTrailingSeparator(IncludeTrailingSeparator(IncludeTrailingSeparator(GetXdgConfigHome()) + "Qor") +
                                    "Ferolux2");
}

QString GetConfigFile()
{
    return GetConfigDir() + "Ferolux2.cfg";
}

void InitConfigPaths()
{
    CFGFile = GetConfigFile();
    CfgDir = GetConfigDir();
}
