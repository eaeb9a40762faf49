/*
 * Helpers for the animation tests. ReadPngFile reads a PNG through QImage into a Picture, and
 * ComparePictures checks a composed bitmap against a Picture, returning the first differing pixel
 * as text or an empty string on a match. ApngdisFrames and ApngdisDelays run apngdis on a copy of
 * a file in a fresh temporary directory and read back its numbered frame images or delay texts in
 * frame order. ApngBytes builds an APNG from frame specs with PngChunkWriter. While a LogCapture
 * lives, Qt log messages go into one shared list.
 */
#include "AnimationTestSupport.h"

#include "PngChunkWriter.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace animtest {

Picture ReadPngFile(const QString &path)
{
    // A path QImage cannot read gives a null image, the conversion keeps it null, and the function
    // throws.
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        throw std::runtime_error("cannot read " + path.toStdString());
    return PictureOf(TBGRABitmap::FromQImage(image));
}

Picture PictureOf(const TBGRABitmap &bitmap)
{
    return {bitmap.Width(), bitmap.Height(), {bitmap.Data(), bitmap.Data() + bitmap.PixelCount()}};
}

std::string ComparePictures(const TBGRABitmap &ours, const Picture &theirs, int tolerance)
{
    if (ours.Width() != theirs.width || ours.Height() != theirs.height)
        return "size " + std::to_string(ours.Width()) + "x" + std::to_string(ours.Height()) + " against " +
               std::to_string(theirs.width) + "x" + std::to_string(theirs.height);
    const auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    for (size_t i = 0; i < theirs.pixels.size(); ++i) {
        const TBGRAPixel a = ours.Data()[i];
        const TBGRAPixel b = theirs.pixels[i];
        // Where either pixel is fully transparent, only alpha has to match, so colour under
        // transparent pixels never counts. Otherwise each channel may differ by up to the
        // tolerance.
        const bool same = (a.alpha == 0 || b.alpha == 0) ? a.alpha == b.alpha
                                                         : close(a.red, b.red) && close(a.green, b.green) &&
                                                               close(a.blue, b.blue) && close(a.alpha, b.alpha);
        if (!same) {
            const auto text = [](TBGRAPixel p) {
                return std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue) + "," +
                       std::to_string(p.alpha);
            };
            // The index becomes x, y by the expected width: index 13 on an 8-wide picture is pixel
            // 5, 1.
            return "pixel " + std::to_string(i % static_cast<size_t>(theirs.width)) + "," +
                   std::to_string(i / static_cast<size_t>(theirs.width)) + ": " + text(a) + " against " + text(b);
        }
    }
    return {};
}

namespace {

// apngdis writes apngframeN.png and apngframeN.txt beside a copy of the file.
QStringList Disassemble(const QString &path, QTemporaryDir &dir, const QString &suffix)
{
    const QString copy = dir.filePath("anim.png");
    // QFile::copy does not overwrite, so a copy left from an earlier call is removed first.
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        throw std::runtime_error("cannot copy " + path.toStdString());
    QByteArray output;
    if (testsupport::RunProgram("apngdis", {copy}, &output) != 0)
        throw std::runtime_error("apngdis rejects " + path.toStdString() + ": " + output.toStdString());
    QStringList files = QDir(dir.path()).entryList({"apngframe*" + suffix}, QDir::Files);
    const auto number = [](const QString &name) {
        return QRegularExpression("(\\d+)").match(name).captured(1).toInt();
    };
    // Files are sorted by the number in the name, not as text, so apngframe10 comes after
    // apngframe2.
    std::sort(files.begin(), files.end(), [&](const QString &a, const QString &b) { return number(a) < number(b); });
    for (QString &file : files)
        file = dir.filePath(file);
    return files;
}

} // namespace

std::vector<Picture> ApngdisFrames(const QString &path)
{
    QTemporaryDir dir;
    std::vector<Picture> frames;
    for (const QString &file : Disassemble(path, dir, ".png"))
        frames.push_back(ReadPngFile(file));
    return frames;
}

std::vector<ApngdisDelay> ApngdisDelays(const QString &path)
{
    QTemporaryDir dir;
    std::vector<ApngdisDelay> delays;
    for (const QString &file : Disassemble(path, dir, ".txt")) {
        QFile text(file);
        text.open(QIODevice::ReadOnly);
        const auto match = QRegularExpression("delay=(\\d+)/(\\d+)").match(QString::fromUtf8(text.readAll()));
        delays.push_back({match.captured(1).toInt(), match.captured(2).toInt()});
    }
    return delays;
}

std::vector<uint8_t> ApngBytes(uint32_t width, uint32_t height, const std::vector<ApngFrameSpec> &frames,
                               uint32_t loops)
{
    PngChunkWriter png;
    png.Header(width, height, 8, 6).AnimationControl(static_cast<uint32_t>(frames.size()), loops);
    // fcTL and fdAT chunks share one sequence. Frame 0's data goes in IDAT, which takes no number,
    // so the chunks run fcTL 0, fcTL 1, fdAT 2, fcTL 3 and so on.
    uint32_t sequence = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const ApngFrameSpec &f = frames[i];
        png.FrameControl(sequence++, f.width, f.height, f.x, f.y, f.delayNum, f.delayDen, f.disposeOp, f.blendOp);
        const auto scanlines =
            PngChunkWriter::RgbaScanlines(static_cast<int>(f.width), static_cast<int>(f.height), f.pixel);
        if (i == 0)
            png.ImageData(scanlines);
        else
            png.FrameData(sequence++, scanlines);
    }
    return png.End().Data();
}

namespace {
// All captures use this one list: a new LogCapture clears it, and Lines returns it, so two
// captures at once would share their lines.
std::vector<std::string> capturedLines;
QtMessageHandler previousHandler = nullptr;

void Capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines.push_back(message.toStdString());
}
} // namespace

LogCapture::LogCapture()
{
    capturedLines.clear();
    // The handler installed before is kept so the destructor can put it back.
    previousHandler = qInstallMessageHandler(Capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
}

const std::vector<std::string> &LogCapture::Lines() const
{
    return capturedLines;
}

} // namespace animtest
