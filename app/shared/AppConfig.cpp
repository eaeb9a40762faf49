#include "AppConfig.h"

#include "FileHelpers.h"

bool DebugMode = false;
QString CfgDir;
QString CFGFile;

QString IncludeTrailingSeparator(const QString &path)
{
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return path;
    return path + u'/';
}

namespace {

// The variable's bytes, kept where they are no UTF-8 as file names keep theirs, so that the settings are
// read from and written to the folder the variable names.
QString PathFromEnvironment(const char *name)
{
    return FileNameFromBytes(qgetenv(name));
}

} // namespace

QString GetHomeDir()
{
    const QString home = PathFromEnvironment("HOME");
    return home.isEmpty() ? QString() : IncludeTrailingSeparator(home);
}

QString GetXdgConfigHome()
{
    const QString configHome = PathFromEnvironment("XDG_CONFIG_HOME");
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
