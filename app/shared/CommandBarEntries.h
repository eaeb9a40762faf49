#pragma once

#include <QList>
#include <QStringList>
#include <cstdint>

// The plugin commands of the explorer's command bar, indexed like the items of its drop-down list: the
// program each entry runs, and 1 where the entry asks for a command window of its own (else 0). The plugin
// loader fills both once at start-up; until it does they stay empty.
extern QStringList CommandExecPaths;
extern QList<int32_t> CommandUseCmd;
