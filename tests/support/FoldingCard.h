#pragma once

#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <string>

namespace testsupport {

// A small FAT file system made in an image and mounted through FUSE by fusefat, as a camera card is mounted by
// a FUSE driver: names fold case, and each spelling of a name gets an inode number of its own. Unmounted with
// the object, which ends the driver.
class TFoldingCard {
public:
    TFoldingCard();
    ~TFoldingCard();
    TFoldingCard(const TFoldingCard &) = delete;
    TFoldingCard &operator=(const TFoldingCard &) = delete;

    // Why no FUSE file system can be mounted here (no /dev/fuse to open, no fusefat or mkfs.vfat); none when
    // one can, the only case in which a test may skip.
    static std::optional<std::string> WhyUnavailable();
    // What went wrong when the card could not be made or mounted; none once it is mounted.
    const std::optional<std::string> &Failure() const { return failure_; }
    // The folder the card is mounted on.
    QString Path() const { return mountPoint_.path(); }
    QString FilePath(const QString &relative) const { return mountPoint_.filePath(relative); }

private:
    QTemporaryDir image_;
    QTemporaryDir mountPoint_;
    std::optional<std::string> failure_;
    bool mounted_ = false;
};

} // namespace testsupport
