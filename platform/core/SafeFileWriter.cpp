#include "SafeFileWriter.h"

#include "Exceptions.h"
#include "ExtendedAttributes.h"
#include "TemporaryFolder.h"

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

// An open file, closed when it goes.
class TOpenFile {
public:
    explicit TOpenFile(int fd) : fd_(fd) {}
    ~TOpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TOpenFile(const TOpenFile &) = delete;
    TOpenFile &operator=(const TOpenFile &) = delete;
    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// Makes a hidden file from `pattern` (mkstemp's), naming it in `path`; the system's error number, or 0.
int MakeHiddenFile(const std::string &pattern, std::string &path)
{
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno;
    ::close(fd);
    path = name.data();
    return 0;
}

// Writes all of `from` from its start over `to` and cuts `to` to that length: empty, or the system's reason
// it could not.
std::string CopyContent(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0)
        return std::strerror(errno);
    std::vector<char> buffer(1 << 16);
    off_t length = 0;
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::strerror(errno);
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, static_cast<size_t>(got - done), length + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return std::strerror(errno);
            done += put;
        }
        length += got;
    }
    if (::ftruncate(to, length) != 0)
        return std::strerror(errno);
    return {};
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
    const bool existed = ::stat(target_.c_str(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode)) {
        refusal_ = std::strerror(EISDIR);
        return;
    }
    // A pipe or a device node must stay what it is, not become the file renamed over it.
    if (existed && !S_ISREG(info.st_mode)) {
        refusal_ = "Not a regular file";
        return;
    }
    if (existed && keep_) {
        taken_ = true;
        return;
    }
    // Asked with the rights the program runs with, as opening the file to write it would be.
    if (existed && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        refusal_ = std::strerror(errno);
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    newFileMode_ = 0666 & ~mask;
    const int error = MakeHiddenFile(TemporaryPattern(target_), path_);
    if (error == 0)
        return;
    // A file the user may write in a folder that takes no new name is written in place, its new content made
    // whole among the temporary files first.
    if (existed && error == EACCES &&
        MakeHiddenFile(TemporaryPattern(TemporaryFolder() + "/" + BaseNameOf(target_)), path_) == 0) {
        besideTarget_ = false;
        return;
    }
    refusal_ = std::strerror(error);
}

TFileReplacement::~TFileReplacement()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
}

bool TFileReplacement::TakeOnWhatBelongsTo(const struct stat &existing, int hidden) const
{
    // A rename gives the new content to this one name only; the file's other names would keep the old.
    if (existing.st_nlink > 1 || !besideTarget_)
        return false;
    struct stat made {};
    if (::fstat(hidden, &made) != 0)
        return false;
    // Set only what differs: some file systems (FAT through FUSE) have no change of owner at all.
    const uid_t owner = made.st_uid == existing.st_uid ? static_cast<uid_t>(-1) : existing.st_uid;
    const gid_t group = made.st_gid == existing.st_gid ? static_cast<gid_t>(-1) : existing.st_gid;
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && ::fchown(hidden, owner, group) != 0)
        return false;
    const std::optional<TExtendedAttributes> attributes = ReadExtendedAttributes(target_);
    if (!attributes || !ApplyExtendedAttributes(hidden, *attributes))
        return false;
    // Last, as a change of owner clears the set-user and set-group bits.
    if (::fstat(hidden, &made) != 0)
        return false;
    return (made.st_mode & 07777) == (existing.st_mode & 07777) || ::fchmod(hidden, existing.st_mode & 07777) == 0;
}

std::string TFileReplacement::WriteIntoTarget(int hidden)
{
    const TOpenFile target(::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!target.IsOpen())
        return std::strerror(errno);
    struct stat info {};
    if (::fstat(target.Fd(), &info) != 0)
        return std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "Not a regular file";
    if (std::string failure = CopyContent(hidden, target.Fd()); !failure.empty())
        return failure;
    if (::fsync(target.Fd()) != 0)
        return std::strerror(errno);
    ::unlink(path_.c_str());
    path_.clear();
    return {};
}

std::string TFileReplacement::PutInPlace()
{
    const TOpenFile hidden(::open(path_.c_str(), O_RDWR | O_CLOEXEC));
    if (!hidden.IsOpen())
        return std::strerror(errno);
    struct stat existing {};
    if (!keep_ && ::stat(target_.c_str(), &existing) == 0) {
        // The old content goes with the rename; the new must be on the disk by then.
        if (::fsync(hidden.Fd()) != 0)
            return std::strerror(errno);
        // What the rename cannot keep (other names, an owner or group the user may not give, the folder's
        // refusal of a new name) stays with the file written in place, as it stays when another program
        // writes it.
        if (!TakeOnWhatBelongsTo(existing, hidden.Fd()))
            return WriteIntoTarget(hidden.Fd());
        if (::rename(path_.c_str(), target_.c_str()) != 0)
            return std::strerror(errno);
        path_.clear();
        return {};
    }
    ::fchmod(hidden.Fd(), newFileMode_);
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
