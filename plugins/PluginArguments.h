#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// How the argument templates of plugin entries become argument lists. Every piece of a template is one
// argument; nothing is quoted and no shell ever reads them.

// An Open-with template: cut at every "|", empty pieces dropped, then the first "{FileName}" (in any case,
// across the pieces in order) becomes `fileName`. A piece the replacement leaves empty is dropped too.
// Cutting first keeps a file name that holds "|" in one argument.
QStringList OpenWithArguments(const QString &paramTemplate, const QString &fileName);

// The entry number an Open-with button stands for: the text after the last "_" of its name, so an
// internal name holding "_" still finds its own entry; empty when the name has no "_".
QString EntryNumberOfButton(const QString &buttonName);

// True when character `position` (counted from 1) of a plugin's engine type is "1".
bool EngineTypeHas(const QString &engineType, int position);

// What a batch tool's run plan needs besides its template and mode.
struct BatchToolInput {
    QStringList entries;
    QString outputDir;
    // The running program's full path, for "{Ferolux}".
    QString programPath;
};

struct BatchToolPlan {
    // The argument lists, one per run.
    std::vector<QStringList> runs;
    // Entries left out of mode 1's list: a double quote in a name would close its quotes early, and a tool
    // splitting the list would read the rest as other files.
    QStringList quoteHolders;
};

// The runs of a batch tool. The template is cut at every "/" and "#", empty pieces dropped; then the tokens
// are replaced in one pass over each piece, without regard to case, so a substituted path is never scanned
// again. Mode 0 gives one run per entry ("{OutputDir}", "{FILES}" = the entry); mode 1 one run
// ("{OutputDir}", "{FILES}" = every entry without a double quote, in double quotes, joined by single blanks,
// "{Ferolux}"); any other mode none.
BatchToolPlan PlanBatchToolRuns(const QString &paramTemplate, int executeMode, const BatchToolInput &input);
