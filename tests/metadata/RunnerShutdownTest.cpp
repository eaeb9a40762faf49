/*
 * Tests what ShutdownWorkerThreads does to running programs. Stub shell programs write their
 * process number into a file, which lets each test find the child and check with ProcessExists
 * whether the shutdown ended it. Runs that write into a memo must stop at once, leave their
 * widgets unchanged afterwards and have their programs ended. A run started without a memo must
 * survive, and the runner must accept new runs after a shutdown. One test repeats the close in a
 * death-test child, whose exit status tells whether both programs ended.
 */
#include "FLProcess.h"
#include "RunnerTestSupport.h"
#include "WorkerThreads.h"
#include "parser_exiftool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

class RunnerShutdownTest : public RunnerTest {
protected:
    void SetUp() override
    {
        // Writes its process number, then keeps talking until it is ended.
        stubs.Add("chatter",
                  R"(echo $$ > "$1"; while :; do echo "Tick                            : $$"; sleep 0.05; done)");
        // exec makes sleep take over the shell's process number, so the number written is the one
        // that keeps running.
        stubs.Add("quiet_sleeper", R"(echo $$ > "$1"; exec sleep 30)");
    }

    // As the program's close path does, once two endless runs talk into the memo; exit status 2 when
    // a program outlives the close (a sanitizer report changes the status too).
    [[noreturn]] void CloseDuringRunsAndExit()
    {
        TExifTargets targets;
        targets.Memo1 = &memo;
        AssignExifTargets(targets);
        // Both runs use chatter with separate pid files, and both write into memo.
        StartProcessThread("chatter", "", {stubs.PathOf("async.pid")}, &memo);
        StartExifListThread("chatter", {stubs.PathOf("listing.pid")}, false);
        const pid_t asyncChild = ProcessNumberWrittenTo(stubs.PathOf("async.pid"));
        const pid_t listingChild = ProcessNumberWrittenTo(stubs.PathOf("listing.pid"));
        // Both process numbers must have been read, and the memo must have received output, before
        // the close counts as made during a run.
        const bool running =
            asyncChild > 0 && listingChild > 0 && ProcessEventsUntil([&] { return !memo.toPlainText().isEmpty(); });
        ShutdownWorkerThreads();
        const bool ended =
            running && ProcessEventsUntil([&] { return !ProcessExists(asyncChild) && !ProcessExists(listingChild); });
        // std::exit skips the destructors of this frame and of the fixture, so the stubs are
        // removed here.
        stubs.Remove();
        // The child exits with 0 only when both runs were going and both programs were gone after
        // the shutdown; EXPECT_EXIT checks this status.
        std::exit(ended ? 0 : 2);
    }

    TStubPrograms stubs;
    QPlainTextEdit memo;
};

TEST_F(RunnerShutdownTest, ShutdownStopsRunsAtOnceAndEndsTheirPrograms)
{
    QTreeWidget list;
    list.setColumnCount(2);
    // After the shutdown this must still be the only row, which shows the stopped listing added
    // nothing to the tree.
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"kept", ""}));
    TExifTargets targets;
    targets.Memo1 = &memo;
    targets.LV_ExifInfo = &list;
    AssignExifTargets(targets);
    QPlainTextEdit ownMemo;
    // The async run writes to its own memo, while the listing's output goes to the registered
    // Memo1.
    StartProcessThread("chatter", "", {stubs.PathOf("async.pid")}, &ownMemo);
    StartExifListThread("chatter", {stubs.PathOf("listing.pid")}, true);
    const pid_t asyncChild = ProcessNumberWrittenTo(stubs.PathOf("async.pid"));
    const pid_t listingChild = ProcessNumberWrittenTo(stubs.PathOf("listing.pid"));
    ASSERT_GT(asyncChild, 0);
    ASSERT_GT(listingChild, 0);
    // Waits until both memos have text, so the shutdown hits runs that are producing output.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !memo.toPlainText().isEmpty() && !ownMemo.toPlainText().isEmpty(); }));

    // With no events processed for a while, the workers wait for the GUI thread when the close comes.
    usleep(300000);
    QElapsedTimer timer;
    timer.start();
    ShutdownWorkerThreads();
    // The chatter programs never end by themselves, so a quick return shows the shutdown ended
    // them rather than waiting for them.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(RunningWorkerCount(), 0);

    const QString memoText = memo.toPlainText();
    const QString ownMemoText = ownMemo.toPlainText();
    // Processes any events queued before the shutdown; none of them may change either memo.
    ProcessEventsFor(300);
    EXPECT_EQ(memo.toPlainText(), memoText);
    EXPECT_EQ(ownMemo.toPlainText(), ownMemoText);
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(0), "kept");
    // The programs must be gone within 3 s of the shutdown.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !ProcessExists(asyncChild) && !ProcessExists(listingChild); }, 3000));
}

TEST_F(RunnerShutdownTest, ProgramEndsCleanlyWhenClosedDuringARun)
{
    // The threadsafe style re-executes the test binary for the death-test child instead of forking
    // the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any standard error text, so only the exit status is checked.
    EXPECT_EXIT(CloseDuringRunsAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RunnerShutdownTest, ProgramsStartedWithoutMemoKeepRunning)
{
    // A null memo starts a run that nothing reads, and the shutdown leaves its program running.
    StartProcessThread("quiet_sleeper", "", {stubs.PathOf("detached.pid")}, nullptr);
    const pid_t child = ProcessNumberWrittenTo(stubs.PathOf("detached.pid"));
    ASSERT_GT(child, 0);
    ShutdownWorkerThreads();
    ProcessEventsFor(300);
    EXPECT_TRUE(ProcessExists(child));
    // Ends the 30-second sleeper here, since nothing else will.
    kill(child, SIGTERM);
}

TEST_F(RunnerShutdownTest, RunsStartedAfterShutdownWorkAsBefore)
{
    StartProcessThread("chatter", "", {stubs.PathOf("first.pid")}, &memo);
    ASSERT_GT(ProcessNumberWrittenTo(stubs.PathOf("first.pid")), 0);
    // Shuts down while chatter is still writing into memo; the new run below uses the same memo.
    ShutdownWorkerThreads();
    stubs.Add("say", "echo again");
    StartProcessThread("say", "", {}, &memo);
    EXPECT_TRUE(WaitForWorkers());
    EXPECT_EQ(memo.toPlainText(), "again\n");
}

} // namespace
