/*
 * Tests RemoveFolderTree and TByteNamedTemporaryDir on trees whose names are raw bytes that are
 * not UTF-8. The trees are built with POSIX calls so that no text conversion touches the names. A
 * symlink in the tree must be removed without removing what it points at.
 */
#include "ByteNamedFolder.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::RemoveFolderTree;
using testsupport::TByteNamedTemporaryDir;

// lstat does not follow links, so a link counts as present in itself, whether or not its target
// exists.
bool Exists(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

void MakeFile(const QByteArray &path)
{
    const int made = ::creat(path.constData(), 0644);
    ASSERT_GE(made, 0) << path.constData();
    ::close(made);
}

// A tree whose names are no UTF-8 at every depth, with a link out of it that must not be followed.
void MakeOddTree(const QByteArray &root, const QByteArray &outside)
{
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    MakeFile(root + "/caf\xe9.png");
    ASSERT_EQ(::mkdir((root + "/\xff\xfe").constData(), 0755), 0);
    MakeFile(root + "/\xff\xfe/\x80.jpg");
    ASSERT_EQ(::mkdir((root + "/\xff\xfe/empty\xc3").constData(), 0755), 0);
    // In the second test the target is a folder of the same tree, so this link leads back inside
    // it.
    ASSERT_EQ(::symlink(outside.constData(), (root + "/link\xe9").constData()), 0);
}

TEST(ByteNamedFolder, RemovesATreeWhoseNamesAreNoUtf8AndLeavesWhatLinksPointAt)
{
    TByteNamedTemporaryDir scratch;
    const QByteArray base = QFile::encodeName(scratch.path());
    const QByteArray kept = base + "/kept";
    MakeFile(kept);
    const QByteArray root = base + "/odd\xe9";
    MakeOddTree(root, kept);

    EXPECT_TRUE(RemoveFolderTree(root));
    EXPECT_FALSE(Exists(root));
    EXPECT_TRUE(Exists(kept));
    EXPECT_TRUE(RemoveFolderTree(root)) << "a folder already gone counts as removed";
}

TEST(ByteNamedFolder, TemporaryFolderTakesItsOddNamesWithIt)
{
    QByteArray path;
    {
        TByteNamedTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        path = QFile::encodeName(folder.path());
        // The tree sits one level down, so the folder's own removal must also clear subfolders it
        // did not create itself.
        MakeOddTree(path + "/inner", path + "/inner/\xff\xfe");
    }
    EXPECT_FALSE(Exists(path));
}

} // namespace
