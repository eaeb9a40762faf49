#pragma once

#include <QString>

// Process-wide state decided once at start-up and read everywhere afterwards.

// True when the program was started with -d or --debug; diagnostic lines then go to standard output.
extern bool DebugMode;
// The configuration folder, always ending with a separator.
extern QString CfgDir;
// The configuration file inside CfgDir.
extern QString CFGFile;

// The path routines only compute text; none of them touches the file system.
QString GetHomeDir();
QString GetXdgConfigHome();
QString GetConfigDir();
QString GetConfigFile();
void InitConfigPaths();

// Appends "/" unless the text already ends with "/" or "\".
QString IncludeTrailingSeparator(const QString &path);
