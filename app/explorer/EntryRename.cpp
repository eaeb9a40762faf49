#include "EntryRename.h"

#include "FileHelpers.h"
#include "FormText.h"
#include "SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

bool EntryExists(const QString &path)
{
    struct stat info {};
    return ::lstat(FileNameBytes(path).constData(), &info) == 0;
}

} // namespace

QString RenameRefusal(const QString &folder, const QString &newName)
{
    if (newName.isEmpty() || newName == "." || newName == ".." || newName.contains(u'/') || newName.contains(QChar()))
        return FormText("\"%1\" is not a valid file name.").arg(DisplayedFileNameInText(newName));
    if (EntryExists(QDir(folder).filePath(newName)))
        return FormText("\"%1\" already exists.").arg(DisplayedFileNameInText(newName));
    return {};
}

QString RenameEntry(const QString &path, const QString &newName)
{
    const QString folder = QFileInfo(path).path();
    if (QString refusal = RenameRefusal(folder, newName); !refusal.isEmpty())
        return refusal;
    // Fails with EEXIST rather than replace an entry that appeared since the check.
    if (RenameWithoutReplacing(FileNameOnDisk(path), FileNameOnDisk(QDir(folder).filePath(newName))))
        return {};
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return FormText("\"%1\" could not be renamed: %2").arg(DisplayedFileNameInText(QFileInfo(path).fileName()), reason);
}
