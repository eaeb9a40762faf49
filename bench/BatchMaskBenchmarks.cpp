// Listing a folder of 50,000 names in the batch window's browser in conversion mode, as every show of the
// window does: each name matched against the conversion mask of the format table the program ships (23
// patterns). Nothing outside the program lists folders this way, so there is no peer.
#include "BatchControls.h"
#include "BenchSupport.h"
#include "IniFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int NameCount = 50'000;

// The folder, made once: half of the names in formats the mask lists, the others not.
QString FolderOfNames()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const char *const extensions[] = {"JPG", "txt", "png", "cr2", "Tiff", "xmp"};
        for (int i = 0; i < NameCount; ++i)
            QFile(dir.filePath(QString("name%1.%2").arg(i, 6, 10, QChar('0')).arg(extensions[i % 6])))
                .open(QIODevice::WriteOnly);
        return true;
    }();
    static_cast<void>(made);
    return dir.path();
}

void BM_ListFolderOf50000NamesThroughTheBatchMask(benchmark::State &state)
{
    StartBenchApplication();
    const QString folder = FolderOfNames();
    const QString mask = TIniFile(FEROLUX_FORMAT_TABLE).ReadString("BatchConverter", "Conversion", QString());
    TBatchFileList list(nullptr);
    list.SetMask(mask);
    for (auto _ : state) {
        list.SetRoot(folder);
        benchmark::DoNotOptimize(list.topLevelItemCount());
    }
    if (list.topLevelItemCount() != NameCount / 2)
        state.SkipWithError("the mask listed another number of names");
}
BENCHMARK(BM_ListFolderOf50000NamesThroughTheBatchMask)->Unit(benchmark::kMillisecond);

} // namespace
