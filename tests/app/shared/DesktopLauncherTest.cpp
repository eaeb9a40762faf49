#include "DesktopLauncher.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <set>

namespace {

// Starts nothing; records each attempt and succeeds only for the programs it is told exist. The first
// attempt fails as at the process limit, the others as programs not found.
struct FakeStarter {
    std::set<QString> installed;
    std::vector<QStringList> attempts;

    ProgramStarter Starter()
    {
        return [this](const QString &program, const QStringList &arguments) {
            attempts.push_back(QStringList{program} + arguments);
            if (installed.count(program) > 0)
                return ProgramStart{};
            return ProgramStart{attempts.size() == 1 ? EAGAIN : ENOENT};
        };
    }
};

struct OpenerCase {
    std::set<QString> installed;
    std::vector<QStringList> expectedAttempts;
    bool opened;
};

// The programs the case has installed.
void PrintTo(const OpenerCase &c, std::ostream *os)
{
    if (c.installed.empty())
        *os << "none";
    for (const QString &program : c.installed)
        *os << (&program == &*c.installed.begin() ? "" : " ") << program.toStdString();
}

class OpenURLFallbacks : public testing::TestWithParam<OpenerCase> {};

TEST_P(OpenURLFallbacks, TriesTheOpenersInOrder)
{
    FakeStarter starter;
    starter.installed = GetParam().installed;
    const QString url = "mailto:someone@example.org;rm -rf ~";
    const ProgramStart opened = OpenURL(url, starter.Starter());
    EXPECT_EQ(static_cast<bool>(opened), GetParam().opened);
    // What failed is told by the desktop's own opener.
    EXPECT_EQ(opened.error, GetParam().opened ? 0 : EAGAIN);
    std::vector<QStringList> expected;
    for (QStringList attempt : GetParam().expectedAttempts)
        expected.push_back(attempt << url);
    EXPECT_EQ(starter.attempts, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OpenURLFallbacks,
    testing::Values(OpenerCase{{"xdg-open", "gnome-open"}, {{"xdg-open"}}, true},
                    OpenerCase{{"kfmclient"}, {{"xdg-open"}, {"kfmclient", "exec"}}, true},
                    OpenerCase{{"gnome-open"}, {{"xdg-open"}, {"kfmclient", "exec"}, {"gnome-open"}}, true},
                    OpenerCase{{}, {{"xdg-open"}, {"kfmclient", "exec"}, {"gnome-open"}}, false}));

TEST(OpenURL, ReallyStartsAProgramWithoutAShell)
{
    const ProgramStart missing = StartDetachedProgram("/nonexistent/opener", {"https://example.org/"});
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Cause(), "No such file or directory");
    EXPECT_TRUE(StartDetachedProgram("/bin/true", {"https://example.org/;false"}));
}

} // namespace
