/*
 * Defines the command bar's two parallel lists, empty until filled.
 */
#include "CommandBarEntries.h"

QStringList CommandExecPaths;
QList<int32_t> CommandUseCmd;
