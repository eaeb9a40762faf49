#include "AppConfig.h"
#include "ScopedEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ConfigPathCase {
    const char *name;
    std::optional<QByteArray> xdgConfigHome;
    std::optional<QByteArray> home;
    QString configDir;
};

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

TEST(ConfigPaths, ComputingThePathsCreatesNothing)
{
    QTemporaryDir dir;
    ScopedEnvironment environment{{"XDG_CONFIG_HOME", dir.path().toUtf8()}};
    InitConfigPaths();
    EXPECT_FALSE(QDir(dir.filePath("Qor")).exists());
}

} // namespace
