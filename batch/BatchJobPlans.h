#pragma once

#include <QString>
#include <QStringList>

// The command lines the batch window hands to exiftool. Every piece is one argument: nothing here is ever
// read by a shell.

// The captions of the rename schemes, in list order; the index is the scheme number.
QStringList RenameSchemeCaptions();

// The exiftool arguments of a rename scheme, split at its blanks; empty for a number outside the list.
QStringList RenameSchemeArguments(int scheme);

// The part of a photo's own name that its new name carries: renaming by date alone keeps only the extension,
// the other schemes and sorting into date folders keep the whole name.
enum class CarriedName { WholeName, Extension };
CarriedName RenameSchemeCarries(int scheme);

// exiftool reads "%c" and its variants ("%-c", "%3c", "%.2nC", ...) in a new file name as the place of a
// copy number once the photo's own name has been put in, and no escape keeps them there: a photo whose
// name holds one would lose it. True when the carried part of the file name holds one.
bool CarriesCopyNumberCode(const QString &fileName, CarriedName part);

// "-if" and the condition under which exiftool leaves such a photo as it is: the guard for the photos that
// it finds in folders itself.
QStringList CopyNumberCodeGuard(CarriedName part);

// The files in `folder` (and its subfolders when asked) whose carried name holds a copy-number code, for
// the log: the guard leaves them where they are.
QStringList FilesCarryingCopyNumberCode(const QString &folder, bool includeSubfolders, CarriedName part);

// "-progress", the scheme's arguments, the guard, "-@" and the list file: exiftool reads the files to rename
// from the list file, one a line. Empty for a number outside the list.
QStringList RenameArguments(int scheme, const QString &listFilePath);

struct OrganizeRequest {
    QString outputDir;
    QString inputFolder;
    bool includeSubfolders = false;
    bool copyFiles = false;
};

// Sorts the input folder's pictures into outputDir + "%Y/%m/%d" by their dates, a "/" added after a folder
// that has none, keeping their names: photos whose names hold a copy-number code stay where they are. An
// input folder that starts with "-" is passed as "./" + text, so that exiftool cannot read it as an option.
QStringList OrganizeArguments(const OrganizeRequest &request);

// The batch list as exiftool's argument file reads it: one path a line. exiftool takes every line as one
// argument and drops a trailing carriage return, so an entry holding a line feed or a carriage return would
// reach it as another file or an option; such entries go to `lineBreaks` instead. A file whose carried name
// holds a copy-number code goes to `copyNumberCodes`, and so do the files of that kind in a folder entry,
// which the folder's guard leaves alone.
struct ListFileContent {
    QByteArray bytes;
    QStringList lineBreaks;
    QStringList copyNumberCodes;
};
ListFileContent BatchListFileContent(const QStringList &entries, CarriedName carried);

// The list file of one run, under a name of its own in `folder` ("TempFileList-" six random characters
// ".txt"), created only where no file has that name: two runs at once, in one copy of the program or in
// two, never write or read each other's list. The file goes when Remove is called or the object goes,
// whichever comes first.
class TBatchListFile {
public:
    // Raises EInOutError naming the file and the reason when it cannot be made or written whole.
    TBatchListFile(const QString &folder, const QByteArray &bytes);
    ~TBatchListFile();
    TBatchListFile(const TBatchListFile &) = delete;
    TBatchListFile &operator=(const TBatchListFile &) = delete;

    // From the root even for a relative folder, so that a program started elsewhere finds the list.
    const QString &Path() const { return path_; }
    void Remove();

private:
    QString path_;
    bool removed_ = false;
};
