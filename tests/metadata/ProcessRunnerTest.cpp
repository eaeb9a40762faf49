#include "ChildProcess.h"
#include "FLProcess.h"
#include "RunnerTestSupport.h"
#include "WorkerThreads.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

class ProcessRunnerTest : public RunnerTest {
protected:
    void SetUp() override
    {
        stubs.Add("print_file", R"(cat "$1")");
        stubs.Add("print_arguments", R"(printf '%s\n' "$#" "$@")");
        stubs.Add("print_folder", "pwd -P");
    }

    QString WriteData(const QString &name, const QByteArray &bytes)
    {
        QFile file(stubs.PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Runs the program asynchronously into the memo and waits for the run to end.
    QString RunAsynchronously(const QString &program, const QStringList &arguments, const QString &folder = {})
    {
        StartProcessThread(program, folder, arguments, &memo);
        EXPECT_TRUE(WaitForWorkers());
        return memo.toPlainText();
    }

    TStubPrograms stubs;
    QPlainTextEdit memo;
};

QByteArray PatternOf(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i) + (i % 7 == 6 ? '\n' : ' ');
    return bytes.left(size);
}

TEST_F(ProcessRunnerTest, MemoHoldsTheWholeOutputWhateverItsSize)
{
    for (int size : {0, 2047, 2048, 2049, 100 * 1024}) {
        SCOPED_TRACE(size);
        const QByteArray output = PatternOf(size);
        const QString data = WriteData("data", output);
        memo.setPlainText("left from before");
        EXPECT_EQ(RunAsynchronously("print_file", {data}), QString::fromLatin1(output));
        memo.setPlainText("left from before");
        RunExifToolListToMemo("print_file", {data}, &memo);
        EXPECT_EQ(memo.toPlainText(), QString::fromLatin1(output));
    }
}

TEST_F(ProcessRunnerTest, OutputWrittenJustBeforeExitArrivesLast)
{
    stubs.Add("late_output", "printf 'early\\n'; sleep 0.3; printf 'late'");
    EXPECT_EQ(RunAsynchronously("late_output", {}), "early\nlate");
    RunExifToolListToMemo("late_output", {}, &memo);
    EXPECT_EQ(memo.toPlainText(), "early\nlate");
}

TEST_F(ProcessRunnerTest, CharacterSplitBetweenTwoReadsArrivesWhole)
{
    // The first read ends after the first byte of "é".
    stubs.Add("split_character", "head -c 2047 /dev/zero | tr '\\0' a; printf '\\303'; sleep 0.3; printf '\\251!'");
    const QString expected = QString(2047, u'a') + QString::fromUtf8("é!");
    EXPECT_EQ(RunAsynchronously("split_character", {}), expected);
    RunExifToolListToMemo("split_character", {}, &memo);
    EXPECT_EQ(memo.toPlainText(), expected);
}

TEST_F(ProcessRunnerTest, StandardErrorNeitherShowsNorBlocks)
{
    stubs.Add("noisy", "head -c 1000000 /dev/zero >&2; echo done");
    EXPECT_EQ(RunAsynchronously("noisy", {}), "done\n");
}

TEST_F(ProcessRunnerTest, ArgumentsReachTheProgramOneByOne)
{
    EXPECT_EQ(RunAsynchronously("print_arguments", {"-a", "two words", ""}), "3\n-a\ntwo words\n\n");
    RunExifToolListToMemo("print_arguments", {"two words", "*"}, &memo);
    EXPECT_EQ(memo.toPlainText(), "2\ntwo words\n*\n");
    // The whole argument string is one argument, blanks and all.
    RunExifToolToMemo("print_arguments", "-model two words", &memo);
    EXPECT_EQ(memo.toPlainText(), "1\n-model two words\n");
}

TEST_F(ProcessRunnerTest, EachRunStartsInItsFolder)
{
    QTemporaryDir treeFolder;
    TExifTargets targets;
    targets.ShellTreeFolder = [&] { return treeFolder.path(); };
    AssignExifTargets(targets);
    const QString current = QDir::current().canonicalPath();

    EXPECT_EQ(RunAsynchronously("print_folder", {}, stubs.Folder()), QDir(stubs.Folder()).canonicalPath() + "\n");
    EXPECT_EQ(RunAsynchronously("print_folder", {}), current + "\n");
    RunExifToolToMemo("print_folder", "", &memo);
    EXPECT_EQ(memo.toPlainText(), QDir(treeFolder.path()).canonicalPath() + "\n");
    RunExifToolListToMemo("print_folder", {}, &memo);
    EXPECT_EQ(memo.toPlainText(), current + "\n");
}

TEST_F(ProcessRunnerTest, ProgramThatCannotStartLeavesTheMemoCleared)
{
    QFile notExecutable(stubs.PathOf("not_executable"));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.write("#!/bin/sh\necho never\n");
    notExecutable.close();
    for (const QString program : {"ferolux-no-such-program", "not_executable", "/no/such/folder/program"}) {
        SCOPED_TRACE(program.toStdString());
        memo.setPlainText("left from before");
        EXPECT_EQ(RunAsynchronously(program, {"x"}), "");

        memo.setPlainText("left from before");
        EXPECT_THROW(RunExifToolToMemo(program, "x", &memo), EProcessStartError);
        EXPECT_EQ(memo.toPlainText(), "");
        memo.setPlainText("left from before");
        EXPECT_THROW(RunExifToolListToMemo(program, {"x"}, &memo), EProcessStartError);
        EXPECT_EQ(memo.toPlainText(), "");
    }
}

TEST_F(ProcessRunnerTest, MissingWorkingFolderCountsAsFailedStart)
{
    memo.setPlainText("left from before");
    EXPECT_EQ(RunAsynchronously("print_folder", {}, stubs.PathOf("missing")), "");
}

TEST_F(ProcessRunnerTest, MemoChangesOnlyOnTheGuiThread)
{
    QSet<QThread *> changedOn;
    QObject::connect(&memo, &QPlainTextEdit::textChanged, [&] { changedOn.insert(QThread::currentThread()); });
    const QString data = WriteData("data", PatternOf(10000));

    StartProcessThread("print_file", "", {data}, &memo);
    ASSERT_TRUE(WaitForWorkers());
    std::atomic<bool> finished = false;
    std::thread other([&] {
        RunExifToolListToMemo("print_file", {data}, &memo);
        finished = true;
    });
    EXPECT_TRUE(ProcessEventsUntil([&] { return finished.load(); }));
    other.join();
    EXPECT_EQ(memo.toPlainText(), QString::fromLatin1(PatternOf(10000)));
    EXPECT_EQ(changedOn, QSet<QThread *>{QThread::currentThread()});
}

TEST_F(ProcessRunnerTest, RunWithoutMemoIsOnlyStarted)
{
    // The program cannot end before the test opens the gate, however slowly anything runs.
    stubs.Add("gated_marker", R"(while [ ! -e "$2" ]; do sleep 0.02; done; echo from-child; touch "$1")");
    const QString marker = stubs.PathOf("marker");
    const QString gate = stubs.PathOf("gate");
    TExifTargets targets;
    targets.DebugMode = true;
    AssignExifTargets(targets);
    TStandardOutputCapture capture;

    StartProcessThread("gated_marker", "", {marker, gate}, nullptr);
    // The worker is gone while the program still waits.
    EXPECT_TRUE(WaitForWorkers());
    EXPECT_FALSE(QFile::exists(marker));
    ASSERT_TRUE(QFile(gate).open(QIODevice::WriteOnly));
    EXPECT_TRUE(ProcessEventsUntil([&] { return QFile::exists(marker); }));
    // The program wrote to this program's own output; nothing was echoed around it.
    EXPECT_EQ(capture.Text(), "from-child\n");
}

} // namespace
