#include "Exceptions.h"
#include "SafeFileWriter.h"
#include "WithoutRootOverride.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

std::string ReadText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

// Renaming a new file over an existing one asks only the folder's permission; a file the user may not write
// is not replaced that way either, reached through a link or not: the write fails naming the file asked for
// and the reason, as writing it directly would, and the file stays as it was with no hidden file beside it.
// A file the user may write is replaced, and one kept when found is kept whatever its permissions.
TEST(ProtectedTarget, AFileTheUserMayNotWriteIsNotReplaced)
{
    const struct {
        const char *name;
        mode_t mode;
        bool throughLink;
        TExistingTarget existing;
        std::string failure;
        std::string content;
    } cases[] = {
        {"read-only", 0444, false, TExistingTarget::Replace, "Permission denied", "old"},
        {"read-only through a link", 0444, true, TExistingTarget::Replace, "Permission denied", "old"},
        {"no rights at all", 0000, false, TExistingTarget::Replace, "Permission denied", "old"},
        {"writable", 0644, false, TExistingTarget::Replace, "", "new"},
        {"read-only, kept when found", 0444, false, TExistingTarget::Keep, "", "old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("Ferolux2.cfg");
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        const QString target = c.throughLink ? dir.filePath("link.cfg") : file;
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(file, target));
        }

        std::string failure;
        testsupport::WithoutRootOverride([&] {
            try {
                WriteFileAtomically(
                    target.toStdString(), [](TStream &stream) { stream.WriteBuffer("new", 3); }, c.existing);
            } catch (const EFCreateError &error) {
                failure = error.what();
            }
        });
        EXPECT_EQ(failure,
                  c.failure.empty() ? "" : "Unable to create file \"" + target.toStdString() + "\": " + c.failure);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        EXPECT_EQ(ReadText(file), c.content);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.throughLink ? 2 : 1);
    }
}

} // namespace
