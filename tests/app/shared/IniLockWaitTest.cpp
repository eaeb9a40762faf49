#include "Exceptions.h"
#include "IniFile.h"
#include "IniHelpers.h"
#include "IniKeyWriterProcess.h"

#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using Objects = testsupport::IniKeyWriterProcess::Objects;
using Clock = std::chrono::steady_clock;

constexpr int OtherKeys = 20;

int KeysKept(const QString &path)
{
    const TIniFile ini(path);
    int kept = 0;
    for (int i = 0; i < OtherKeys; ++i)
        kept += ini.ReadInteger("Other", "Key" + QString::number(i), -1) == i;
    return kept;
}

// Another running copy stopped (Ctrl+Z) in the middle of storing its settings holds the file: a write waits
// for it a little, then is refused with a message naming the file, and the window making it answers again.
// The other copy, let go, stores its keys, and the refused one is not stored.
TEST(IniLockWait, AWriteWhileAStoppedCopyHoldsTheFileIsRefusedWithinTheWait)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Qor/Ferolux2/Ferolux2.cfg");
    SetIniString("Settings", "Startup", "Image", path);
    testsupport::IniKeyWriterProcess otherCopy(path, "Other", "Key", OtherKeys, Objects::AllInOneWriteStoppedInside);
    otherCopy.Start();
    ASSERT_TRUE(otherCopy.WaitUntilStopped());
    Clock::duration waited{};
    {
        // Were the write to wait for the copy, it would wait until this lets it go.
        const testsupport::ContinueLater watchdog(otherCopy, std::chrono::seconds(20));
        const auto start = Clock::now();
        try {
            SetIniString("Settings", "Startup", "Explorer", path);
            ADD_FAILURE() << "the write was not refused";
        } catch (const EStreamError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()),
                      "Another running copy of the program holds \"" + QStringLiteral("\u2068") + path +
                          QStringLiteral("\u2069") + "\"; the change was not stored.");
        }
        waited = Clock::now() - start;
    }
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_TRUE(otherCopy.Succeeded());
    EXPECT_EQ(KeysKept(path), OtherKeys);
    EXPECT_EQ(GetIniString("Settings", "Startup", "", path), "Image");
}

// A copy that goes on within the wait is waited for: the write is made after the copy's, keeping its keys.
TEST(IniLockWait, AWriteWaitsForACopyThatGoesOnSoon)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Qor/Ferolux2/Ferolux2.cfg");
    testsupport::IniKeyWriterProcess otherCopy(path, "Other", "Key", OtherKeys, Objects::AllInOneWriteStoppedInside);
    otherCopy.Start();
    ASSERT_TRUE(otherCopy.WaitUntilStopped());
    {
        const testsupport::ContinueLater resume(otherCopy, std::chrono::milliseconds(300));
        SetIniString("Settings", "Startup", "Explorer", path);
    }
    EXPECT_TRUE(otherCopy.Succeeded());
    EXPECT_EQ(KeysKept(path), OtherKeys);
    EXPECT_EQ(GetIniString("Settings", "Startup", "", path), "Explorer");
}

} // namespace
