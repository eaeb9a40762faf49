#pragma once

#include <QString>
#include <QStringList>

// The command lines the batch window hands to exiftool. Every piece is one argument: nothing here is ever
// read by a shell.

// The captions of the rename schemes, in list order; the index is the scheme number.
QStringList RenameSchemeCaptions();

// The exiftool arguments of a rename scheme, split at its blanks; empty for a number outside the list.
QStringList RenameSchemeArguments(int scheme);

// "-progress", the scheme's arguments, "-@" and the list file: exiftool reads the files to rename from the
// list file, one a line. Empty for a number outside the list.
QStringList RenameArguments(int scheme, const QString &listFilePath);

struct OrganizeRequest {
    QString outputDir;
    QString inputFolder;
    bool includeSubfolders = false;
    bool copyFiles = false;
};

// Sorts the input folder's pictures into outputDir + "%Y/%m/%d" by their dates, a "/" added after a folder
// that has none. An input folder that starts
// with "-" is passed as "./" + text, so that exiftool cannot read it as an option.
QStringList OrganizeArguments(const OrganizeRequest &request);

// The batch list as exiftool's argument file reads it: one path a line. exiftool takes every line as one
// argument and drops a trailing carriage return, so an entry holding a line feed or a carriage return would
// reach it as another file or an option; such entries go to `skipped` instead.
struct ListFileContent {
    QByteArray bytes;
    QStringList skipped;
};
ListFileContent BatchListFileContent(const QStringList &entries);

// Writes the list file, replacing an older one; raises EInOutError when it cannot be written.
void WriteBatchListFile(const QString &path, const QByteArray &bytes);
