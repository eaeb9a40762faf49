#include "SafeFileWriter.h"

#include "Exceptions.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string DirectoryOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Another user's link in a folder that everyone may write but only owners may rename in (such as /tmp) may
// have been planted there to make this program write where that user may not. Such a link is followed only
// when it is the user's own or the folder owner's, as the system does with its protection of links on,
// whatever the machine's setting: the program reads links itself, so that protection never sees them.
bool MayFollowLink(const std::string &link, const struct stat &linkInfo)
{
    struct stat folder {};
    if (::stat(DirectoryOf(link).c_str(), &folder) != 0)
        return false;
    const bool sharedStickyFolder = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !sharedStickyFolder || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

// The file a write to `path` really changes: symbolic links followed, even to a file not yet there. Nothing
// for a loop of links or a link that may not be followed, with `error` saying which.
std::optional<std::string> ResolveLinks(std::string path, int &error)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        if (!MayFollowLink(path, info)) {
            error = EACCES;
            return std::nullopt;
        }
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), PATH_MAX);
        if (n <= 0)
            return path;
        std::string linked(target.data(), static_cast<size_t>(n));
        path = linked.front() == '/' ? linked : DirectoryOf(path) + "/" + linked;
    }
    error = ELOOP;
    return std::nullopt;
}

std::string BaseNameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target, cut short where the target's name leaves no room in the folder's
// limit for the dot and the six random characters.
std::string TemporaryPattern(const std::string &target)
{
    const std::string directory = DirectoryOf(target);
    std::string base = BaseNameOf(target);
    constexpr size_t Added = 8;
    const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    const size_t room = (limit > 0 ? static_cast<size_t>(limit) : NAME_MAX) - Added;
    if (base.size() > room)
        base.resize(room);
    return directory + "/." + base + ".XXXXXX";
}

bool EntryExists(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

bool RenameWithoutReplacing(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the no-replace mode refuse it as an unknown flag.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A second name is refused where any entry has it already, in the same step as the test.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Folders, and file systems without hard links, have neither: the rename after a check is all there is.
    if (EntryExists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

TFileReplacement::TFileReplacement(const std::string &fileName, TExistingTarget existing)
    : keep_(existing == TExistingTarget::Keep)
{
    int linkError = 0;
    const std::optional<std::string> target = ResolveLinks(fileName, linkError);
    if (!target) {
        refusal_ = std::strerror(linkError);
        return;
    }
    target_ = *target;
    struct stat info {};
    existed_ = ::stat(target_.c_str(), &info) == 0;
    if (existed_ && S_ISDIR(info.st_mode)) {
        refusal_ = std::strerror(EISDIR);
        return;
    }
    // A pipe or a device node must stay what it is, not become the file renamed over it.
    if (existed_ && !S_ISREG(info.st_mode)) {
        refusal_ = "Not a regular file";
        return;
    }
    if (existed_ && keep_) {
        taken_ = true;
        return;
    }
    if (existed_) {
        // Asked with the rights the program runs with, as opening the file to write it would be.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
            refusal_ = std::strerror(errno);
            return;
        }
        mode_ = info.st_mode & 07777;
        owner_ = info.st_uid;
        group_ = info.st_gid;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    }
    std::string pattern = TemporaryPattern(target_);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        refusal_ = std::strerror(errno);
        return;
    }
    ::close(fd);
    path_ = name.data();
}

TFileReplacement::~TFileReplacement()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
}

std::string TFileReplacement::PutInPlace()
{
    ::chmod(path_.c_str(), mode_);
    // Only root can hand the file back to its owner; anyone else keeps owning what they write.
    if (existed_ && ::getuid() == 0 && ::chown(path_.c_str(), owner_, group_) != 0)
        return std::strerror(errno);
    const bool renamed = keep_ ? RenameWithoutReplacing(path_, target_) : ::rename(path_.c_str(), target_.c_str()) == 0;
    if (!renamed) {
        // Another writer put its file there while this one was written; it stays, this content goes.
        if (keep_ && errno == EEXIST) {
            taken_ = true;
            return {};
        }
        return std::strerror(errno);
    }
    path_.clear();
    return {};
}

bool WriteFileAtomically(const std::string &fileName, const std::function<void(TStream &)> &write,
                         TExistingTarget existingTarget)
{
    TFileReplacement replacement(fileName, existingTarget);
    const auto refused = [&fileName](const std::string &reason) {
        return EFCreateError("Unable to create file \"" + fileName + "\": " + reason);
    };
    if (!replacement.Refusal().empty())
        throw refused(replacement.Refusal());
    if (replacement.TargetTaken())
        return false;
    {
        TFileStream stream(replacement.Path(), TFileMode::fmOpenReadWrite, fileName);
        write(stream);
        stream.Flush();
    }
    if (const std::string failure = replacement.PutInPlace(); !failure.empty())
        throw refused(failure);
    return !replacement.TargetTaken();
}
