/*
 * Checks what the runners echo to this process's standard output, once with DebugMode on and once
 * with it off. SetUp adds a stub program that prints one line and registers the memo, with the
 * test parameter as DebugMode. EchoOf captures standard output across one run and the wait for its
 * worker. With DebugMode off, every run must echo nothing, so Expected turns each expected echo
 * into an empty array.
 */
#include "FLProcess.h"
#include "RunnerTestSupport.h"
#include "parser_exiftool.h"

#include <QPlainTextEdit>

namespace {

// The line of 34 '=' characters that opens, and for some runs also closes, each echoed header.
const QByteArray Separator(34, '=');

class RunnerEchoTest : public RunnerTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        stubs.Add("say", "printf 'out\\n'");
        TExifTargets targets;
        targets.DebugMode = GetParam();
        targets.Memo1 = &memo;
        AssignExifTargets(targets);
    }

    // What one run wrote to standard output, given how the run is started.
    QByteArray EchoOf(const std::function<void()> &run)
    {
        // The capture must stay in place until WaitForWorkers returns, because the echo of the
        // program's output arrives while the run is still going.
        TStandardOutputCapture capture;
        run();
        EXPECT_TRUE(WaitForWorkers());
        return capture.Text();
    }

    QByteArray Expected(const QByteArray &echo) const { return GetParam() ? echo : QByteArray(); }

    TStubPrograms stubs;
    QPlainTextEdit memo;
};

TEST_P(RunnerEchoTest, AsynchronousRunFramesExecutableAndEachArgument)
{
    EXPECT_EQ(EchoOf([&] {
                  // This runner puts the separator on both sides of the header and one argument
                  // per line, so "b c" stays a single line.
                  StartProcessThread("say", "", {"-a", "b c"}, &memo);
              }),
              Expected(Separator + "\nsay\n-a\nb c\n" + Separator + "\nout\n"));
}

TEST_P(RunnerEchoTest, OneStringRunPrintsExecutableAndStringOnOneLine)
{
    // Both string forms print the program and the whole argument string on one line, with no
    // closing separator.
    EXPECT_EQ(EchoOf([&] { RunExifToolToMemo("say", "-a b", &memo); }), Expected(Separator + "\nsay -a b\nout\n"));
    EXPECT_EQ(EchoOf([&] { StartExifCmdThread("say", "-a b", &memo); }), Expected(Separator + "\nsay -a b\nout\n"));
}

TEST_P(RunnerEchoTest, ListRunPrintsExecutableEachArgumentAndEmptyWorkingFolder)
{
    // The list forms add a "Working Dir" line, which is empty here because no folder is given.
    const QByteArray echo = Separator + "\nsay\n-a\nb\nWorking Dir: \nout\n";
    EXPECT_EQ(EchoOf([&] { RunExifToolListToMemo("say", {"-a", "b"}, &memo); }), Expected(echo));
    EXPECT_EQ(EchoOf([&] { StartExifListThread("say", {"-a", "b"}, false); }), Expected(echo));
}

TEST_P(RunnerEchoTest, RunThatCannotStartEchoesOnlyItsHeader)
{
    // A program that cannot start echoes only its framed header, with no output after it.
    EXPECT_EQ(EchoOf([&] { StartProcessThread("ferolux-no-such-program", "", {"x"}, &memo); }),
              Expected(Separator + "\nferolux-no-such-program\nx\n" + Separator + "\n"));
}

// The name generator turns the parameter into the suffixes On and Off.
INSTANTIATE_TEST_SUITE_P(DebugMode, RunnerEchoTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "On" : "Off"; });

} // namespace
