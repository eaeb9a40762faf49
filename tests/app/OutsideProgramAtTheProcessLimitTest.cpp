// The media player and the desktop's opener at the limit of processes: with a place free they start and the
// program goes on; with none the message says why.
#include "Exceptions.h"
#include "ImageLoader.h"
#include "ProcessLimit.h"
#include "ScopedEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The message of what `open` raised, empty when it raised nothing.
std::string FailureOf(void (*open)(const QString &), const QString &path)
{
    try {
        open(path);
    } catch (const Exception &error) {
        return error.what();
    }
    return {};
}

[[noreturn]] void OpenAtTheLimitAndExit(const QString &path)
{
    if (const std::string failure = testsupport::EnterProcessLimit(0); !failure.empty())
        testsupport::EndChildAsFailed("limit: " + failure);
    const std::string player = FailureOf(PlayWithExternalPlayer, path);
    if (player != "The media player \"mpv\" could not be started: Resource temporarily unavailable.")
        testsupport::EndChildAsFailed("player: " + player);
    const std::string opener = FailureOf(OpenWithDefaultApplication, path);
    if (opener !=
        "No application could be started to open \"" + path.toStdString() + "\": Resource temporarily unavailable.")
        testsupport::EndChildAsFailed("opener: " + opener);

    if (const std::string failure = testsupport::EnterProcessLimit(1); !failure.empty())
        testsupport::EndChildAsFailed("limit: " + failure);
    for (int round = 0; round < 2; ++round) {
        for (auto open : {PlayWithExternalPlayer, OpenWithDefaultApplication}) {
            if (const std::string failure = FailureOf(open, path); !failure.empty())
                testsupport::EndChildAsFailed("one place free: " + failure);
            // The next start needs the place this program held.
            if (!testsupport::WaitForChildrenToEnd())
                testsupport::EndChildAsFailed("a program did not end");
        }
    }
    _exit(0);
}

TEST(OutsideProgramAtTheProcessLimit, StartsWhileAPlaceIsFreeAndSaysWhyWhenNoneIs)
{
    QTemporaryDir programs;
    for (const char *name : {"mpv", "xdg-open"})
        ASSERT_TRUE(QFile::link("/bin/true", programs.filePath(name)));
    ScopedEnvironment path{{"PATH", QFile::encodeName(programs.path())}};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OpenAtTheLimitAndExit("/tmp/clip.mkv"), testing::ExitedWithCode(0), "");
}

} // namespace
