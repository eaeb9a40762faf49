/*
 * Makes and mounts the FUSE card. WhyUnavailable checks that /dev/fuse opens and that both
 * programs are installed. The constructor then sizes an image, formats it with mkfs.vfat, runs
 * fusefat on the mount point and checks that the mount took effect. Each failing step records its
 * reason in failure_ and stops there. The destructor unmounts only once mounted_ is set.
 */
#include "FoldingCard.h"

#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

std::optional<std::string> TFoldingCard::WhyUnavailable()
{
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return "FUSE is not available: /dev/fuse cannot be opened";
    ::close(fuse);
    for (const char *program : {"fusefat", "mkfs.vfat"})
        if (!HaveProgram(program))
            return std::string(program) + " is not installed (scripts/deps.sh installs it)";
    return std::nullopt;
}

TFoldingCard::TFoldingCard()
{
    if (const auto why = WhyUnavailable()) {
        failure_ = why;
        return;
    }
    const QString image = image_.filePath("card.img");
    QFile file(image);
    // 8 << 20 is 8 MiB of zeros, the blank image mkfs.vfat formats.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20)) {
        failure_ = "the card's image cannot be made: " + file.errorString().toStdString();
        return;
    }
    file.close();
    QByteArray output;
    if (RunProgram("mkfs.vfat", {image}, &output) != 0) {
        failure_ = "mkfs.vfat failed: " + output.toStdString();
        return;
    }
    // The driver stays in the background once the file system is mounted, writing to the streams it was given:
    // a pipe read by nobody would end it at its first line.
    QProcess driver;
    driver.setStandardOutputFile(QProcess::nullDevice());
    driver.setStandardErrorFile(QProcess::nullDevice());
    driver.start("fusefat", {"-o", "rw+", image, mountPoint_.path()});
    if (!driver.waitForFinished(60000) || driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
        failure_ = "fusefat could not mount the card: " + driver.errorString().toStdString();
        return;
    }
    // Set before the device check, so the destructor still unmounts when that check fails.
    mounted_ = true;
    struct stat card {};
    struct stat parent {};
    // A mounted folder reports another device number than the folder holding the image, so an
    // equal number means nothing was mounted.
    if (::stat(QFile::encodeName(mountPoint_.path()).constData(), &card) != 0 ||
        ::stat(QFile::encodeName(image_.path()).constData(), &parent) != 0 || card.st_dev == parent.st_dev)
        failure_ = "fusefat ended without mounting the card";
}

TFoldingCard::~TFoldingCard()
{
    if (mounted_ && RunProgram("umount", {mountPoint_.path()}) != 0)
        RunProgram("umount", {"-l", mountPoint_.path()});
}

} // namespace testsupport
