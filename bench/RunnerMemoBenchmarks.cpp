// An outside program's output shown in a memo, as the explorer's listings and the batch window's log show it:
// one line of 1 MB (a PNG whose text chunk holds a megabyte, listed by exiftool), next to the same bytes in
// lines of 100 characters. The memo lays out the line receiving text again at each block, so the long line
// is shown cut; both rows should cost about the same. Nothing outside the program shows output this way, so
// there is no peer.
#include "FLProcess.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

namespace {

constexpr int OutputSize = 1'000'000;

// The memo needs the widgets' application; it is made once, off any screen.
bool HaveWidgets()
{
    if (!QCoreApplication::instance()) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "benchmarks";
        static char *argv[] = {name, nullptr};
        static QApplication application(argc, argv);
    }
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

void ShowOutput(benchmark::State &state, const QString &command)
{
    if (!HaveWidgets()) {
        state.SkipWithError("no widget application");
        return;
    }
    QPlainTextEdit memo;
    for (auto _ : state) {
        RunExifToolListToMemo("/bin/sh", {"-c", command}, &memo);
        benchmark::DoNotOptimize(memo.document()->blockCount());
    }
}

void BM_MemoShowsOneLineOf1MB(benchmark::State &state)
{
    ShowOutput(state, QString("head -c %1 /dev/zero | tr '\\0' a").arg(OutputSize));
}
BENCHMARK(BM_MemoShowsOneLineOf1MB)->Unit(benchmark::kMillisecond);

void BM_MemoShows1MBInLinesOf100(benchmark::State &state)
{
    ShowOutput(state, QString("head -c %1 /dev/zero | tr '\\0' a | fold -w 99").arg(OutputSize));
}
BENCHMARK(BM_MemoShows1MBInLinesOf100)->Unit(benchmark::kMillisecond);

} // namespace
