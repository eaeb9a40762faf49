#include "SafeFileWriter.h"
#include "Exceptions.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void WriteText(TStream &stream, const std::string &text)
{
    stream.WriteBuffer(text.data(), text.size());
}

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
    WriteFileAtomically(path.toStdString(), [](TStream &s) { WriteText(s, "old content"); });

    EXPECT_THROW(WriteFileAtomically(path.toStdString(),
                                     [](TStream &s) {
                                         WriteText(s, "half");
                                         throw Exception("writer failed midway");
                                     }),
                 Exception);
    EXPECT_EQ(ReadText(path), "old content");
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
