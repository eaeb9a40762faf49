// The batch conversion of twelve photo-sized JPEGs (long side 1600, proportions kept, a text watermark,
// JPEG quality 85, and once to PNG) next to ImageMagick's mogrify on the same files in one process; and
// the three steps of one file apart, to show where the time goes.
#include "BGRAResample.h"
#include "BatchConversion.h"
#include "BenchSupport.h"
#include "FPWriteJPEG.h"
#include "UniversalDrawer.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace {

// Resampling to a long side of 1600 turns 4000×3000 into 1600×1200, the size the step benchmarks
// below use directly.
constexpr int PhotoWidth = 4000;
constexpr int PhotoHeight = 3000;
constexpr int PhotoCount = 12;

// The text watermark needs fonts, so a GUI application without a display.
void EnsureGuiApplication()
{
    // The static keeps the application alive for the rest of the process. An application that
    // already exists is reused instead.
    static std::unique_ptr<QGuiApplication> application;
    if (QGuiApplication::instance())
        return;
    // This must be set before the QGuiApplication is constructed, or the platform plugin chosen
    // would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because the application keeps referring to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "benchmarks";
    static char *argv[] = {name, nullptr};
    application = std::make_unique<QGuiApplication>(argc, argv);
}

TBGRABitmap PhotoBitmap()
{
    const Bytes rgba = MakePhotoPixels(PhotoWidth, PhotoHeight, 4);
    TBGRABitmap bitmap(PhotoWidth, PhotoHeight);
    // The four-channel bytes are copied into the bitmap's storage in the order they come.
    std::copy(rgba.begin(), rgba.end(), reinterpret_cast<uint8_t *>(bitmap.Data()));
    return bitmap;
}

// Twelve JPEGs of quality 90 in a folder that lives as long as the benchmarks.
class PhotoFolder {
public:
    PhotoFolder()
    {
        TBGRABitmap photo = PhotoBitmap();
        TFPWriterJPEG writer;
        writer.CompressionQuality = 90;
        for (int i = 0; i < PhotoCount; ++i) {
            // The names run from photo00 to photo11, with two-digit zero padding.
            const QString path = folder_.filePath(QString("photo%1.jpg").arg(i, 2, 10, QChar('0')));
            TUniversalDrawer::SaveToFile(photo, path.toStdString(), writer);
            files_ << path;
        }
        // A single out/ folder serves every benchmark, and each iteration overwrites the files
        // left by the last.
        QDir().mkpath(Output());
    }
    const QStringList &Files() const { return files_; }
    QString Output() const { return folder_.filePath("out/"); }
    const QString &First() const { return files_.first(); }

private:
    QTemporaryDir folder_;
    QStringList files_;
};

const PhotoFolder &Photos()
{
    // The function-local static writes the twelve JPEGs once, on first use. The temporary folder
    // and its files go away when the static is destroyed at exit.
    static const PhotoFolder photos;
    return photos;
}

// The format index is passed from registration: 1 for the JPEG run and 2 for the PNG run.
void ConvertWithOurRun(benchmark::State &state, int formatIndex)
{
    EnsureGuiApplication();
    TBatchConversionSettings settings;
    settings.entries = Photos().Files();
    settings.outputFolder = Photos().Output();
    // With the long side set to 1600, each 4000×3000 photo comes out 1600×1200.
    settings.resize = {TResizeMode::LongSide, 0, 0, 1600, 0, 0, 0, true};
    settings.textWatermarkOn = true;
    settings.text.text = "Ferolux 2 :: benchmark";
    settings.formatIndex = formatIndex;
    settings.writer.jpegQuality = 85;
    for (auto _ : state) {
        // Building and preparing a fresh run inside the loop puts setup into the timed cost. The
        // message callback discards everything.
        TBatchConversion run(settings, [](const QString &) {});
        run.Prepare();
        for (size_t file = 0; file < run.Count(); ++file)
            run.ConvertFile(file);
    }
}

void ConvertWithMogrify(benchmark::State &state)
{
    // The 1600x1600 geometry fits each photo inside the box with proportions kept, so the result
    // is also 1600×1200. There is no watermark here. -path writes into the output folder instead
    // of over the source photos.
    QStringList arguments{"-path", Photos().Output(), "-resize", "1600x1600", "-quality", "85"};
    arguments += Photos().Files();
    for (auto _ : state) {
        QProcess mogrify;
        mogrify.start("mogrify", arguments);
        // Waiting has no timeout. A missing program or a nonzero exit ends this benchmark with an
        // error instead of timing a failure.
        if (!mogrify.waitForFinished(-1) || mogrify.exitCode() != 0) {
            state.SkipWithError("mogrify failed");
            return;
        }
    }
}

void DecodeOnePhoto(benchmark::State &state)
{
    for (auto _ : state) {
        TBGRABitmap bitmap;
        // Each iteration reads and decodes the first photo from disk, so file access is part of
        // the time.
        TUniversalDrawer::LoadFromFile(bitmap, Photos().First().toStdString());
        benchmark::DoNotOptimize(bitmap.Data());
    }
}

void ResampleOnePhoto(benchmark::State &state)
{
    // The source bitmap is built before the loop, so only the resample is timed.
    const TBGRABitmap photo = PhotoBitmap();
    for (auto _ : state) {
        TBGRABitmap small = BestQualityResample(photo, 1600, 1200);
        benchmark::DoNotOptimize(small.Data());
    }
}

void EncodeOnePhoto(benchmark::State &state)
{
    // Resampling is done once before the loop, so each iteration times only JPEG encoding at
    // quality 85 and the write of one file.
    TBGRABitmap small = BestQualityResample(PhotoBitmap(), 1600, 1200);
    const QString output = Photos().Output() + "encoded.jpg";
    for (auto _ : state) {
        TFPWriterJPEG writer;
        writer.CompressionQuality = 85;
        TUniversalDrawer::SaveToFile(small, output.toStdString(), writer);
    }
}

} // namespace

void RegisterBatchBenchmarks()
{
    // The argument after the function becomes the format index passed to ConvertWithOurRun.
    benchmark::RegisterBenchmark("batch12-jpeg85/ours", ConvertWithOurRun, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("batch12-jpeg85/mogrify", ConvertWithMogrify)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("batch12-png/ours", ConvertWithOurRun, 2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("photo4000-step/decode", DecodeOnePhoto)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("photo4000-step/resample", ResampleOnePhoto)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("photo4000-step/encode", EncodeOnePhoto)->Unit(benchmark::kMillisecond);
}
