/*
 * Saves run as test users through WriteFileAtomically must change a file's content and nothing
 * else about it. Helpers build files and folders with chosen owners, groups and modes. Another
 * helper reads a file's owner, group, mode, count of names and extended attributes into one
 * comparable record. A save runs either as a given user through AsUser or on a thread whose
 * changes of owner fail. The first test plants symbolic links in a shared folder and checks which
 * ones a save follows. The second compares the record before and after each save and checks that
 * neither the file's folder nor TMPDIR keeps a leftover entry.
 */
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

// Ids for the saving user, another user, the shared folder's owner, and the groups; the cases only
// compare them with one another.
constexpr uid_t UserId = 61001;
constexpr uid_t OtherUserId = 61002;
constexpr uid_t FolderOwnerId = 61003;
constexpr gid_t UserGroup = 61001;
constexpr gid_t OtherUserGroup = 61002;
constexpr gid_t Team = 61010;

// The user who saves, in its own group and the team's.
const TTestUser User{UserId, {UserGroup, Team}};

// System calls take the path in the local 8-bit encoding, so names outside ASCII reach them as Qt
// itself would write them.
std::string Bytes(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// Owner and group are set before the mode because a change of owner may clear set-user and
// set-group bits; with chmod last, the mode ends exactly as asked. The same order holds in
// MakeFolder, which matters for the 02775 folder.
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

// A file that will not open fails the test with its path and reads as empty.
std::string ReadText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// The message of the refusal, empty when the write went through.
std::string Save(const QString &path, const char *content, TExistingTarget existing = TExistingTarget::Replace)
{
    // Any Exception from the save, not only a refusal to create, becomes its message, so each case
    // compares a single string.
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
    // Hidden dot-names, links, FIFOs and sockets are all listed, and the list is sorted by name,
    // so a leftover temporary entry of any kind shows up and lists compare in a fixed order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder of the test's own that every test user may enter.
class TSharedTestFolder {
public:
    // QTemporaryDir creates its folder for its owner only; opening it to 0755 lets a switched user
    // reach the files below it. The folder and everything in it are removed when the object goes.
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
    // A save is refused only when the folder is writable by everyone and sticky (01777) and the
    // link belongs to neither the saving user nor the folder's owner. Dangling links stand for
    // names the save would create, and the Keep case shows that the refusal holds in that mode
    // too.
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
        // Each case gets a fresh folder, so no file or link carries over into the next case.
        const TSharedTestFolder root;
        const QString work = root.At("work");
        const QString shared = root.At("shared");
        MakeFolder(work, UserId, UserGroup, 0755);
        MakeFile(work + "/thesis.txt", "thesis", UserId, UserGroup, 0644);
        // The folder's mode is what separates the last three cases; in the other cases it stays
        // 01777.
        MakeFolder(shared, FolderOwnerId, FolderOwnerId, c.folderMode);
        const QString linked = work + (c.dangling ? "/new.txt" : "/thesis.txt");
        const QString link = shared + "/t.png";
        ASSERT_TRUE(QFile::link(linked, link));
        // lchown sets the owner of the link itself, not of the file it leads to; this owner is
        // what the cases vary.
        ASSERT_EQ(::lchown(Bytes(link).c_str(), c.linkOwner, c.linkOwner), 0);

        std::string failure;
        // Only the save runs as User; setting up and checking stay with the test's own identity.
        testsupport::AsUser(User, [&] { failure = Save(link, "picture", c.existing); });

        // The message names the link as it was given, not the file the link leads to.
        EXPECT_EQ(failure, c.followed ? "" : "Unable to create file \"" + Bytes(link) + "\": Permission denied");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // Whether followed or not, the link stays a link and no temporary file is left in the
        // shared folder.
        EXPECT_EQ(EntriesOf(shared), QStringList{"t.png"});
        if (c.followed) {
            EXPECT_EQ(ReadText(linked), "picture");
        } else {
            // A refused save leaves thesis.txt as it was and, for a dangling link, creates no
            // new.txt.
            EXPECT_EQ(ReadText(work + "/thesis.txt"), "thesis");
            EXPECT_EQ(EntriesOf(work), QStringList{"thesis.txt"});
        }
    }
}

namespace {

// An access control list as the system stores it in system.posix_acl_access: a version, then entries of a
// tag, permissions and an id, in the order the system requires.
std::string AccessControlList(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries)
{
    // The list starts with version 2, and each entry adds eight bytes in host byte order: a 16-bit
    // tag, 16-bit permissions and a 32-bit id. For example, {UserEntry, 6, UserId} gives that user
    // read (4) and write (2).
    constexpr uint32_t Version = 2;
    std::string bytes(reinterpret_cast<const char *>(&Version), sizeof Version);
    for (const auto &[tag, permissions, id] : entries) {
        bytes.append(reinterpret_cast<const char *>(&tag), sizeof tag);
        bytes.append(reinterpret_cast<const char *>(&permissions), sizeof permissions);
        bytes.append(reinterpret_cast<const char *>(&id), sizeof id);
    }
    return bytes;
}

// Tag values for the file's owner, a named user, the owning group, the mask and everyone else.
// NoId fills the id of every entry that names no user.
constexpr uint16_t OwnerEntry = 0x01, UserEntry = 0x02, GroupEntry = 0x04, MaskEntry = 0x10, OthersEntry = 0x20;
constexpr uint32_t NoId = 0xFFFFFFFF;
constexpr const char *AclName = "system.posix_acl_access";

struct TOwnership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

// Everything but the content that a save must leave as it was.
struct TBelongings {
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t names;
    // Each attribute name is paired with its value, or with nullopt when the file lacks it, so an
    // attribute added or removed by the save is caught too.
    std::vector<std::pair<std::string, std::optional<std::string>>> attributes;

    // The defaulted comparison covers every field, so a change in owner, group, mode bits, count
    // of names or any attribute fails the test.
    bool operator==(const TBelongings &) const = default;
};

std::optional<std::string> AttributeOf(const QString &path, const std::string &name)
{
    // Values are read into 1024 bytes; any failure of getxattr, a missing attribute among them,
    // gives nullopt.
    std::string value(1024, '\0');
    const ssize_t size = ::getxattr(Bytes(path).c_str(), name.c_str(), value.data(), value.size());
    if (size < 0)
        return std::nullopt;
    value.resize(static_cast<size_t>(size));
    return value;
}

TBelongings BelongingsOf(const QString &path, const std::vector<std::string> &attributeNames)
{
    // stat follows links, so this describes the file a path leads to. Masking with 07777 drops the
    // file type but keeps the permission, set-id and sticky bits; names is st_nlink.
    struct stat info {};
    EXPECT_EQ(::stat(Bytes(path).c_str(), &info), 0);
    TBelongings belongings{info.st_uid, info.st_gid, info.st_mode & 07777, info.st_nlink, {}};
    for (const std::string &name : attributeNames)
        belongings.attributes.emplace_back(name, AttributeOf(path, name));
    return belongings;
}

// googletest finds this by argument-dependent lookup and uses it to print both records when a
// comparison fails. The mode prints in octal, for example 644.
void PrintTo(const TBelongings &b, std::ostream *out)
{
    *out << "owner " << b.owner << " group " << b.group << " mode " << std::oct << b.mode << std::dec << " names "
         << b.names;
    for (const auto &[name, value] : b.attributes)
        *out << " " << name << (value ? "=" + *value : " missing");
}

// Only this thread's changes of owner fail as on a file system that has none (FAT through FUSE).
void WithoutChangesOfOwner()
{
    // The filter loads the system call number from seccomp_data. For each change-of-owner call it
    // compares that number, falling through to a return of ENOSYS on a match and jumping over that
    // return otherwise (offsets 0 and 1). Every other call reaches the final allow.
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const long call : {
#ifdef SYS_chown
             static_cast<long>(SYS_chown), static_cast<long>(SYS_lchown),
#endif
             static_cast<long>(SYS_fchown), static_cast<long>(SYS_fchownat)}) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // no_new_privs lets a thread without CAP_SYS_ADMIN install a filter. The flag and the filter
    // bind only the calling thread, since no synchronising flag is passed, and neither can be
    // undone there.
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program), 0);
}

} // namespace

// A save replaces the content of the file and nothing else: its other names see the new content, and its
// owner, group, mode, access control list and a file manager's tags and comments stay, whoever saves it and
// whatever folder it is in. A file the user may write in a folder the user may not is written too, with no
// temporary file left behind.
TEST(FileReplacement, KeepsWhatBelongsToTheFile)
{
    // Through a named entry, User may read and write, while the owning group and others get
    // nothing; the mask of 6 lets that entry take effect. In otherMayWrite, another user holds the
    // named entry and the group may read.
    const std::string userMayWrite = AccessControlList({{OwnerEntry, 6, NoId},
                                                        {UserEntry, 6, UserId},
                                                        {GroupEntry, 0, NoId},
                                                        {MaskEntry, 6, NoId},
                                                        {OthersEntry, 0, NoId}});
    const std::string otherMayWrite = AccessControlList({{OwnerEntry, 6, NoId},
                                                         {UserEntry, 6, OtherUserId},
                                                         {GroupEntry, 4, NoId},
                                                         {MaskEntry, 6, NoId},
                                                         {OthersEntry, 0, NoId}});
    // Each case sets the file apart from a file the saving user would newly create. Depending on
    // the case, it differs in owner, group (the set-group folder would give a new file the team's
    // group), list, attributes, count of names or a folder User may not write.
    const struct {
        const char *name;
        TOwnership folder;
        TOwnership file;
        std::vector<std::pair<std::string, std::string>> attributes;
        bool secondName = false;
        bool asRootWithoutChangesOfOwner = false;
    } cases[] = {
        {"a file with a second name", {UserId, UserGroup, 0755}, {UserId, UserGroup, 0644}, {}, true},
        {"another user's file in a group folder", {0, Team, 0775}, {OtherUserId, Team, 0664}, {}},
        {"another user's file with a list giving the user access",
         {0, Team, 0775},
         {OtherUserId, OtherUserGroup, 0600},
         {{AclName, userMayWrite}}},
        {"the user's file with a list giving another user access",
         {UserId, UserGroup, 0755},
         {UserId, UserGroup, 0640},
         {{AclName, otherMayWrite}}},
        {"tags and a comment",
         {UserId, UserGroup, 0755},
         {UserId, UserGroup, 0644},
         {{"user.xdg.tags", "holiday,beach"}, {"user.xdg.comment", "Sunset"}}},
        {"the user's file in a folder of the team's with the set-group bit",
         {0, Team, 02775},
         {UserId, UserGroup, 0644},
         {}},
        {"the user's file in a folder the user may not write", {0, 0, 0755}, {UserId, UserGroup, 0644}, {}},
        {"root's file on a file system without changes of owner", {0, 0, 0755}, {0, 0, 0644}, {}, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TSharedTestFolder root;
        const QString folder = root.At("pictures");
        const QString temporary = root.At("temporary");
        MakeFolder(folder, c.folder.owner, c.folder.group, c.folder.mode);
        MakeFolder(temporary, UserId, UserGroup, 0700);
        // TMPDIR points at a folder only User may use, so the test can check afterwards that no
        // temporary file was left there.
        const ScopedEnvironment temporaryFolder{{"TMPDIR", QFile::encodeName(temporary)}};
        const QString file = folder + "/photo.png";
        MakeFile(file, "old picture", c.file.owner, c.file.group, c.file.mode);
        // The list's attribute is always read, so a list the save adds or drops is caught even in
        // cases that set none; other names are added only when a case sets them.
        std::vector<std::string> names{AclName};
        for (const auto &[name, value] : c.attributes) {
            if (name != AclName)
                names.push_back(name);
            ASSERT_EQ(::setxattr(Bytes(file).c_str(), name.c_str(), value.data(), value.size(), 0), 0) << name;
        }
        if (c.secondName) {
            // A second hard name for the same file raises its count of names to 2. That name must
            // also show the new content afterwards, which holds only if the save keeps the same
            // file in place.
            ASSERT_EQ(::link(Bytes(file).c_str(), Bytes(folder + "/other.png").c_str()), 0);
        }
        const TBelongings before = BelongingsOf(file, names);

        std::string failure;
        // The filter stays on a throwaway thread, which is joined, so setup and later cases can
        // still change owners. Running without AsUser, that thread keeps the test's own identity.
        if (c.asRootWithoutChangesOfOwner)
            std::thread([&] {
                WithoutChangesOfOwner();
                failure = Save(file, "new picture");
            }).join();
        else
            testsupport::AsUser(User, [&] { failure = Save(file, "new picture"); });

        EXPECT_EQ(failure, "");
        EXPECT_EQ(ReadText(file), "new picture");
        EXPECT_EQ(BelongingsOf(file, names), before);
        if (c.secondName) {
            EXPECT_EQ(ReadText(folder + "/other.png"), "new picture");
        }
        // Only the file, plus its second name when there is one, remains in the folder, and
        // TMPDIR's folder stays empty.
        EXPECT_EQ(EntriesOf(folder), c.secondName ? QStringList({"other.png", "photo.png"}) : QStringList{"photo.png"});
        EXPECT_EQ(EntriesOf(temporary), QStringList{});
    }
}
