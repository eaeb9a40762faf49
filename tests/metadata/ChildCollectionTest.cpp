// At the limit of processes and threads, children left running are still collected, without a thread each.
#include "ChildProcess.h"
#include "EventLoopWaits.h"
#include "ProcessLimit.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The child's process number: it is left running when its object goes.
pid_t StartAndLeave(const QString &program, const QStringList &arguments)
{
    const std::vector<pid_t> before = testsupport::ChildProcesses();
    {
        TChildProcess child(program, arguments, QString(), TChildProcess::TOutput::Inherited);
        const std::vector<pid_t> after = testsupport::ChildProcesses();
        for (pid_t pid : after)
            if (std::find(before.begin(), before.end(), pid) == before.end())
                return pid;
    }
    return -1;
}

// With one place free under the limit, children are left running one after another: each takes the place
// its predecessor held, and once the limit is lifted the one left last is collected without another start.
[[noreturn]] void LeaveChildrenAtTheLimitAndExit()
{
    if (const std::string failure = testsupport::EnterProcessLimit(1); !failure.empty())
        testsupport::EndChildAsFailed("limit: " + failure);
    for (int round = 0; round < 3; ++round) {
        pid_t pid = -1;
        try {
            pid = StartAndLeave("/bin/sleep", {"0.1"});
        } catch (const EProcessStartError &error) {
            testsupport::EndChildAsFailed("round " + std::to_string(round) + ": " + error.what());
        }
        if (pid < 0 || !testsupport::WaitForChildrenToEnd())
            testsupport::EndChildAsFailed("round " + std::to_string(round) + ": the child did not end");
    }
    if (const std::string failure = testsupport::RaiseProcessLimit(); !failure.empty())
        testsupport::EndChildAsFailed("raise: " + failure);
    StartAndLeave("/bin/sleep", {"0.1"});
    if (!ProcessEventsUntil([] { return testsupport::ChildProcesses().empty(); }, 5000))
        testsupport::EndChildAsFailed(std::to_string(testsupport::ChildProcesses().size()) +
                                      " children left uncollected");
    _exit(0);
}

TEST(ChildrenLeftRunning, AreCollectedAtTheProcessLimitWithoutAThreadEach)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LeaveChildrenAtTheLimitAndExit(), testing::ExitedWithCode(0), "");
}

TEST(ChildrenLeftRunning, AreCollectedOnceTheyEnd)
{
    const pid_t pid = StartAndLeave("/bin/sleep", {"0.1"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProcessEventsUntil([pid] { return !QFile::exists("/proc/" + QString::number(pid)); }, 5000));
}

} // namespace
