/*
 * Checks how the temporary folder under the configuration folder gets made.
 * CreateTempDirIfConfigExists adds "Temp" only when the configuration folder already exists and
 * can be called again without harm. ForceTempDir builds every missing level, returns the folder
 * with a trailing slash, and throws EInOutError when it cannot. Each test points the global CfgDir
 * into a fresh temporary root and restores it afterwards.
 */
#include "TempDir.h"
#include "AppConfig.h"
#include "FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TempDirTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        saved_ = CfgDir;
        // The path is only named, not created, so each test starts without any configuration
        // folder.
        CfgDir = root_.filePath("config/Qor/Ferolux2/");
    }
    void TearDown() override { CfgDir = saved_; }

    QTemporaryDir root_;
    QString saved_;
};

TEST_F(TempDirTest, StartUpCreatesNothingOnAFreshConfiguration)
{
    CreateTempDirIfConfigExists();
    EXPECT_FALSE(QDir(root_.filePath("config")).exists());

    ASSERT_TRUE(QDir().mkpath(CfgDir));
    CreateTempDirIfConfigExists();
    EXPECT_TRUE(QDir(CfgDir + "Temp").exists());
    CreateTempDirIfConfigExists();
    EXPECT_TRUE(QDir(CfgDir + "Temp").exists());
}

TEST_F(TempDirTest, ForceTempDirMakesEveryMissingFolder)
{
    const QString folder = ForceTempDir();
    EXPECT_EQ(folder, CfgDir + "Temp/");
    ASSERT_TRUE(QDir(folder).exists());
    QFile list(folder + "TempFileList.txt");
    EXPECT_TRUE(list.open(QIODevice::WriteOnly));
    EXPECT_EQ(ForceTempDir(), folder);
}

TEST_F(TempDirTest, ForceTempDirReportsAFolderThatCannotBeMade)
{
    // A plain file where the "config" folder should be makes every deeper folder impossible to
    // create.
    QFile blocker(root_.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(ForceTempDir(), EInOutError);
}

} // namespace
