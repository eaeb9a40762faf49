/*
 * Tests how InitConfigPaths builds CfgDir and CFGFile from XDG_CONFIG_HOME and HOME, each case
 * setting the two variables through ScopedEnvironment for its own scope only. A non-empty
 * XDG_CONFIG_HOME is used first; otherwise HOME's .config folder is used. Exactly one separator
 * joins each part. Computing the paths makes no folders; they appear only when settings are
 * written or CreateTempDirIfConfigExists runs. Names whose bytes are not UTF-8 are kept byte for
 * byte.
 */
#include "AppConfig.h"
#include "ByteNamedFolder.h"
#include "FileHelpers.h"
#include "IniHelpers.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

// nullopt stands for an unset variable and an empty array for one set to nothing; the cases show
// both lead to the same folder.
struct ConfigPathCase {
    const char *name;
    std::optional<QByteArray> xdgConfigHome;
    std::optional<QByteArray> home;
    QString configDir;
};

// Names each case in gtest output by its name alone instead of the bytes of the whole struct.
void PrintTo(const ConfigPathCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConfigPaths : public testing::TestWithParam<ConfigPathCase> {};

TEST_P(ConfigPaths, FollowTheEnvironment)
{
    const ConfigPathCase &c = GetParam();
    ScopedEnvironment environment{{"XDG_CONFIG_HOME", c.xdgConfigHome}, {"HOME", c.home}};
    InitConfigPaths();
    EXPECT_EQ(CfgDir, c.configDir);
    EXPECT_EQ(CFGFile, c.configDir + "Ferolux2.cfg");
}

// Example: "/tmp/x/" already ends in a separator, so none is added and the folder is
// "/tmp/x/Qor/Ferolux2/"; with HOME empty the path stays relative, ".config/Qor/Ferolux2/".
INSTANTIATE_TEST_SUITE_P(
    Environments, ConfigPaths,
    testing::Values(ConfigPathCase{"XdgSet", "/tmp/x", "/home/user", "/tmp/x/Qor/Ferolux2/"},
                    ConfigPathCase{"XdgWithSeparator", "/tmp/x/", "/home/user", "/tmp/x/Qor/Ferolux2/"},
                    ConfigPathCase{"XdgWithBackslash", "C:\\cfg\\", std::nullopt, "C:\\cfg\\Qor/Ferolux2/"},
                    ConfigPathCase{"XdgEmpty", "", "/home/user", "/home/user/.config/Qor/Ferolux2/"},
                    ConfigPathCase{"XdgUnset", std::nullopt, "/home/user", "/home/user/.config/Qor/Ferolux2/"},
                    ConfigPathCase{"HomeWithSeparator", std::nullopt, "/home/user/",
                                   "/home/user/.config/Qor/Ferolux2/"},
                    ConfigPathCase{"HomeEmpty", std::nullopt, "", ".config/Qor/Ferolux2/"},
                    ConfigPathCase{"NothingSet", std::nullopt, std::nullopt, ".config/Qor/Ferolux2/"}),
    [](const testing::TestParamInfo<ConfigPathCase> &info) { return info.param.name; });

TEST(ConfigPaths, HomeDirectoryGetsOneTrailingSeparator)
{
    {
        ScopedEnvironment environment{{"HOME", "/home/user"}};
        EXPECT_EQ(GetHomeDir(), "/home/user/");
    }
    {
        ScopedEnvironment environment{{"HOME", ""}};
        EXPECT_EQ(GetHomeDir(), "");
    }
}

// Only the parent of the would-be folder exists, so a Qor folder inside it would show that
// InitConfigPaths made directories.
TEST(ConfigPaths, ComputingThePathsCreatesNothing)
{
    QTemporaryDir dir;
    ScopedEnvironment environment{{"XDG_CONFIG_HOME", dir.path().toUtf8()}};
    InitConfigPaths();
    EXPECT_FALSE(QDir(dir.filePath("Qor")).exists());
}

// Reads the whole file in binary so line ends compare exactly; a file that cannot be opened gives
// an empty string.
std::string FileText(const QByteArray &path)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A variable whose bytes are no UTF-8 names its folder as it stands: the settings there are read, and
// writes go into it (making what is missing) rather than into a look-alike folder.
TEST(ConfigPaths, BytesThatAreNoUtf8NameTheirOwnFolder)
{
    // A byte-named temporary folder, so it and the odd-named folders made inside it are removed at
    // the end.
    testsupport::TByteNamedTemporaryDir scratch;
    const QByteArray base = QFile::encodeName(scratch.path());
    const struct {
        const char *name;
        std::optional<QByteArray> xdgConfigHome;
        std::optional<QByteArray> home;
        QByteArray configDir;
        // The settings the folder holds before, if it is there.
        const char *stored;
    } cases[] = {
        {"XDG_CONFIG_HOME", base + "/cfg\xE9", "/home/user", base + "/cfg\xE9/Qor/Ferolux2/", "Image"},
        {"HOME", std::nullopt, base + "/home\xFF", base + "/home\xFF/.config/Qor/Ferolux2/", nullptr},
    };
    for (const auto &c : cases) {
        ScopedEnvironment environment{{"XDG_CONFIG_HOME", c.xdgConfigHome}, {"HOME", c.home}};
        InitConfigPaths();
        EXPECT_EQ(FileNameBytes(CfgDir), c.configDir) << c.name;
        EXPECT_EQ(FileNameBytes(CFGFile), c.configDir + "Ferolux2.cfg") << c.name;
        // Only the XDG case seeds a settings file, so reading it back shows that the byte-named
        // path reaches the existing file before it is overwritten.
        if (c.stored) {
            std::filesystem::create_directories(c.configDir.toStdString());
            std::ofstream(c.configDir.toStdString() + "Ferolux2.cfg") << "[Settings]\nStartup=" << c.stored << "\n";
            EXPECT_EQ(GetIniString("Settings", "Startup", "Explorer", CFGFile), c.stored) << c.name;
        }
        SetIniString("Settings", "Startup", "Explorer", CFGFile);
        EXPECT_EQ(FileText(c.configDir + "Ferolux2.cfg"), "[Settings]\nStartup=Explorer\n") << c.name;
        // Runs after SetIniString so that the settings file is there; Temp must then appear in the
        // same byte-named folder.
        CreateTempDirIfConfigExists();
        EXPECT_TRUE(std::filesystem::is_directory(c.configDir.toStdString() + "Temp")) << c.name;
    }
    // The only entries made are the two named by the variables' own bytes.
    std::vector<std::string> made;
    // Lists base itself, so a look-alike folder made by a lossy conversion of either name would
    // show up as a third entry.
    for (const auto &entry : std::filesystem::directory_iterator(base.toStdString()))
        made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"cfg\xE9", "home\xFF"}));
}

} // namespace
