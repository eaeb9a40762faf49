#pragma once

#include "Streams.h"

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// What becomes of a file that is at the target when the new content is put in place.
enum class TExistingTarget {
    // Replaced: the caller has decided so (asked the user, or found the file when it planned the write).
    Replace,
    // Kept: a file that has appeared since the caller looked stays as it is, and the new content is dropped.
    Keep,
};

// A new file for a target, written under a hidden name beside it and renamed over the target only once
// complete and on the disk, so a failing writer, a full disk or a crash never destroys the existing file. A
// symbolic link is followed (the link stays, its target is replaced), except another user's link in a folder
// everyone may write with the sticky bit (such as /tmp), which is refused as the system refuses it with its
// protection of links on. The existing file keeps its owner, group, mode and extended attributes (its access
// control list among them); where the rename could not keep them or its other names (several names, an owner
// or group the user may not give, a folder the user may not write), the complete new content is written into
// the existing file instead, so only a crash during that last copy could leave it part-written. A target that
// is a folder, a pipe or a device is refused and stays what it is, and so is an existing file the user may not
// write: renaming over it asks only the folder's permission, where writing it would ask the file's. The hidden
// file is removed unless it was put in place. For writers that open a file by its name themselves; the others
// go through WriteFileAtomically.
class TFileReplacement {
public:
    explicit TFileReplacement(const std::string &fileName, TExistingTarget existing = TExistingTarget::Replace);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement &) = delete;
    TFileReplacement &operator=(const TFileReplacement &) = delete;

    // The system's reason no new file can be put at the target ("Permission denied"); empty when the hidden
    // file is ready to be written.
    const std::string &Refusal() const { return refusal_; }
    // With TExistingTarget::Keep: a file is at the target, found before the write or at the rename, and stays.
    bool TargetTaken() const { return taken_; }
    // The hidden file.
    const std::string &Path() const { return path_; }
    // Renames the written hidden file over the target, or writes its content into the target: empty, or the
    // system's reason it could not.
    std::string PutInPlace();

private:
    // Gives the hidden file the existing file's owner, group, mode and extended attributes (its access
    // control list among them); false where a rename over the file would lose any of them or its other names.
    bool TakeOnWhatBelongsTo(const struct stat &existing, int hidden) const;
    // Writes the new content into the existing file itself, which so keeps all that belongs to it.
    std::string WriteIntoTarget(int hidden);

    std::string target_;
    bool keep_;
    mode_t newFileMode_ = 0;
    // False when the hidden file is among the temporary files, the target's folder taking no new name.
    bool besideTarget_ = true;
    bool taken_ = false;
    std::string refusal_;
    std::string path_;
};

// Every file the program saves goes through here or through TFileReplacement, which this writes with
// `write`. The writer's exception reaches the caller, and a refusal raises EFCreateError naming `fileName`
// and the reason. True when the content was put in place; false only with TExistingTarget::Keep when a file
// was found at the target, before the write or at the rename.
bool WriteFileAtomically(const std::string &fileName, const std::function<void(TStream &)> &write,
                         TExistingTarget existing = TExistingTarget::Replace);

// Renames `from` to `to` only while nothing is at `to`: the test and the rename are one step, so an entry
// that appears meanwhile is never replaced. False with errno set on failure, EEXIST when an entry is there.
bool RenameWithoutReplacing(const std::string &from, const std::string &to);
