#include "SafeFileWriter.h"

#include "Exceptions.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// The file a write to `path` really changes: symbolic links followed, even to a file not yet there.
std::string ResolveLinks(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), PATH_MAX);
        if (n <= 0)
            return path;
        std::string linked(target.data(), static_cast<size_t>(n));
        path = linked.front() == '/' ? linked : DirectoryOf(path) + "/" + linked;
    }
    throw EFCreateError("Unable to create file \"" + path + "\": Too many levels of symbolic links");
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

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string &target)
    {
        std::string pattern = TemporaryPattern(target);
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            throw EFCreateError("Unable to create file \"" + target + "\": " + std::strerror(errno));
        ::close(fd);
        path_ = name.data();
    }
    ~TemporaryFile()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const std::string &Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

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

bool WriteFileAtomically(const std::string &fileName, const std::function<void(TStream &)> &write,
                         TExistingTarget existingTarget)
{
    const std::string target = ResolveLinks(fileName);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw EFCreateError("Unable to create file \"" + fileName + "\": Is a directory");
    // A pipe or a device node must stay what it is, not become the file renamed over it.
    if (exists && !S_ISREG(existing.st_mode))
        throw EFCreateError("Unable to create file \"" + fileName + "\": Not a regular file");
    const bool keep = existingTarget == TExistingTarget::Keep;
    if (exists && keep)
        return false;

    TemporaryFile temporary(target);
    {
        TFileStream stream(temporary.Path(), TFileMode::fmOpenReadWrite, fileName);
        write(stream);
        stream.Flush();
    }
    mode_t mode = 0666;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::chmod(temporary.Path().c_str(), mode);
    // Only root can hand the file back to its owner; anyone else keeps owning what they write.
    if (exists && ::getuid() == 0 && ::chown(temporary.Path().c_str(), existing.st_uid, existing.st_gid) != 0)
        throw EFCreateError("Unable to create file \"" + fileName + "\": " + std::strerror(errno));
    const bool renamed = keep ? RenameWithoutReplacing(temporary.Path(), target)
                              : ::rename(temporary.Path().c_str(), target.c_str()) == 0;
    if (!renamed) {
        // Another writer put its file there while this one was written; it stays, this content goes.
        if (keep && errno == EEXIST)
            return false;
        throw EFCreateError("Unable to create file \"" + fileName + "\": " + std::strerror(errno));
    }
    temporary.Release();
    return true;
}
