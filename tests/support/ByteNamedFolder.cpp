/*
 * Deletes a folder tree through file descriptors and the names' raw bytes. RemoveFolderTree opens
 * the top folder without following a link. EmptyFolder then recurses into each subfolder by
 * descriptor, removing files and then the emptied subfolders. The temporary folder class turns off
 * Qt's own removal and runs this walk from its destructor instead.
 */
#include "ByteNamedFolder.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Empties the folder open as `folder` (the descriptor is taken over and closed).
bool EmptyFolder(int folder)
{
    // On success the listing owns the descriptor and closedir closes it; on failure it is closed
    // here.
    DIR *listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return false;
    }
    bool emptied = true;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0'))
            continue;
        struct stat info {};
        // A failed lookup makes the result false, but the walk goes on, so as much as possible is
        // still removed.
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool innerEmptied = inner >= 0 && EmptyFolder(inner);
            // A subfolder is removed only once it was emptied, and a false result from an earlier
            // entry is kept.
            emptied = innerEmptied && ::unlinkat(folder, name, AT_REMOVEDIR) == 0 && emptied;
        } else {
            emptied = ::unlinkat(folder, name, 0) == 0 && emptied;
        }
    }
    ::closedir(listing);
    return emptied;
}

} // namespace

bool RemoveFolderTree(const QByteArray &path)
{
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that does not exist counts as removed, since nothing is left.
    if (folder < 0)
        return errno == ENOENT;
    return EmptyFolder(folder) && ::rmdir(path.constData()) == 0;
}

TByteNamedTemporaryDir::TByteNamedTemporaryDir()
{
    setAutoRemove(false);
}

TByteNamedTemporaryDir::~TByteNamedTemporaryDir()
{
    if (isValid())
        RemoveFolderTree(QFile::encodeName(path()));
}

} // namespace testsupport
