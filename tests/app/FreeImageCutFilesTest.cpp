// Files cut short by an interrupted download, given to FreeImage by the format table: a cut PSD on which the
// library's PSD plugin crashes and a cut XBM on which its XBM plugin never returns.
#include "ChildProcess.h"
#include "EventLoopWaits.h"
#include "Exceptions.h"
#include "FreeImageLoader.h"
#include "ImageLoaderFixture.h"
#include "PixelOracle.h"
#include "ProcessLimit.h"
#include "ProgramFormats.h"
#include "RasterLoader.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace pixeloracle;

// A 64 x 48 picture of noise in an RLE-packed PSD, so that its last channel runs to the end of the file.
QString WritePsd(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    EXPECT_EQ(testsupport::RunProgram(Convert, {"-seed", "1", "-size", "64x48", "plasma:fractal", "-depth", "8",
                                                "-compress", "RLE", "PSD:" + path}),
              0);
    return path;
}

// A 64 x 48 X bitmap laid out as the usual writers lay it out, twelve bytes a line.
std::vector<uint8_t> XbmText()
{
    std::string text = "#define picture_width 64\n#define picture_height 48\nstatic char picture_bits[] = {\n";
    for (int line = 0; line < 32; ++line) {
        text += "  ";
        for (int i = line * 12; i < line * 12 + 12; ++i) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X, ", (i * 37) & 0xFF);
            text += byte;
        }
        text += "\n";
    }
    text += "};\n";
    return {text.begin(), text.end()};
}

std::string CutCopy(const std::vector<uint8_t> &whole, size_t size, const QTemporaryDir &dir, const QString &name)
{
    EXPECT_GT(whole.size(), size);
    const std::string path = dir.filePath(name).toStdString();
    testsupport::WriteFileBytes(path, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)});
    return path;
}

std::string FailureOf(const std::function<void()> &load)
{
    try {
        load();
    } catch (const Exception &error) {
        return error.Message();
    }
    return "loaded";
}

const TShowMessage NoMessageExpected = [](const std::string &message) { ADD_FAILURE() << message; };

using namespace std::chrono_literals;

const QString Decoder = QStringLiteral(FEROLUX_BINARY_DIR "/app/ferolux2-freeimage");

// The child of `parent` that was not among `before`, once there is one: the decoder it started.
pid_t NewChildOf(pid_t parent, const std::vector<pid_t> &before = {})
{
    pid_t found = -1;
    ProcessEventsUntil([&] {
        for (const pid_t child : testsupport::ChildProcessesOf(parent))
            if (std::find(before.begin(), before.end(), child) == before.end())
                found = child;
        return found > 0;
    });
    return found;
}

// Ends a decoder the test started however the test ends: one that outlives it would run on.
class TEndedAtTheEnd {
public:
    explicit TEndedAtTheEnd(TChildProcess &child) : child_(child) {}
    ~TEndedAtTheEnd() { child_.End(); }
    TEndedAtTheEnd(const TEndedAtTheEnd &) = delete;
    TEndedAtTheEnd &operator=(const TEndedAtTheEnd &) = delete;

private:
    TChildProcess &child_;
};

bool EndsSoon(pid_t process)
{
    return ProcessEventsUntil([&] { return testsupport::ChildEnded(process); }, 5000);
}

} // namespace

// Whatever the library does with a file, this process goes on: a crash and a hang each end in a message naming
// the file, and the library reads the next file as before, under a name that is no UTF-8 too.
TEST(FreeImageCutFiles, ACrashOrAHangOfTheLibraryEndsInAMessageNamingTheFile)
{
    QTemporaryDir dir;
    const std::string psd =
        CutCopy(testsupport::ReadFileBytes(WritePsd(dir, "whole.psd").toStdString()), 18749, dir, "download.sgi");
    const std::string xbm = CutCopy(XbmText(), 617, dir, "download.jp2");
    const std::string sgi = dir.filePath("whole.sgi").toStdString();
    ASSERT_EQ(testsupport::RunProgram(Convert, {"-size", "24x12", "gradient:red-blue", "-depth", "8",
                                                "SGI:" + QString::fromStdString(sgi)}),
              0);

    const std::string crashed = FailureOf([&] { LoadFreeImageBitmap(psd, NoMessageExpected); });
    EXPECT_THAT(crashed, testing::StartsWith("The file \"" + psd +
                                             "\" cannot be displayed because FreeImage failed while reading it ("));
    EXPECT_EQ(
        FailureOf([&] { LoadFreeImageBitmap(xbm, NoMessageExpected, FreeImageLibrary(), std::chrono::seconds(2)); }),
        "The file \"" + xbm + "\" cannot be displayed because FreeImage did not finish reading it in 2 seconds.");

    const QByteArray expected = ImageMagickRgba(QString::fromStdString(sgi));
    const std::string notUtf8 = dir.filePath("whole").toStdString() + "\xff.sgi";
    ASSERT_EQ(::rename(sgi.c_str(), notUtf8.c_str()), 0);
    const std::optional<TBGRABitmap> picture = LoadFreeImageBitmap(notUtf8, NoMessageExpected);
    ASSERT_TRUE(picture);
    ExpectSameBytes(BitmapRgba(*picture), expected, 0);
}

class FreeImageKindTest : public ImageLoaderFixture {};

// The table sends ".sgi" to FreeImage, but a PSD under that name is the program's own to read, whole or cut, in
// the explorer's preview and in the image view alike: it shows what the PSD reader makes of the same bytes.
TEST_F(FreeImageKindTest, ContentOfTheProgramsOwnReadersGoesToThemWhateverTheName)
{
    WriteTable({".SGI=1", ".PSD=0"});
    QTemporaryDir dir;
    const std::vector<uint8_t> whole = testsupport::ReadFileBytes(WritePsd(dir, "whole.psd").toStdString());
    for (const size_t size : {whole.size(), size_t{18749}}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        testsupport::WriteFileBytes(dir.filePath("same.psd").toStdString(), bytes);
        testsupport::WriteFileBytes(Path("download.sgi").toStdString(), bytes);
        const QByteArray ownReaders = BitmapRgba(*DecodeRasterFile(dir.filePath("same.psd"))->still);
        for (const int target : {ShowInPreview, ShowInImageView}) {
            loader_->ShowFile(Path("download.sgi"), target);
            ExpectSameBytes(BitmapRgba(target == ShowInPreview ? image3_.Picture() : image8_.Picture()), ownReaders, 0);
        }
    }
    EXPECT_TRUE(prompts_.messages.empty());
}

// A file of a format the program does not read shows FreeImage's pixels, in the image view as in the preview.
TEST_F(FreeImageKindTest, OtherFilesShowThePicturesFreeImageReads)
{
    WriteTable({".SGI=1"});
    ASSERT_EQ(testsupport::RunProgram(
                  Convert, {"-size", "24x12", "gradient:red-blue", "-depth", "8", "SGI:" + Path("colours.sgi")}),
              0);
    for (const int target : {ShowInPreview, ShowInImageView}) {
        loader_->ShowFile(Path("colours.sgi"), target);
        ExpectSameBytes(BitmapRgba(target == ShowInPreview ? image3_.Picture() : image8_.Picture()),
                        ImageMagickRgba(Path("colours.sgi")), 0);
    }
    EXPECT_TRUE(prompts_.messages.empty());
}

// The developer tool takes the viewer's road for kind 1.
TEST(FreeImageCutFiles, DecodeImgReadsAPsdCutAndRenamedWithTheProgramsReader)
{
    RegisterFormatsAsTheProgramDoes();
    QTemporaryDir dir;
    const std::string cut =
        CutCopy(testsupport::ReadFileBytes(WritePsd(dir, "whole.psd").toStdString()), 18749, dir, "download.sgi");
    const QString pam = dir.filePath("out.pam");
    EXPECT_EQ(testsupport::RunProgram(FEROLUX_BINARY_DIR "/tools/decodeimg",
                                      {"--kind", "1", QString::fromStdString(cut), pam}),
              0);
    ExpectSameBytes(ImageMagickRgba(pam), BitmapRgba(*DecodeRasterFile(QString::fromStdString(cut))->still), 0);
}

// A program that starts the decoder on a file that makes the library loop, ended by a desktop's Force Quit,
// a polite request or a closed terminal: its decoder ends with it instead of running on for good.
TEST(FreeImageCutFiles, TheDecoderEndsWithTheProgramThatStartedIt)
{
    QTemporaryDir dir;
    const std::string xbm = CutCopy(XbmText(), 617, dir, "download.jp2");
    for (const int signal : {SIGKILL, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        QProcess viewer;
        viewer.start(FEROLUX_BINARY_DIR "/tools/decodeimg",
                     {"--kind", "1", QString::fromStdString(xbm), dir.filePath("out.pam")});
        ASSERT_TRUE(viewer.waitForStarted());
        const pid_t decoder = NewChildOf(static_cast<pid_t>(viewer.processId()));
        ASSERT_GT(decoder, 0);
        ::kill(static_cast<pid_t>(viewer.processId()), signal);
        viewer.waitForFinished();
        const bool ended = EndsSoon(decoder);
        if (!ended)
            ::kill(decoder, SIGKILL);
        EXPECT_TRUE(ended);
    }
}

// Started for another program than the one that runs it (the viewer gone before the decoder could tie its
// end to it), the decoder does nothing.
TEST(FreeImageCutFiles, TheDecoderStartedForAnotherProgramEndsAtOnce)
{
    QTemporaryDir dir;
    const std::string xbm = CutCopy(XbmText(), 617, dir, "download.jp2");
    TChildProcess decoder(Decoder, {QString::fromStdString(xbm), QString::number(::getppid()), "60"}, {},
                          TChildProcess::TOutput::Piped);
    const TEndedAtTheEnd ended(decoder);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !decoder.Running(); }));
    EXPECT_EQ(decoder.ExitStatus(), 1);
}

// Short of memory, the system's killer takes the decoder before the program; left alone on a file that makes the
// library loop, the decoder stops itself once it has worked the processor time it was given.
TEST(FreeImageCutFiles, TheDecoderGoesFirstShortOfMemoryAndWorksNoLongerThanItWasGiven)
{
    QTemporaryDir dir;
    const std::string xbm = CutCopy(XbmText(), 617, dir, "download.jp2");
    const std::vector<pid_t> before = testsupport::ChildProcesses();
    TChildProcess decoder(Decoder, {QString::fromStdString(xbm), QString::number(::getpid()), "1"}, {},
                          TChildProcess::TOutput::Piped);
    const TEndedAtTheEnd ended(decoder);
    const pid_t pid = NewChildOf(::getpid(), before);
    ASSERT_GT(pid, 0);
    QFile score(QStringLiteral("/proc/%1/oom_score_adj").arg(pid));
    EXPECT_TRUE(ProcessEventsUntil([&] {
        score.open(QIODevice::ReadOnly);
        const bool offered = score.readAll().trimmed() == "1000";
        score.close();
        return offered;
    }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !decoder.Running(); }, 60000));
    // Ended by the system for the processor time it used, whoever waited for it.
    EXPECT_EQ(decoder.ExitStatus(), 128 + SIGXCPU);
}

// A decoder the system kills is most likely one that ran the desktop short of memory.
TEST(FreeImageCutFiles, ADecoderKilledIsReportedAsMostLikelyShortOfMemory)
{
    QTemporaryDir dir;
    const std::string xbm = CutCopy(XbmText(), 617, dir, "download.jp2");
    const std::vector<pid_t> before = testsupport::ChildProcesses();
    QObject context;
    QTimer::singleShot(0, &context, [&] { ::kill(NewChildOf(::getpid(), before), SIGKILL); });
    EXPECT_EQ(FailureOf([&] { LoadFreeImageBitmap(xbm, NoMessageExpected, FreeImageLibrary(), 5s); }),
              "The file \"" + xbm +
                  "\" cannot be displayed because FreeImage failed while reading it (Killed: most likely out of "
                  "memory).");
}

// While the decoder works the window answers; a file chosen meanwhile gives the waiting load up, which ends its
// decoder at once and shows nothing, and the newer file is shown.
TEST(FreeImageCutFiles, TheWindowAnswersWhileTheDecoderWorksAndANewerLoadTakesItsPlace)
{
    QTemporaryDir dir;
    const std::string xbm = CutCopy(XbmText(), 617, dir, "download.jp2");
    const std::string sgi = dir.filePath("whole.sgi").toStdString();
    ASSERT_EQ(testsupport::RunProgram(Convert, {"-size", "24x12", "gradient:red-blue", "-depth", "8",
                                                "SGI:" + QString::fromStdString(sgi)}),
              0);
    const std::vector<pid_t> before = testsupport::ChildProcesses();
    pid_t firstDecoder = -1;
    bool firstEnded = false;
    std::optional<TBGRABitmap> newer;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        firstDecoder = NewChildOf(::getpid(), before);
        try {
            newer = LoadFreeImageBitmap(sgi, NoMessageExpected);
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
        firstEnded = EndsSoon(firstDecoder);
    });
    EXPECT_THROW(LoadFreeImageBitmap(xbm, NoMessageExpected, FreeImageLibrary(), 5s), ELoadGivenUp);
    EXPECT_GT(firstDecoder, 0);
    EXPECT_TRUE(firstEnded);
    ASSERT_TRUE(newer);
    ExpectSameBytes(BitmapRgba(*newer), ImageMagickRgba(QString::fromStdString(sgi)), 0);
}

namespace {

// Run by the window's own loop, as a click is, while the window closes and the program ends.
[[noreturn]] void EndTheProgramWhileTheDecoderWorks(const std::string &xbm)
{
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        try {
            LoadFreeImageBitmap(xbm, NoMessageExpected, FreeImageLibrary(), 5s);
        } catch (const ELoadGivenUp &) {
            if (!testsupport::ChildProcesses().empty())
                testsupport::EndChildAsFailed("the decoder is left");
            _exit(0);
        } catch (const std::exception &error) {
            testsupport::EndChildAsFailed(error.what());
        }
        testsupport::EndChildAsFailed("the load ended as if nothing happened");
    });
    QCoreApplication::exec();
    testsupport::EndChildAsFailed("the program ended before the load did");
}

} // namespace

TEST(FreeImageCutFiles, TheProgramsEndGivesTheLoadUpAndEndsItsDecoder)
{
    QTemporaryDir dir;
    const std::string xbm = CutCopy(XbmText(), 617, dir, "download.jp2");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndTheProgramWhileTheDecoderWorks(xbm), testing::ExitedWithCode(0), "");
}
