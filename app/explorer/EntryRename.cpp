#include "EntryRename.h"

#include "FileHelpers.h"
#include "FormText.h"
#include "SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

bool EntryExists(const QString &path)
{
    struct stat info {};
    return ::lstat(FileNameBytes(path).constData(), &info) == 0;
}

QString InvalidNameRefusal(const QString &newName)
{
    if (newName.isEmpty() || newName == "." || newName == ".." || newName.contains(u'/') || newName.contains(QChar()))
        return FormText("\"%1\" is not a valid file name.").arg(DisplayedFileNameInText(newName));
    return {};
}

// Where the folder folds case, a new name that differs from the entry's own only in case reaches the entry
// itself; renaming it is what the user asked, as `mv` does.
bool ChangesOnlyTheCase(const QString &path, const QString &newName)
{
    const QFileInfo entry(path);
    const QByteArray name = FileNameBytes(entry.fileName());
    const QByteArray wanted = FileNameBytes(newName);
    return wanted != name && TListedSpellings().NameAsListed(FileNameBytes(entry.path()), wanted) == name;
}

} // namespace

QString RenameRefusal(const QString &folder, const QString &newName)
{
    if (QString invalid = InvalidNameRefusal(newName); !invalid.isEmpty())
        return invalid;
    if (EntryExists(QDir(folder).filePath(newName)))
        return FormText("\"%1\" already exists.").arg(DisplayedFileNameInText(newName));
    return {};
}

QString RenameEntry(const QString &path, const QString &newName)
{
    if (QString invalid = InvalidNameRefusal(newName); !invalid.isEmpty())
        return invalid;
    const QString folder = QFileInfo(path).path();
    const std::string from = FileNameOnDisk(path);
    const std::string to = FileNameOnDisk(QDir(folder).filePath(newName));
    bool renamed = false;
    if (ChangesOnlyTheCase(path, newName))
        renamed = ::rename(from.c_str(), to.c_str()) == 0;
    else if (QString refusal = RenameRefusal(folder, newName); !refusal.isEmpty())
        return refusal;
    else
        // Fails with EEXIST rather than replace an entry that appeared since the check.
        renamed = RenameWithoutReplacing(from, to);
    if (renamed)
        return {};
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return FormText("\"%1\" could not be renamed: %2").arg(DisplayedFileNameInText(QFileInfo(path).fileName()), reason);
}
