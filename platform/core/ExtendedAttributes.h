#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A file's extended attributes by name: a file manager's tags and comments (user.*) and its access control
// list (system.posix_acl_access) among them.
using TExtendedAttributes = std::vector<std::pair<std::string, std::string>>;

// The extended attributes of the file at `path` (a link itself is not followed); empty where the file system
// has none. Nothing when they cannot all be read.
std::optional<TExtendedAttributes> ReadExtendedAttributes(const std::string &path);

// Gives the open file `fd` exactly `attributes`: each one set unless it holds that value already, and every
// other one removed (such as an access control list the file took from its folder). False when the system
// refuses one.
bool ApplyExtendedAttributes(int fd, const TExtendedAttributes &attributes);
