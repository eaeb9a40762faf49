// At the limit of processes and threads, a run that gets no thread says so in its memo and ends.
#include "FLProcess.h"
#include "ProcessLimit.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Every run that cannot get a thread: its memo says why, and a sequence's end comes at once.
[[noreturn]] void StartRunsWithoutAThreadAndExit()
{
    QPlainTextEdit memo;
    memo.setPlainText("previous run");
    QPlainTextEdit log;
    log.setPlainText("Not moved: a.jpg");
    bool sequenceEnded = false;
    if (const std::string failure = testsupport::EnterProcessLimit(0); !failure.empty())
        testsupport::EndChildAsFailed("limit: " + failure);
    StartProcessThread("/bin/true", QString(), {}, &memo);
    StartProgramSequence({{"/bin/true", {}, QString()}}, &log, [&] { sequenceEnded = true; });
    const QString why = "Failed to start a thread for the run: Resource temporarily unavailable\n";
    if (memo.toPlainText() != why)
        testsupport::EndChildAsFailed("memo: " + memo.toPlainText().toStdString());
    if (log.toPlainText() != "Not moved: a.jpg\n" + why)
        testsupport::EndChildAsFailed("log: " + log.toPlainText().toStdString());
    if (!sequenceEnded)
        testsupport::EndChildAsFailed("the sequence's end did not come");
    _exit(0);
}

TEST(RunsWithoutAThread, SayWhyAndEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartRunsWithoutAThreadAndExit(), testing::ExitedWithCode(0), "");
}

} // namespace
