/*
 * Plans and runs a batch conversion: each input is loaded, resized, optionally marked with text
 * and a picture, and written in the chosen format into the output folder. The constructor plans
 * every output up front and marks the files to skip because their output would overwrite an input,
 * the watermark picture or another output of the run. Prepare must run before ConvertFile, since
 * it loads the watermark picture or stops the run. ConvertFile then handles one planned index and
 * reports through the log callback. Written outputs are kept in written_, so that a later refused
 * write can be told apart from a file that appeared meanwhile.
 */
#include "BatchConversion.h"

#include "BGRABitmap.h"
#include "BGRADrawing.h"
#include "BGRAResample.h"
#include "BGRColor.h"
#include "BatchWindowRules.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "IniFile.h"
#include "SafeFileWriter.h"
#include "UniversalDrawer.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Under the default rounding mode, halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
// 4.
int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

struct BatchOutputFormat {
    const char *extension;
    TOutputFormat format;
};

// The output formats by index, in the order of the window's format list.
constexpr std::array<BatchOutputFormat, 11> OutputFormats{{
    {".bmp", TOutputFormat::Bmp},
    {".jpg", TOutputFormat::Jpeg},
    {".png", TOutputFormat::Png},
    {".pcx", TOutputFormat::Pcx},
    {".ppm", TOutputFormat::Ppm},
    {".tif", TOutputFormat::Tiff},
    {".tga", TOutputFormat::Targa},
    {".webp", TOutputFormat::WebP},
    {".avif", TOutputFormat::Avif},
    {".pbm", TOutputFormat::Pbm},
    {".pgm", TOutputFormat::Pgm},
}};

bool IsOutputFormatIndex(int formatIndex)
{
    // Negative indexes and indexes from 11 upward are rejected.
    return formatIndex >= 0 && static_cast<size_t>(formatIndex) < OutputFormats.size();
}

QString FileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The path's bytes, so that a name listed from a folder although it is no UTF-8 names that file.
std::string LocalPath(const QString &path)
{
    return FileNameBytes(path).toStdString();
}

QString WrittenFromAnotherFile(const QString &output)
{
    return DisplayedFileNameInText(output) + " is written from another file of this run";
}

} // namespace

// With keepAspectRatio, only one side is requested and the other follows. For 400x300, WidthHeight
// with width 200 gives 200x150 and ignores r.height. For 300x400, LongSide 200 gives 150x200, and
// without keep gives 300x200. ShortSide 150 gives 150x200. For Percent on 400x300 at 50, the width
// is 200 and, with keep, the height is 150. Without keep, percentHeight 20 gives a height of 60. A
// square picture takes the branch that treats its width as the long side.
QSize ResizedSize(QSize current, const TResizeRequest &r)
{
    const double W = current.width(), H = current.height();
    const bool keep = r.keepAspectRatio;
    switch (r.mode) {
    case TResizeMode::None:
        return current;
    case TResizeMode::WidthHeight:
        return keep ? QSize(r.width, RoundHalfEven(r.width * (H / W))) : QSize(r.width, r.height);
    case TResizeMode::LongSide:
        if (W < H)
            return keep ? QSize(RoundHalfEven(r.longSide * (W / H)), r.longSide) : QSize(current.width(), r.longSide);
        return keep ? QSize(r.longSide, RoundHalfEven(r.longSide * (H / W))) : QSize(r.longSide, current.height());
    case TResizeMode::ShortSide:
        if (W < H)
            return keep ? QSize(r.shortSide, RoundHalfEven(r.shortSide * (H / W)))
                        : QSize(r.shortSide, current.height());
        return keep ? QSize(RoundHalfEven(r.shortSide * (W / H)), r.shortSide) : QSize(current.width(), r.shortSide);
    case TResizeMode::Percent: {
        const int width = RoundHalfEven(r.percentWidth * (W / 100));
        if (keep)
            return QSize(width, RoundHalfEven(width * (H / W)));
        return QSize(width, RoundHalfEven(r.percentHeight * (H / 100)));
    }
    }
    // Reached only for a mode value outside the enumeration.
    return current;
}

void DrawTextWatermark(TBGRABitmap &picture, const TTextWatermark &watermark)
{
    // With no pixels or no text there is nothing to draw.
    if (picture.Empty() || watermark.text.isEmpty())
        return;
    // "default", in any case, means the application's own font family.
    const bool applicationFont = watermark.fontName.compare("default", Qt::CaseInsensitive) == 0;
    QFont font(applicationFont ? QGuiApplication::font().family() : watermark.fontName);
    // A size of zero or below is drawn at 1 pixel.
    font.setPixelSize(std::max(1, watermark.pixelSize));
    font.setBold(watermark.bold);
    font.setItalic(watermark.italic);
    // The image wraps the bitmap's pixel memory without copying it, so the painter draws straight
    // into the picture. Rows are width times 4 bytes.
    QImage view(reinterpret_cast<uchar *>(picture.Data()), picture.Width(), picture.Height(),
                static_cast<qsizetype>(picture.Width()) * 4, QImage::Format_RGBA8888);
    // Declared after the image, so the painter is destroyed and ends first, while the wrapped
    // memory is still in use.
    QPainter painter(&view);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    QColor colour = ColorFromStoredValue(watermark.color, QGuiApplication::palette());
    // The text is always drawn opaque, whatever alpha the stored colour carries.
    colour.setAlpha(255);
    painter.setPen(colour);
    const QFontMetrics metrics(font, &view);
    // position is the top of the text, but drawText takes a baseline, so the ascent is added. For
    // y 12 and ascent 14, the baseline is 26.
    painter.drawText(QPoint(watermark.position.x(), watermark.position.y() + metrics.ascent()), watermark.text);
}

// 0 and unknown values are top left, 1 is bottom left, 2 is centre, 3 is top right and 4 is bottom
// right. For an 800x600 picture and a 100x50 mark, 4 gives (700, 550) and 2 gives (350, 275), with
// integer halving.
QPoint WatermarkBasePosition(int basePosition, QSize picture, QSize mark)
{
    const int W = picture.width(), H = picture.height(), w = mark.width(), h = mark.height();
    switch (basePosition) {
    case 1:
        return {0, H - h};
    case 2:
        return {W / 2 - w / 2, H / 2 - h / 2};
    case 3:
        return {W - w, 0};
    case 4:
        return {W - w, H - h};
    default:
        return {0, 0};
    }
}

void DrawPictureWatermark(TBGRABitmap &picture, const TBGRABitmap &mark, int basePosition, QPoint offset)
{
    const QPoint at =
        WatermarkBasePosition(basePosition, {picture.Width(), picture.Height()}, {mark.Width(), mark.Height()}) +
        offset;
    // The offset is added after the base position, so at 4 a positive offset pushes the mark past
    // the right and bottom edges.
    PutImage(picture, at.x(), at.y(), mark, TDrawMode::dmLinearBlend);
}

QString BatchOutputExtension(int formatIndex)
{
    // An unknown index gives an empty extension rather than an error.
    if (!IsOutputFormatIndex(formatIndex))
        return {};
    return QString::fromLatin1(OutputFormats[static_cast<size_t>(formatIndex)].extension);
}

std::unique_ptr<TFPCustomImageWriter> CreateBatchWriter(int formatIndex, const TBGRABitmap &picture,
                                                        const TWriterOptions &options)
{
    if (!IsOutputFormatIndex(formatIndex))
        throw Exception("Unknown output format " + std::to_string(formatIndex));
    return CreateOutputWriter(OutputFormats[static_cast<size_t>(formatIndex)].format, picture, options);
}

// The last extension is replaced, and a name whose only dot leads it keeps its whole name. The
// folder is joined as given, so it must end in a separator. Entry "/in/a.b.jpeg", folder "/out/"
// and ".png" give "/out/a.b.png".
QString BatchOutputPath(const QString &entry, const QString &outputFolder, const QString &extension)
{
    const QString name = FileNameOf(entry);
    const qsizetype dot = name.lastIndexOf('.');
    return outputFolder + (dot > 0 ? name.left(dot) : name) + extension;
}

std::vector<TPlannedFile> PlanBatchOutputs(const QStringList &entries, const QString &outputFolder,
                                           const QString &extension, const QString &watermarkPicture)
{
    // Every name is compared as its folder lists the entry it reaches: on a card that folds case an output
    // spelled unlike an input can still be that input.
    TListedSpellings spellings;
    // An identity is absent when no file is reached; such an output counts as new.
    const auto identityOf = [&spellings](const QString &path) { return IdentityOf(spellings.PathAsListed(path)); };
    // With no watermark picture, the comparison below never matches.
    const auto watermark = watermarkPicture.isEmpty() ? std::nullopt : identityOf(watermarkPicture);
    std::set<FileIdentity> inputs;
    for (const QString &entry : entries)
        if (const auto identity = identityOf(entry))
            inputs.insert(*identity);
    std::vector<TPlannedFile> plan;
    std::set<QString> outputs;
    for (const QString &entry : entries) {
        TPlannedFile file{entry, BatchOutputPath(entry, outputFolder, extension), {}};
        const QString reached = spellings.PathAsListed(file.output);
        const auto identity = IdentityOf(reached);
        // Set even for a skipped file, telling Convert whether an existing target may be replaced.
        file.replacesExisting = identity.has_value();
        // The checks run in order: input, then watermark, then duplicate. A skipped output is
        // never entered in outputs, so a later entry with the same output is not reported as a
        // duplicate of it.
        if (identity && inputs.count(*identity))
            file.skipReason = QStringLiteral("the output would replace an input file");
        else if (identity && identity == watermark)
            file.skipReason = QStringLiteral("the output would replace the watermark picture");
        else if (!outputs.insert(reached).second)
            file.skipReason = WrittenFromAnotherFile(file.output);
        plan.push_back(file);
    }
    return plan;
}

void ReadConversionSettings(const TIniFile &config, TBatchConversionSettings &settings)
{
    const QString section = QStringLiteral("Watermark");
    TTextWatermark &text = settings.text;
    text.fontName = config.ReadString(section, "TextFontName", "default");
    text.bold = config.ReadBool(section, "TextFontStyleBold", false);
    text.italic = config.ReadBool(section, "TextFontStyleItalic", false);
    text.pixelSize = config.ReadInteger(section, "TextFontSize", 18);
    text.color = config.ReadInteger(section, "TextFontColor", 0);
    text.text = config.ReadString(section, "TextString", WatermarkNameLine());
    // The text's top-left corner defaults to 12 pixels from the top-left of the picture.
    text.position = {config.ReadInteger(section, "TextPositionX", 12),
                     config.ReadInteger(section, "TextPositionY", 12)};
    // See WatermarkBasePosition for the meaning of these values; 0 is top left.
    settings.basePosition = config.ReadInteger(section, "ImageBasePosition", 0);
    settings.pictureOffset = {config.ReadInteger(section, "ImagePositionX", 5),
                              config.ReadInteger(section, "ImagePositionY", 5)};
    settings.writer = ReadWriterOptions(config);
}

// The plan reads the member settings_, not the moved-from parameter. A disabled picture watermark
// passes an empty path, so the plan guards no picture.
TBatchConversion::TBatchConversion(TBatchConversionSettings settings, std::function<void(const QString &)> log)
    : settings_(std::move(settings)), log_(std::move(log)),
      plan_(PlanBatchOutputs(settings_.entries, settings_.outputFolder, BatchOutputExtension(settings_.formatIndex),
                             settings_.pictureWatermarkOn ? settings_.picturePath : QString()))
{
}

TBatchConversion::~TBatchConversion() = default;

// Returns false only when the whole run must stop. A missing picture, or a folder in its place, is
// logged and the run goes on without it. mark_ is set only after a successful load.
bool TBatchConversion::Prepare()
{
    if (!settings_.pictureWatermarkOn)
        return true;
    const QString shown = "Watermark picture: " + DisplayedFileNameInText(settings_.picturePath);
    const auto drawNothing = [&](const char *why) {
        log_(shown + why + "; no picture is drawn");
        return true;
    };
    const auto stopRun = [&](const QString &cause) {
        log_(shown + " could not be read, no file was converted: " + cause);
        return false;
    };
    const std::string path = LocalPath(settings_.picturePath);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // errno is read straight after stat, before any other call can change it. A missing file
        // or a non-folder in the path means nothing exists there.
        if (errno == ENOENT || errno == ENOTDIR)
            return drawNothing(" does not exist");
        return stopRun(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISDIR(info.st_mode))
        return drawNothing(" is a folder, not a picture");
    // Devices, pipes and sockets stop the run rather than being read.
    if (!S_ISREG(info.st_mode))
        return stopRun(QStringLiteral("Not a regular file"));
    // The loader's message on a file it cannot open names the file again; the system's reason alone is the cause.
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return stopRun(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(probe);
    try {
        // The picture is loaded into a local first, so a failed load leaves mark_ empty.
        auto mark = std::make_unique<TBGRABitmap>();
        TUniversalDrawer::LoadFromFile(*mark, path);
        mark_ = std::move(mark);
        return true;
    } catch (const std::exception &error) {
        return stopRun(QString::fromStdString(error.what()));
    }
}

void TBatchConversion::ConvertFile(size_t index)
{
    // at() throws for an index outside the plan, and that throw happens outside the try below.
    const TPlannedFile &file = plan_.at(index);
    const QString prefix = "Conversion File: " + DisplayedFileNameInText(FileNameOf(file.entry)) + " - ";
    if (!file.skipReason.isEmpty()) {
        log_(prefix + "Skipped: " + file.skipReason);
        return;
    }
    try {
        // Convert returns false when the atomic write keeps a file already present at the output.
        if (Convert(file)) {
            // Remembered so that a later output reaching this same file is reported as this run's
            // own.
            written_.push_back(file.output);
            log_(prefix + (file.replacesExisting ? "OK, replaced " + DisplayedFileNameInText(file.output) : "OK"));
        } else if (IsWrittenByThisRun(file.output)) {
            log_(prefix + "Skipped: " + WrittenFromAnotherFile(file.output));
        } else {
            log_(prefix + "Not written: " + DisplayedFileNameInText(file.output) + " appeared meanwhile and was kept");
        }
    } catch (const std::exception &error) {
        log_(prefix + "Error: " + QString::fromStdString(error.what()));
    }
}

// Two outputs that no file reached when the run was planned reach one entry once written where the folder folds
// case; the second then finds the first one's file, which was not written meanwhile by anyone else.
bool TBatchConversion::IsWrittenByThisRun(const QString &output) const
{
    // Both the new output and every earlier one are resolved through one set of listed spellings
    // before comparing.
    TListedSpellings spellings;
    const QString reached = spellings.PathAsListed(output);
    return std::any_of(written_.begin(), written_.end(),
                       [&](const QString &earlier) { return spellings.PathAsListed(earlier) == reached; });
}

bool TBatchConversion::Convert(const TPlannedFile &file)
{
    TBGRABitmap picture;
    // A file that cannot be loaded throws, and ConvertFile logs it as an error.
    TUniversalDrawer::LoadFromFile(picture, LocalPath(file.entry));
    const QSize size = ResizedSize({picture.Width(), picture.Height()}, settings_.resize);
    // The picture is resampled only when its size actually changes.
    if (size != QSize(picture.Width(), picture.Height()))
        picture = BestQualityResample(picture, size.width(), size.height());
    // Watermarks are drawn after resizing, so their pixel sizes and positions apply to the output
    // size.
    if (settings_.textWatermarkOn)
        DrawTextWatermark(picture, settings_.text);
    if (mark_)
        DrawPictureWatermark(picture, *mark_, settings_.basePosition, settings_.pictureOffset);
    const std::unique_ptr<TFPCustomImageWriter> writer =
        CreateBatchWriter(settings_.formatIndex, picture, settings_.writer);
    // Replace is allowed only when the plan saw an existing file. A file that appears later is
    // kept, and the write returns false.
    return WriteFileAtomically(
        LocalPath(file.output), [&](TStream &stream) { writer->WriteImage(&stream, &picture); },
        file.replacesExisting ? TExistingTarget::Replace : TExistingTarget::Keep);
}
