#include "FreeImageLoader.h"

#include "ChildProcess.h"
#include "FileHelpers.h"
#include "FreeImageAnswer.h"
#include "FreeImageDecoding.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "Streams.h"
#include "UniversalDrawer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString DecoderName = QStringLiteral("ferolux2-freeimage");

// Only the decoder beside the program is run, never one found elsewhere: a copy of the program without its
// decoder says it cannot start it instead of running whatever another user left at some other path.
QString DecoderProgram()
{
    return GetAppDirectory() + DecoderName;
}

int64_t WholeSeconds(std::chrono::milliseconds time)
{
    return (time.count() + 999) / 1000;
}

// The decoder started on one file, ended and collected however the load ends. It is told this program's
// number, so that it ends with it, and the processor time it may take, which it cannot pass even while
// nobody waits for it.
class TDecoderRun {
public:
    TDecoderRun(const std::string &path, std::chrono::milliseconds timeLimit)
        : child_(DecoderProgram(),
                 {FileNameFromBytes(QByteArray::fromStdString(path)), QString::number(::getpid()),
                  QString::number(WholeSeconds(timeLimit))},
                 {}, TChildProcess::TOutput::Piped)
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

// Waits for the decoder on the window's thread, the window answering meanwhile: the user may choose another
// file, close the window or end the program. Only one decoder is waited for so: a newer load gives up the one
// that waits, ending its decoder at once, and the program's end gives it up too.
class TWindowWait {
public:
    explicit TWindowWait(TChildProcess &decoder) : decoder_(decoder)
    {
        GiveUpTheWaitingOne();
        waiting = this;
    }
    ~TWindowWait()
    {
        if (waiting == this)
            waiting = nullptr;
    }
    TWindowWait(const TWindowWait &) = delete;
    TWindowWait &operator=(const TWindowWait &) = delete;

    static bool AnyWaits() { return waiting != nullptr; }

    static void GiveUpTheWaitingOne()
    {
        if (waiting)
            waiting->GiveUp();
        waiting = nullptr;
    }

    // Until the decoder writes or ends, or `most` passes. Throws ELoadGivenUp once this load is given up.
    void Await(std::chrono::milliseconds most)
    {
        QEventLoop loop;
        bool woken = false;
        const auto wake = [&] {
            woken = true;
            loop.quit();
        };
        std::optional<QSocketNotifier> output;
        if (decoder_.OutputDescriptor() >= 0) {
            output.emplace(decoder_.OutputDescriptor(), QSocketNotifier::Read);
            QObject::connect(&*output, &QSocketNotifier::activated, &loop, wake);
        }
        QTimer::singleShot(most, &loop, wake);
        loop_ = &loop;
        if (!givenUp_)
            loop.exec();
        loop_ = nullptr;
        // Nothing of this wait ended the loop: the program is ending, which quits every loop it runs.
        if (givenUp_ || !woken)
            throw ELoadGivenUp("The picture was no longer waited for");
    }

private:
    void GiveUp()
    {
        givenUp_ = true;
        decoder_.End();
        // The loop returns once the newer load, run from within it, has ended.
        if (loop_)
            loop_->quit();
    }

    static inline TWindowWait *waiting = nullptr;
    TChildProcess &decoder_;
    QEventLoop *loop_ = nullptr;
    bool givenUp_ = false;
};

bool OnTheWindowsThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

std::string Seconds(std::chrono::milliseconds time)
{
    const int64_t seconds = WholeSeconds(time);
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string DidNotFinish(std::chrono::milliseconds timeLimit)
{
    return "FreeImage did not finish reading it in " + Seconds(timeLimit);
}

// Why a decoder that ended gave no whole answer: its limit of processor time, the signal that ended it, else
// its exit status. SIGKILL is what the system's memory killer sends, the decoder having offered itself first.
std::string HowTheDecoderEnded(const TChildProcess &decoder, std::chrono::milliseconds timeLimit)
{
    const int status = decoder.ExitStatus();
    if (status == 128 + SIGXCPU || (status == 128 + SIGKILL && decoder.ProcessorTime() >= timeLimit))
        return DidNotFinish(timeLimit);
    if (status == 128 + SIGKILL)
        return "FreeImage failed while reading it (" + std::string(strsignal(SIGKILL)) + ": most likely out of memory)";
    if (status > 128)
        return "FreeImage failed while reading it (" + std::string(strsignal(status - 128)) + ")";
    return "FreeImage failed while reading it (exit status " + std::to_string(status) + ")";
}

// Reads the decoder's answer until it is whole, the decoder ends or has worked for the time it may take. An
// answer that has come whole is taken however long this program was stopped meanwhile.
void ReadAnswer(TChildProcess &decoder, TFreeImageAnswer &answer, const std::string &path,
                std::chrono::milliseconds timeLimit)
{
    // On the heap: newer loads reach the waiting one through the class's own pointer to it.
    std::unique_ptr<TWindowWait> windowWait;
    if (OnTheWindowsThread())
        windowWait = std::make_unique<TWindowWait>(decoder);
    bool ended = false;
    while (!answer.Whole() && !answer.Broken()) {
        const std::span<uint8_t> room = answer.Room();
        if (const size_t count = decoder.ReadAvailable(reinterpret_cast<char *>(room.data()), room.size())) {
            answer.Received(count);
            continue;
        }
        // What it wrote before it ended has been read now.
        if (ended)
            throw FreeImageFailure(path, HowTheDecoderEnded(decoder, timeLimit));
        if (!decoder.Running()) {
            ended = true;
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(timeLimit - decoder.ProcessorTime());
        if (left <= 0ms)
            throw FreeImageFailure(path, DidNotFinish(timeLimit));
        // The decoder cannot reach its limit sooner than that. Short waits once the pipe is at its end: it
        // gets there a little before the decoder can be collected.
        const auto most = decoder.OutputDescriptor() < 0 ? std::min(left, 10ms) : left;
        if (windowWait)
            windowWait->Await(most);
        else
            decoder.WaitForOutput(static_cast<int>(most.count()));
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
    const std::chrono::milliseconds limit = timeLimit.value_or(FreeImageTimeLimit(fileSize));
    std::unique_ptr<TDecoderRun> decoder;
    try {
        decoder = std::make_unique<TDecoderRun>(path, limit);
    } catch (const EProcessStartError &error) {
        throw FreeImageFailure(path, "its decoder could not be started: " + error.Message());
    }
    TFreeImageAnswer answer;
    ReadAnswer(decoder->Child(), answer, path, limit);
    if (!answer.Picture())
        throw Exception(answer.Failure());
    return std::move(answer.Picture());
}

bool FreeImageLoadWaits()
{
    return TWindowWait::AnyWaits();
}

void GiveUpWaitingFreeImageLoad()
{
    TWindowWait::GiveUpTheWaitingOne();
}

std::optional<TBGRABitmap> LoadFreeImageKindFile(const std::string &path, const TShowMessage &showMessage)
{
    if (std::optional<TBGRABitmap> bitmap = LoadWithOwnReader(path))
        return bitmap;
    return LoadFreeImageBitmap(path, showMessage);
}
