#pragma once

#include <QString>

// The scratch folder under the configuration folder, where batch work keeps its lists.

// Creates CfgDir + "Temp" when the configuration folder already exists. Only that one level is made, so a
// first run (no configuration folder yet) creates nothing; failures are of no consequence and are ignored.
void CreateTempDirIfConfigExists();

// CfgDir + "Temp/", created with every missing folder above it, for callers about to write into it.
// Raises EInOutError when the folder cannot be made.
QString ForceTempDir();
