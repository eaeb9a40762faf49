/*
 * Turns the drop-down entry into a run plan. An index outside either list gives Nothing; a useCmd
 * of 1 only shows the path.
 */
#include "CommandBarRun.h"

CommandBarRun PlanCommandBarRun(int index, const QString &argumentText, const QStringList &execPaths,
                                const QList<int32_t> &useCmd)
{
    if (index < 0 || index >= execPaths.size() || index >= useCmd.size())
        return {};
    if (useCmd[index] == 1)
        return {CommandBarRun::Kind::ShowProgramPath, execPaths[index], {}};
    return {CommandBarRun::Kind::Start, execPaths[index], {argumentText}};
}
