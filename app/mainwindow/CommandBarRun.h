#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// What the command bar's run button does for the chosen entry.
struct CommandBarRun {
    enum class Kind {
        // No entry chosen, or one the plugin loader gave no program.
        Nothing,
        // The entry asks for a command window, which this program does not open: its program is only shown.
        ShowProgramPath,
        Start,
    };
    Kind kind = Kind::Nothing;
    QString program;
    QStringList arguments;
};

// The run for entry `index` of the drop-down list (-1: none chosen) with the argument field's text, which
// is handed over whole as the one argument, empty or not.
CommandBarRun PlanCommandBarRun(int index, const QString &argumentText, const QStringList &execPaths,
                                const QList<int32_t> &useCmd);
