#pragma once

#include "Streams.h"

#include <functional>
#include <string>

// What becomes of a file that is at the target when the new content is put in place.
enum class TExistingTarget {
    // Replaced: the caller has decided so (asked the user, or found the file when it planned the write).
    Replace,
    // Kept: a file that has appeared since the caller looked stays as it is, and the new content is dropped.
    Keep,
};

// Every file the program saves goes through here: the content is written to a
// temporary file beside the target and renamed over it only once complete, so a
// failing writer, a full disk or a crash never destroys the existing file.
// A symbolic link is followed (the link stays, its target is replaced) and the
// existing file's permissions are kept. A target that is a pipe or a device is refused
// and stays what it is. The temporary file is removed on failure, and the writer's
// exception reaches the caller. True when the content was put in place; false only with
// TExistingTarget::Keep when a file was found at the target, before the write or at the rename.
bool WriteFileAtomically(const std::string &fileName, const std::function<void(TStream &)> &write,
                         TExistingTarget existing = TExistingTarget::Replace);

// Renames `from` to `to` only while nothing is at `to`: the test and the rename are one step, so an entry
// that appears meanwhile is never replaced. False with errno set on failure, EEXIST when an entry is there.
bool RenameWithoutReplacing(const std::string &from, const std::string &to);
