#pragma once

#include "ExifTargets.h"

#include <QString>
#include <QStringList>

// Metadata listings made by the outside tool exiftool. The tool prints one tag per line: the
// tag's description padded with blanks to 32 characters, ": ", then the value. A listing runs
// the tool on a worker thread into Memo1 (as much of its output as RunOutputLineLimit keeps), then fills
// LV_ExifInfo from this run's own output, a piece of rows per turn of the window's event loop, brings the
// metadata page to front when asked, and fills the quick panel.
// Each run works with the targets and arguments it was started with. A listing empties the quick
// panel when it starts; when the tool cannot be started, the runner's message goes to Memo1, to
// LV_ExifInfo as its only row and to the panel's camera field. A listing ends the one still under
// way, so that only the file asked for last is shown and one tool at a time runs for the window.

void StartExifThread(const QString &executable, const QString &argumentString, bool switchPage);
void StartExifListThread(const QString &executable, const QStringList &arguments, bool switchPage);
// Ends the listing under way, if any: its tool is ended and it changes nothing more. Whatever else
// fills LV_ExifInfo or the quick panel calls this first.
void EndRunningListing();
// Only run the tool into the given memo.
void StartExifCmdThread(const QString &executable, const QString &argumentString, QPlainTextEdit *memo);
void StartExifCmdListThread(const QString &executable, const QStringList &arguments, QPlainTextEdit *memo);

struct TToolOutputRow {
    QString Name;
    QString Value;
};

// Name: the text before the first ": ", padding kept; value: the text after it up to the
// second ": " or the line's end. A line without ": " is all name.
TToolOutputRow SplitToolOutputLine(const QString &line);
// Lines at CR, LF or CR LF; a line break at the very end starts no further line.
QStringList SplitToolOutputLines(const QString &text);
// One row per line of `text`, appended to the list; each name and value as ShownValueText shows it.
void AddToolOutputRows(QTreeWidget *list, const QString &text);

// Sets the quick-panel fields from the rows of LV_ExifInfo whose names are the wanted tag
// descriptions padded to exactly 32 characters; fields without a row are left empty.
void FillExifLabels(const TExifTargets &targets = ExifTargets());
