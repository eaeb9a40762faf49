#include "FreeImageLoader.h"

#include "ChildProcess.h"
#include "FileHelpers.h"
#include "FreeImageAnswer.h"
#include "FreeImageDecoding.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "Streams.h"
#include "UniversalDrawer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString DecoderName = QStringLiteral("ferolux2-freeimage");

// Only the decoder beside the program is run, never one found elsewhere: a copy of the program without its
// decoder says it cannot start it instead of running whatever another user left at some other path.
QString DecoderProgram()
{
    return GetAppDirectory() + DecoderName;
}

// The decoder started on one file, ended and collected however the load ends.
class TDecoderRun {
public:
    explicit TDecoderRun(const std::string &path)
        : child_(DecoderProgram(), {FileNameFromBytes(QByteArray::fromStdString(path))}, {},
                 TChildProcess::TOutput::Piped)
    {
    }
    ~TDecoderRun()
    {
        child_.End();
        while (child_.Running())
            std::this_thread::sleep_for(1ms);
    }
    TDecoderRun(const TDecoderRun &) = delete;
    TDecoderRun &operator=(const TDecoderRun &) = delete;

    TChildProcess &Child() { return child_; }

private:
    TChildProcess child_;
};

std::string Seconds(std::chrono::milliseconds time)
{
    const int64_t seconds = (time.count() + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Why a decoder that ended gave no whole answer: the signal that ended it, else its exit status.
std::string HowTheDecoderEnded(int status)
{
    if (status > 128)
        return "FreeImage failed while reading it (" + std::string(strsignal(status - 128)) + ")";
    return "FreeImage failed while reading it (exit status " + std::to_string(status) + ")";
}

// Reads the decoder's answer until it is whole, the decoder ends or the time is up.
void ReadAnswer(TChildProcess &decoder, TFreeImageAnswer &answer, const std::string &path,
                std::chrono::milliseconds timeLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool ended = false;
    while (!answer.Whole() && !answer.Broken()) {
        const std::span<uint8_t> room = answer.Room();
        if (const size_t count = decoder.ReadAvailable(reinterpret_cast<char *>(room.data()), room.size())) {
            answer.Received(count);
            continue;
        }
        // What it wrote before it ended has been read now.
        if (ended)
            throw FreeImageFailure(path, HowTheDecoderEnded(decoder.ExitStatus()));
        if (!decoder.Running()) {
            ended = true;
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            throw FreeImageFailure(path, "FreeImage did not finish reading it in " + Seconds(timeLimit));
        // Short waits: the pipe reaches its end a little before the decoder can be collected.
        decoder.WaitForOutput(static_cast<int>(std::min(left, 10ms).count()));
    }
    if (answer.Broken())
        throw FreeImageFailure(path, "FreeImage's decoder gave no answer that could be read");
}

// The program's own reader for content that carries its format's signature. A Targa file has none (its check
// finds a header that could be one), so content that only looks like Targa stays with FreeImage.
std::unique_ptr<TFPCustomImageReader> OwnReaderBySignature(TStream &file)
{
    const TBGRAImageFormat format = GuessImageFormat(&file);
    if (format == ifUnknown || format == ifTarga || !IsImageReaderRegistered(format))
        return nullptr;
    return CreateImageFormatReader(format);
}

std::optional<TBGRABitmap> LoadWithOwnReader(const std::string &path)
{
    TFileStream file(path, TFileMode::fmOpenRead);
    const std::unique_ptr<TFPCustomImageReader> reader = OwnReaderBySignature(file);
    if (!reader)
        return std::nullopt;
    TBGRABitmap bitmap;
    // As the raster loader reads a file by content.
    TUniversalDrawer::LoadFromStream(bitmap, file, *reader, {loBmpAutoOpaque});
    return bitmap;
}

// Decoding takes longer the more a file holds: a lossless JPEG 2000 file of 27 MB takes FreeImage ten seconds.
std::chrono::milliseconds FreeImageTimeLimit(int64_t fileSize)
{
    return 20s + std::chrono::seconds(fileSize >> 20);
}

} // namespace

std::optional<TBGRABitmap> LoadFreeImageBitmap(const std::string &path, const TShowMessage &showMessage,
                                               TFreeImageLibrary &library,
                                               std::optional<std::chrono::milliseconds> timeLimit)
{
    if (!library.Load(showMessage))
        return std::nullopt;
    // The library takes a file it cannot open for one of a type it does not know; opening it first tells the
    // system's reason, as the program's own readers do.
    const int64_t fileSize = TFileStream(path, TFileMode::fmOpenRead).Size();
    std::unique_ptr<TDecoderRun> decoder;
    try {
        decoder = std::make_unique<TDecoderRun>(path);
    } catch (const EProcessStartError &error) {
        throw FreeImageFailure(path, "its decoder could not be started: " + error.Message());
    }
    TFreeImageAnswer answer;
    ReadAnswer(decoder->Child(), answer, path, timeLimit.value_or(FreeImageTimeLimit(fileSize)));
    if (!answer.Picture())
        throw Exception(answer.Failure());
    return std::move(answer.Picture());
}

std::optional<TBGRABitmap> LoadFreeImageKindFile(const std::string &path, const TShowMessage &showMessage)
{
    if (std::optional<TBGRABitmap> bitmap = LoadWithOwnReader(path))
        return bitmap;
    return LoadFreeImageBitmap(path, showMessage);
}
