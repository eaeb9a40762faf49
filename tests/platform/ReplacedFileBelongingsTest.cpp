#include "Exceptions.h"
#include "SafeFileWriter.h"
#include "ScopedEnvironment.h"
#include "ThreadAsUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using testsupport::TTestUser;

constexpr uid_t UserId = 61001;
constexpr uid_t OtherUserId = 61002;
constexpr uid_t FolderOwnerId = 61003;
constexpr gid_t UserGroup = 61001;
constexpr gid_t Team = 61010;

// The user who saves, in its own group and the team's.
const TTestUser User{UserId, {UserGroup, Team}};

std::string Bytes(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

void MakeFile(const QString &path, const char *content, uid_t owner, gid_t group, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    ASSERT_EQ(::chown(Bytes(path).c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(Bytes(path).c_str(), mode), 0);
}

void MakeFolder(const QString &path, uid_t owner, gid_t group, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chown(Bytes(path).c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(Bytes(path).c_str(), mode), 0);
}

std::string ReadText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// The message of the refusal, empty when the write went through.
std::string Save(const QString &path, const char *content, TExistingTarget existing = TExistingTarget::Replace)
{
    try {
        WriteFileAtomically(
            Bytes(path), [&](TStream &stream) { stream.WriteBuffer(content, std::strlen(content)); }, existing);
    } catch (const Exception &error) {
        return error.Message();
    }
    return {};
}

QStringList EntriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder of the test's own that every test user may enter.
class TSharedTestFolder {
public:
    TSharedTestFolder() { EXPECT_EQ(::chmod(Bytes(dir_.path()).c_str(), 0755), 0); }
    QString At(const char *name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace

// A link planted by another user in a folder everyone may write with the sticky bit (such as /tmp) is not
// followed, whether it leads to one of the saving user's files or to a name the save would create: the save
// is refused naming the file, and nothing outside that folder is written. The user's own links there, the
// folder owner's, and links in other folders are followed as before.
TEST(FileReplacement, AnotherUsersLinkInASharedStickyFolderIsNotFollowed)
{
    const struct {
        const char *name;
        mode_t folderMode;
        uid_t linkOwner;
        bool dangling;
        TExistingTarget existing;
        bool followed;
    } cases[] = {
        {"another user's link to the user's file", 01777, OtherUserId, false, TExistingTarget::Replace, false},
        {"another user's link to a missing file", 01777, OtherUserId, true, TExistingTarget::Replace, false},
        {"another user's link to a missing file, kept when found", 01777, OtherUserId, true, TExistingTarget::Keep,
         false},
        {"the user's own link", 01777, UserId, false, TExistingTarget::Replace, true},
        {"the user's own link to a missing file", 01777, UserId, true, TExistingTarget::Replace, true},
        {"the folder owner's link", 01777, FolderOwnerId, false, TExistingTarget::Replace, true},
        {"another user's link in a folder without the sticky bit", 0777, OtherUserId, false, TExistingTarget::Replace,
         true},
        {"another user's link in a sticky folder not everyone may write", 01775, OtherUserId, false,
         TExistingTarget::Replace, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TSharedTestFolder root;
        const QString work = root.At("work");
        const QString shared = root.At("shared");
        MakeFolder(work, UserId, UserGroup, 0755);
        MakeFile(work + "/thesis.txt", "thesis", UserId, UserGroup, 0644);
        MakeFolder(shared, FolderOwnerId, FolderOwnerId, c.folderMode);
        const QString linked = work + (c.dangling ? "/new.txt" : "/thesis.txt");
        const QString link = shared + "/t.png";
        ASSERT_TRUE(QFile::link(linked, link));
        ASSERT_EQ(::lchown(Bytes(link).c_str(), c.linkOwner, c.linkOwner), 0);

        std::string failure;
        testsupport::AsUser(User, [&] { failure = Save(link, "picture", c.existing); });

        EXPECT_EQ(failure, c.followed ? "" : "Unable to create file \"" + Bytes(link) + "\": Permission denied");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(EntriesOf(shared), QStringList{"t.png"});
        if (c.followed) {
            EXPECT_EQ(ReadText(linked), "picture");
        } else {
            EXPECT_EQ(ReadText(work + "/thesis.txt"), "thesis");
            EXPECT_EQ(EntriesOf(work), QStringList{"thesis.txt"});
        }
    }
}
