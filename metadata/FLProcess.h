#pragma once

#include "ExifTargets.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Running outside programs and bringing their output (standard output and standard error, in
// the order written) into a memo. Arguments are always handed to the program one by one, never
// through a shell. Memos are only touched on the GUI thread; output is read in blocks of at most
// 2048 bytes and appended as UTF-8 text, a character split between two blocks arriving whole. A
// memo lays out its last line again with every block, so a line reaches a memo cut at
// MemoLineLimit characters, followed by MemoLineCutMark; the runs' own results keep whole lines.
constexpr qsizetype MemoLineLimit = 10000;
constexpr const char *MemoLineCutMark = " [line cut]";

// The runs that hand their output back for parsing (the synchronous ones below) keep at most
// RunOutputLineLimit lines and RunOutputCharacterLimit characters of it; the lines themselves stay whole
// there. exiftool's fullest listing of a large RAW file runs to a few thousand lines of well under a hundred
// characters, so these leave room for any real listing, while a file made to list without end (a PNG of a
// million text chunks) cannot take the memory or hold the window for as long as its tool prints. A program
// that prints past either is ended, and the memo and the run's text end with the line RunOutputCutLine.
constexpr qsizetype RunOutputLineLimit = 50000;
constexpr qsizetype RunOutputCharacterLimit = 8000000;
constexpr const char *RunOutputCutLine = "[The rest of the output was left out]";

// What to append to a memo whose last line is `lastLineLength` characters long so that it shows
// `text` with every line cut as said above (a line cut already takes nothing more).
QString MemoTextToAppend(qsizetype lastLineLength, QStringView text);

// A text as a list, a tree or a label shows it, by the memos' rule: cut at MemoLineLimit characters, followed
// by MemoLineCutMark. Such a control lays its whole text out again at every paint, so a value of a million
// characters from a file would hold the window for seconds.
QString ShownFieldText(QStringView text);

// Starts the program on a worker thread and returns at once. With a memo, the memo is
// cleared and receives the output while the program runs; a program that cannot be started
// leaves it cleared and is not reported. Without a memo the program is only started: it
// writes to this program's own output, nothing is echoed, and nobody waits for it. An empty
// working folder keeps this program's current folder. Debug echo as the targets say. When no thread
// can be started for the run, a memo is cleared and holds the line that says why.
void StartProcessThread(const QString &executable, const QString &workingFolder, const QStringList &arguments,
                        QPlainTextEdit *outputMemo);

// One program of a sequence. An empty working folder keeps this program's current folder.
struct TProgramRun {
    QString executable;
    QStringList arguments;
    QString workingFolder;
};

// Runs the programs one after the other on a worker thread and returns at once. Their output is appended
// to the memo as it comes; the memo is not cleared, so it keeps every program's output. A program that
// cannot be started leaves the runner's message as a line of the memo, one that ends with a status other
// than 0 the line "Error: NAME ended with exit status N" (NAME without its folder), and the next one
// runs. `finished`
// runs on the GUI thread after the last one, unless the workers are being shut down. Debug echo as the
// targets say, per program. When no thread can be started for the sequence, none of the programs runs:
// the memo gets the line that says why and `finished` runs before the call returns.
void StartProgramSequence(std::vector<TProgramRun> runs, QPlainTextEdit *memo, std::function<void()> finished);

// Run the program to its end on the calling thread (a worker's memo changes go through the
// GUI thread) and throw EProcessStartError when it cannot be started. The memo is cleared
// first and holds the output afterwards, up to the limits above; the exit status is not looked at.
// The argument string is one single argument, and the program starts in the folder shown
// by the explorer's folder tree.
void RunExifToolToMemo(const QString &executable, const QString &argumentString, QPlainTextEdit *memo);
void RunExifToolToMemo(const QString &executable, const QString &argumentString);
// One argument per entry; the program starts in this program's current folder.
void RunExifToolListToMemo(const QString &executable, const QStringList &arguments, QPlainTextEdit *memo);
void RunExifToolListToMemo(const QString &executable, const QStringList &arguments);

// The same two runs with the targets given (workers pass the copy they started with, and
// the memo as a guarded pointer taken on the GUI thread); the result is this run's own
// output as far as it was kept, which the memo may have received interleaved with the output of other runs.
QString RunArgumentStringToMemo(const TExifTargets &targets, const QString &executable, const QString &argumentString,
                                const QPointer<QPlainTextEdit> &memo);
QString RunArgumentListToMemo(const TExifTargets &targets, const QString &executable, const QStringList &arguments,
                              const QPointer<QPlainTextEdit> &memo);
