#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A write that reaches the file-size limit fails with the file's name and the reason, and the program goes
// on: the system's signal for the limit would end it half-way and leave its hidden file behind.
TEST(WriteAtFileSizeLimit, FailsNamingTheFileAndTheProgramGoesOn)
{
    constexpr int Limit = 64 * 1024;
    for (const int bytes : {2 * Limit, Limit / 2}) {
        QTemporaryDir dir;
        const QString file = dir.filePath("out.bmp");
        const bool fits = bytes <= Limit;
        QProcess writer;
        writer.start(FEROLUX_BINARY_DIR "/tests/file_size_limited_writer",
                     {file, QString::number(Limit), QString::number(bytes)});
        ASSERT_TRUE(writer.waitForFinished(60000)) << bytes;
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit) << bytes;
        EXPECT_EQ(writer.exitCode(), 0) << bytes;
        EXPECT_EQ(QString::fromUtf8(writer.readAllStandardOutput()),
                  fits ? "written\n" : "Unable to write file \"" + file + "\": File too large\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), fits ? QStringList{"out.bmp"} : QStringList())
            << bytes;
    }
}

} // namespace
