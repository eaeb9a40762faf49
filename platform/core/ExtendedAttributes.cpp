#include "ExtendedAttributes.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>

namespace {

// A list or a value may grow between asking its size and reading it; the read is retried a few times then.
constexpr int ReadAttempts = 4;

// Reads what `read` gives into a buffer of the size it first reports; nothing when it keeps failing.
template <typename Read> std::optional<std::string> ReadSized(const Read &read)
{
    for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::string bytes(static_cast<size_t>(size), '\0');
        const ssize_t got = size == 0 ? 0 : read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return bytes;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

// The names of a zero-separated list.
std::vector<std::string> NamesOf(const std::string &list)
{
    std::vector<std::string> names;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find('\0', start), list.size());
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool Unsupported(int error)
{
    return error == ENOTSUP || error == ENOSYS;
}

} // namespace

std::optional<TExtendedAttributes> ReadExtendedAttributes(const std::string &path)
{
    const std::optional<std::string> list =
        ReadSized([&](char *buffer, size_t size) { return ::llistxattr(path.c_str(), buffer, size); });
    if (!list)
        return Unsupported(errno) ? std::optional<TExtendedAttributes>(TExtendedAttributes{}) : std::nullopt;
    TExtendedAttributes attributes;
    for (const std::string &name : NamesOf(*list)) {
        std::optional<std::string> value =
            ReadSized([&](char *buffer, size_t size) { return ::lgetxattr(path.c_str(), name.c_str(), buffer, size); });
        if (!value)
            return std::nullopt;
        attributes.emplace_back(name, std::move(*value));
    }
    return attributes;
}

bool ApplyExtendedAttributes(int fd, const TExtendedAttributes &attributes)
{
    const std::optional<std::string> list =
        ReadSized([&](char *buffer, size_t size) { return ::flistxattr(fd, buffer, size); });
    if (!list && !Unsupported(errno))
        return false;
    const std::vector<std::string> present = list ? NamesOf(*list) : std::vector<std::string>{};
    for (const std::string &name : present) {
        const bool wanted = std::any_of(attributes.begin(), attributes.end(),
                                        [&](const auto &attribute) { return attribute.first == name; });
        if (!wanted && ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    }
    for (const auto &attribute : attributes) {
        const std::string &name = attribute.first;
        const std::string &value = attribute.second;
        // An attribute the system gives every file (a security label) may be set again only with rights the
        // program need not have; where it is the same already there is nothing to set.
        const std::optional<std::string> current =
            ReadSized([&](char *buffer, size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); });
        if (current == value)
            continue;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}
