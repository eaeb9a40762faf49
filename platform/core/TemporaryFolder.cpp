#include "TemporaryFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsWritableFolder(const char *path)
{
    struct stat info {};
    // By the rights this process writes with, not those of its real user.
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           ::faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

std::string TemporaryFolder()
{
    const char *chosen = std::getenv("TMPDIR");
    if (chosen && chosen[0] == '/' && IsWritableFolder(chosen))
        return chosen;
    return "/tmp";
}
