#include "EntryRename.h"

#include "FileHelpers.h"
#include "FormText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool EntryExists(const QString &path)
{
    struct stat info {};
    return ::lstat(FileNameBytes(path).constData(), &info) == 0;
}

// Fails with EEXIST rather than replace an entry that appeared since the check.
bool RenameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = FileNameBytes(from);
    const QByteArray target = FileNameBytes(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the no-replace mode get the plain rename after the check.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (EntryExists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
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
    if (RenameWithoutReplacing(path, QDir(folder).filePath(newName)))
        return {};
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return FormText("\"%1\" could not be renamed: %2").arg(DisplayedFileNameInText(QFileInfo(path).fileName()), reason);
}
