/*
 * Exercises WriteFileAtomically, which hands a TStream to a writer callback and puts what the
 * writer wrote at the path. It also covers TFileStream's refusal of anything but regular files,
 * and RenameWithoutReplacing. The tests judge by what is on disk afterwards: the target's content
 * and mode, links left as links, and no extra entry in the folder. They also check the exact
 * message a failure carries, read through Exception::Message. Whether an existing file is kept or
 * replaced is shown by the value WriteFileAtomically returns.
 */
#include "SafeFileWriter.h"
#include "Exceptions.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteText(TStream &stream, const std::string &text)
{
    stream.WriteBuffer(text.data(), text.size());
}

// A file that will not open fails the test and reads as empty.
std::string ReadText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

} // namespace

TEST(SafeFileWriter, FailingWriterLeavesTheOldFileAndNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.txt");
    // The first save creates the file, so the failing save below has an old version to leave in
    // place.
    WriteFileAtomically(path.toStdString(), [](TStream &s) { WriteText(s, "old content"); });

    EXPECT_THROW(WriteFileAtomically(path.toStdString(),
                                     [](TStream &s) {
                                         WriteText(s, "half");
                                         throw Exception("writer failed midway");
                                     }),
                 Exception);
    EXPECT_EQ(ReadText(path), "old content");
    // Hidden names are counted too, so a temporary file left beside keep.txt would make the count
    // 2.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SafeFileWriter, KeepsPermissionsAndWritesThroughSymbolicLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.txt");
    const QString link = dir.filePath("link.txt");
    WriteFileAtomically(real.toStdString(), [](TStream &s) { WriteText(s, "a"); });
    ASSERT_EQ(::chmod(real.toLocal8Bit().constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));

    // Saving through the link must write the file it leads to and keep the link, so the 0640 mode
    // set on real.txt is checked on the same file afterwards.
    WriteFileAtomically(link.toStdString(), [](TStream &s) { WriteText(s, "through the link"); });
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadText(real), "through the link");
    struct stat info {};
    ASSERT_EQ(::stat(real.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SafeFileWriter, MissingFolderRaises)
{
    QTemporaryDir dir;
    EXPECT_THROW(WriteFileAtomically(dir.filePath("no/such/file").toStdString(), [](TStream &) {}), EStreamError);
}

namespace {

// A FIFO kept open at both ends by the test, so that no open of it can wait for the other end.
class OpenFifo {
public:
    // On Linux, opening a FIFO for reading and writing at once returns at once and holds both
    // ends, so a later open of the FIFO by the code under test cannot wait. fd_ stays -1 if the
    // open fails.
    explicit OpenFifo(const std::string &path) : path_(path)
    {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    }
    ~OpenFifo() { ::close(fd_); }
    bool StillAFifo() const
    {
        struct stat info {};
        // lstat does not follow links, so a link or file put in the FIFO's place is not counted as
        // the FIFO.
        return ::lstat(path_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    }

private:
    std::string path_;
    int fd_ = -1;
};

std::string FailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.Message();
    }
    // A missing throw returns a text no case expects, so it shows as a mismatch rather than
    // passing as an empty message.
    return "no failure";
}

} // namespace

// Pipes and devices named like pictures or settings are refused at once and left as they are.
TEST(RegularFilesOnly, PipesAndDevicesAreNeitherReadNorWrittenNorReplaced)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("stuck.png").toStdString();
    const OpenFifo open(fifo);
    const struct {
        std::string path;
        TFileMode mode;
        std::string message;
    } cases[] = {
        {fifo, TFileMode::fmOpenRead, "Unable to open file \"" + fifo + "\": Not a regular file"},
        {fifo, TFileMode::fmOpenReadWrite, "Unable to open file \"" + fifo + "\": Not a regular file"},
        {fifo, TFileMode::fmCreate, "Unable to create file \"" + fifo + "\": Not a regular file"},
        {"/dev/zero", TFileMode::fmOpenRead, "Unable to open file \"/dev/zero\": Not a regular file"},
        {"/dev/null", TFileMode::fmCreate, "Unable to create file \"/dev/null\": Not a regular file"},
        {dir.path().toStdString(), TFileMode::fmOpenRead,
         "Unable to open file \"" + dir.path().toStdString() + "\": Is a directory"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FailureOf([&] { TFileStream stream(c.path, c.mode); }), c.message);

    EXPECT_EQ(FailureOf([&] { WriteFileAtomically(fifo, [](TStream &s) { WriteText(s, "picture"); }); }),
              "Unable to create file \"" + fifo + "\": Not a regular file");
    EXPECT_TRUE(open.StillAFifo());
    // System is included because QDir lists FIFOs only under it; a count of 1 means the FIFO is
    // still the only entry and no temporary file was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// A write that fails part-way names the file asked for, not the temporary one, and the reason.
TEST(SafeFileWriter, AFailedWriteNamesTheFileAndTheReason)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("photo.png").toStdString();
    std::string message;
    {
        // The limit lasts only for this block, so reading the folder afterwards is not affected by
        // it.
        const testsupport::FileSizeLimit limit(100);
        message =
            FailureOf([&] { WriteFileAtomically(path, [](TStream &s) { WriteText(s, std::string(1000, 'x')); }); });
    }
    EXPECT_EQ(message, "Unable to write file \"" + path + "\": File too large");
    // The target did not exist before, so after the failure the folder must be empty, with no
    // half-written file and no temporary file.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The temporary name beside the target adds eight bytes; a name near the folder's limit still saves.
TEST(SafeFileWriter, NamesAtTheFoldersLengthLimitSave)
{
    QTemporaryDir dir;
    for (const size_t length : {249u, 255u}) {
        // The name is length-4 copies of 'n' plus ".png", so it is exactly 249 or 255 bytes long.
        // With eight bytes added, even 249 would reach 257, beyond the 255-byte limit common to
        // file systems.
        const QString path = dir.filePath(QString(static_cast<int>(length - 4), 'n') + ".png");
        EXPECT_NO_THROW(WriteFileAtomically(path.toStdString(), [](TStream &s) { WriteText(s, "saved"); })) << length;
        EXPECT_EQ(ReadText(path), "saved") << length;
    }
}

// Another writer puts its file at the target while this one writes (here from inside the write). Told to
// keep such a file, the writer drops its own content and says so; told to replace (save-as, after the user's
// answer), it replaces as always. A file there before the write is kept without a write.
TEST(SafeFileWriter, AFileThatAppearsDuringTheWriteIsKeptWhenAsked)
{
    const struct {
        TExistingTarget existing;
        bool thereBefore;
        bool appears;
        bool putInPlace;
        std::string content;
    } cases[] = {
        {TExistingTarget::Keep, false, true, false, "other writer's"},
        {TExistingTarget::Keep, true, false, false, "other writer's"},
        {TExistingTarget::Keep, false, false, true, "mine"},
        {TExistingTarget::Replace, false, true, true, "mine"},
        {TExistingTarget::Replace, true, false, true, "mine"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "keep " << (c.existing == TExistingTarget::Keep) << " there before "
                                        << c.thereBefore << " appears " << c.appears);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.avif");
        // QFile closes when the lambda returns, so the other writer's content is complete before
        // the save goes on.
        const auto otherWriter = [&] {
            QFile other(path);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("other writer's");
        };
        if (c.thereBefore)
            otherWriter();
        bool written = false;
        EXPECT_EQ(WriteFileAtomically(
                      path.toStdString(),
                      [&](TStream &s) {
                          written = true;
                          if (c.appears)
                              otherWriter();
                          WriteText(s, "mine");
                      },
                      c.existing),
                  c.putInPlace);
        // When the file is there before and Keep is asked, the writer callback never runs; in
        // every other case it runs once.
        EXPECT_EQ(written, c.appears || c.putInPlace);
        EXPECT_EQ(ReadText(path), c.content);
        // In every case only out.avif remains, so neither a dropped nor a placed write leaves a
        // temporary file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.avif"});
    }
}

TEST(SafeFileWriter, RenamingWithoutReplacingNeverTakesAnEntrysPlace)
{
    QTemporaryDir dir;
    const auto at = [&](const char *name) { return dir.filePath(name).toStdString(); };
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("other folder"));
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::copy(dir.filePath("file"), dir.filePath("other file")));
    ASSERT_TRUE(QFile::link("nowhere", dir.filePath("dangling")));

    // A file, a folder and a dangling link each count as taken; the link counts even though its
    // target does not exist.
    for (const char *taken : {"other file", "other folder", "dangling"}) {
        SCOPED_TRACE(taken);
        // errno is cleared first, so an EEXIST left over from an earlier call cannot satisfy the
        // check.
        errno = 0;
        EXPECT_FALSE(RenameWithoutReplacing(at("file"), at(taken)));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("file")));
    }
    // A plain rename would put a folder in place of an empty folder; here that also fails with
    // EEXIST.
    EXPECT_FALSE(RenameWithoutReplacing(at("folder"), at("other folder")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(RenameWithoutReplacing(at("file"), at("moved")));
    EXPECT_TRUE(RenameWithoutReplacing(at("folder"), at("moved folder")));
    // The failed renames moved nothing, and the two that succeeded left exactly the new names.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
              QStringList({"dangling", "moved", "moved folder", "other file", "other folder"}));
    // A missing source fails with ENOENT rather than EEXIST, so callers can tell the two failures
    // apart.
    EXPECT_FALSE(RenameWithoutReplacing(at("gone"), at("anything")));
    EXPECT_EQ(errno, ENOENT);
}
