#include "ByteNamedFolder.h"
#include "ChildProcess.h"
#include "FLProcess.h"
#include "RunnerTestSupport.h"
#include "TextConversion.h"
#include "WithoutRootOverride.h"
#include "WorkerThreads.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>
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

// A program's warnings and errors are what tells a failed move from a done one.
TEST_F(ProcessRunnerTest, StandardErrorArrivesInOrderWithTheOutputAndNeverBlocks)
{
    // More on standard error than a pipe holds, so an unread stream would stop the program.
    stubs.Add("noisy", "echo out1; echo err1 >&2; echo out2; yes 'a line of an error' | head -n 20000 >&2; echo done");
    QString expected = "out1\nerr1\nout2\n";
    for (int i = 0; i < 20000; ++i)
        expected += "a line of an error\n";
    expected += "done\n";
    EXPECT_EQ(RunAsynchronously("noisy", {}), expected);
    RunExifToolListToMemo("noisy", {}, &memo);
    EXPECT_EQ(memo.toPlainText(), expected);
    memo.clear();
    StartProgramSequence({{"noisy", {}, {}}}, &memo, {});
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(memo.toPlainText(), expected);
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

// A name that is no UTF-8 travels in the text as U+DC80..U+DCFF, one unit per byte; every way of starting a program
// hands it over as the name's own bytes, in the arguments and as the working folder.
TEST_F(ProcessRunnerTest, NamesThatAreNoUtf8ReachEveryProgramAsTheirOwnBytes)
{
    testsupport::TByteNamedTemporaryDir scratch;
    const QByteArray scratchPath = QFile::encodeName(QDir(scratch.path()).canonicalPath());
    const QByteArray folder = scratchPath + "/w\xff";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = scratchPath + "/a\xff\xfe.jpg";
    const auto text = [](const QByteArray &bytes) {
        return QStringView(FileNameBytesToUtf16({bytes.constData(), static_cast<size_t>(bytes.size())})).toString();
    };
    const QString record = stubs.PathOf("record");
    stubs.Add("record_run", "{ pwd -P; printf '%s\\n' \"$@\"; } >\"" + QFile::encodeName(record) + ".part\"; mv \"" +
                                QFile::encodeName(record) + ".part\" \"" + QFile::encodeName(record) + "\"");
    const QByteArray current = QFile::encodeName(QDir::current().canonicalPath());
    const auto recorded = [&] {
        EXPECT_TRUE(ProcessEventsUntil([&] { return QFile::exists(record); }));
        QFile recordFile(record);
        EXPECT_TRUE(recordFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = recordFile.readAll();
        QFile::remove(record);
        return bytes;
    };

    RunExifToolListToMemo("record_run", {text(file), "-plain"}, &memo);
    EXPECT_EQ(recorded(), current + "\n" + file + "\n-plain\n");
    StartProcessThread("record_run", text(folder), {text(file)}, nullptr);
    EXPECT_EQ(recorded(), folder + "\n" + file + "\n");
    StartProcessThread("record_run", text(folder), {text(file)}, &memo);
    EXPECT_EQ(recorded(), folder + "\n" + file + "\n");
    StartProgramSequence({{"record_run", {text(file)}, text(folder)}}, &memo, {});
    EXPECT_EQ(recorded(), folder + "\n" + file + "\n");
    EXPECT_TRUE(WaitForWorkers());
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

// Only a program that cannot be started is reported as one; a folder it cannot start in is named as the
// cause, with the system's reason.
TEST_F(ProcessRunnerTest, AFolderThatCannotBeEnteredIsNamedAsTheCause)
{
    QTemporaryDir dir;
    const QString removed = dir.filePath("removed");
    ASSERT_TRUE(QDir().mkdir(removed));
    ASSERT_TRUE(QDir().rmdir(removed));
    const QString closed = dir.filePath("closed");
    ASSERT_TRUE(QDir().mkdir(closed));
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0600), 0);
    const QString file = WriteData("file", "not a folder");
    const struct {
        QString program;
        QString folder;
        int error;
        QString message;
    } cases[] = {
        {"print_folder", removed, ENOENT,
         "Unable to enter folder \"" + removed + "\" to run \"print_folder\": No such file or directory"},
        {"print_folder", closed, EACCES,
         "Unable to enter folder \"" + closed + "\" to run \"print_folder\": Permission denied"},
        {"print_folder", file, ENOTDIR,
         "Unable to enter folder \"" + file + "\" to run \"print_folder\": Not a directory"},
        {"ferolux-no-such-program", dir.path(), ENOENT,
         "Failed to execute \"ferolux-no-such-program\": No such file or directory"},
    };
    testsupport::WithoutRootOverride([&] {
        for (const auto &c : cases) {
            try {
                TChildProcess child(c.program, {}, c.folder, TChildProcess::TOutput::Piped);
                ADD_FAILURE() << "started in " << c.folder.toStdString();
            } catch (const EProcessStartError &error) {
                EXPECT_EQ(error.what(), c.message.toStdString());
                EXPECT_EQ(error.ErrorCode(), c.error) << c.message.toStdString();
            }
        }
    });
    // As a rename or an organise run logs it.
    StartProgramSequence({{"print_folder", {}, removed}}, &memo, {});
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(memo.toPlainText(), cases[0].message + "\n");
}

// Every line a program printed was kept, in the memo and in the run's text that a listing parses: a million
// lines took a gigabyte. The run keeps its bounded share, then a line that says the rest was left out, and
// ends the program instead of reading on; output within the bound is kept whole.
TEST_F(ProcessRunnerTest, RunKeepsItsBoundedShareOfTheOutputAndEndsTheProgram)
{
    stubs.Add("numbered_lines", R"(echo $$ > "$2"; seq "$1" | sed 's/^/Row: /'; touch "$3")");
    // A program whose last lines fit into the pipe may have finished before the run reads past the bound.
    enum class TEnd { Finished, Ended, EitherWay };
    struct Case {
        qsizetype printed;
        QStringList lastLines;
        TEnd end;
    };
    const QString limit = QString::number(RunOutputLineLimit);
    const Case cases[] = {
        {RunOutputLineLimit, {"Row: " + limit, ""}, TEnd::Finished},
        {RunOutputLineLimit + 1, {"Row: " + limit, RunOutputCutLine, ""}, TEnd::EitherWay},
        {1'000'000, {"Row: " + limit, RunOutputCutLine, ""}, TEnd::Ended},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printed);
        const QString pidFile = stubs.PathOf(QString("%1.pid").arg(c.printed));
        const QString finished = stubs.PathOf(QString("%1.finished").arg(c.printed));
        const QString runText = RunArgumentListToMemo(TExifTargets(), "numbered_lines",
                                                      {QString::number(c.printed), pidFile, finished}, &memo);
        const QStringList lines = runText.split('\n');
        ASSERT_EQ(lines.size(), RunOutputLineLimit + c.lastLines.size() - 1);
        EXPECT_EQ(lines.first(), "Row: 1");
        EXPECT_EQ(lines.mid(RunOutputLineLimit - 1), c.lastLines);
        EXPECT_EQ(memo.toPlainText(), runText);

        const pid_t child = ProcessNumberWrittenTo(pidFile);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !ProcessExists(child); })) << "ended and collected";
        if (c.end != TEnd::EitherWay) {
            EXPECT_EQ(QFile::exists(finished), c.end == TEnd::Finished);
        }
    }
}

// One line without end is kept up to the bound in characters; the memo shows it cut as any long line.
TEST_F(ProcessRunnerTest, LineWithoutEndIsKeptUpToTheCharacterBound)
{
    stubs.Add("one_line", R"(echo $$ > "$1"; yes | tr -d '\n' | head -c 20000000; touch "$2")");
    const QString pidFile = stubs.PathOf("one_line.pid");
    const QString finished = stubs.PathOf("one_line.finished");

    const QString runText = RunArgumentListToMemo(TExifTargets(), "one_line", {pidFile, finished}, &memo);
    const QString cutLine = QString::fromLatin1(RunOutputCutLine);
    EXPECT_EQ(runText.size(), RunOutputCharacterLimit + 1 + cutLine.size() + 1);
    EXPECT_EQ(runText.count(u'y'), RunOutputCharacterLimit);
    EXPECT_TRUE(runText.endsWith("y\n" + cutLine + "\n"));
    EXPECT_EQ(memo.toPlainText(),
              QString(MemoLineLimit, u'y') + QString::fromLatin1(MemoLineCutMark) + "\n" + cutLine + "\n");

    const pid_t child = ProcessNumberWrittenTo(pidFile);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !ProcessExists(child); })) << "ended and collected";
    EXPECT_FALSE(QFile::exists(finished));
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

namespace {

struct MemoCutCase {
    qsizetype lastLineLength;
    QString text;
    QString shown;
};

const QString Mark = QString::fromLatin1(MemoLineCutMark);

QString Letters(qsizetype count)
{
    return QString(count, u'a');
}

TEST(MemoLineCut, LinesAreCutAtTheLimitWithOneMark)
{
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    const MemoCutCase cases[] = {
        {0, "abc\ndef", "abc\ndef"},
        {0, Letters(MemoLineLimit), Letters(MemoLineLimit)},
        {0, Letters(MemoLineLimit + 1) + "\nnext", Letters(MemoLineLimit) + Mark + "\nnext"},
        {MemoLineLimit - 2, "abcd\nxy", "ab" + Mark + "\nxy"},
        {MemoLineLimit, "x", Mark},
        {MemoLineLimit, "\n", "\n"},
        // A line cut already takes nothing more, up to its end.
        {MemoLineLimit + Mark.size(), "more\nnext", "\nnext"},
        {MemoLineLimit - 1, "ab\rcd", "a" + Mark + "\rcd"},
        // A character of two units is not split.
        {MemoLineLimit - 1, smiley, Mark},
    };
    for (const MemoCutCase &c : cases) {
        SCOPED_TRACE(c.lastLineLength);
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(MemoTextToAppend(c.lastLineLength, c.text), c.shown);
    }
}

// The memo lays out the line that receives text again at each change; a line cut at the limit keeps that
// work bounded however long the program's line is, while the run's own text keeps the whole line.
TEST_F(ProcessRunnerTest, OneLongLineCostsTheMemoWorkBoundedByTheLimit)
{
    constexpr int LineLength = 1'000'000;
    stubs.Add("long_line", "head -c " + QByteArray::number(LineLength) + " /dev/zero | tr '\\0' a; printf '\\nend\\n'");
    qint64 laidOut = 0;
    QObject::connect(memo.document(), &QTextDocument::contentsChange, [&](int position, int, int added) {
        laidOut += memo.document()->findBlock(position).length() + added;
    });
    const QString shown = Letters(MemoLineLimit) + Mark + "\nend\n";

    const QString runText = RunArgumentListToMemo(TExifTargets(), "long_line", {}, &memo);
    EXPECT_EQ(runText.size(), LineLength + 5);
    EXPECT_EQ(memo.toPlainText(), shown);
    EXPECT_LT(laidOut, 10 * MemoLineLimit);

    memo.clear();
    laidOut = 0;
    StartProgramSequence({{"long_line", {}, {}}}, &memo, {});
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(memo.toPlainText(), shown);
    EXPECT_LT(laidOut, 10 * MemoLineLimit);
}

} // namespace
