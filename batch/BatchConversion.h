#pragma once

#include "WriterOptions.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TBGRABitmap;
class TFPCustomImageWriter;
class TIniFile;

// The batch conversion: every file of a list loaded by content, resized, stamped with a text and a
// picture, and written into one folder in one format. Nothing here touches a widget; the window takes a
// snapshot of its controls and settings at the click and runs the files one by one.

enum class TResizeMode { None, WidthHeight, LongSide, ShortSide, Percent };

struct TResizeRequest {
    TResizeMode mode = TResizeMode::None;
    int width = 100;
    int height = 100;
    int longSide = 100;
    int shortSide = 100;
    int percentWidth = 100;
    int percentHeight = 100;
    bool keepAspectRatio = false;
};

// The new size of a picture of `current` size; every quotient in double precision first, then multiplied,
// rounded half to even. A square picture takes the width-first branches.
QSize ResizedSize(QSize current, const TResizeRequest &request);

struct TTextWatermark {
    // "default" or "Default": the application's font family.
    QString fontName = QStringLiteral("default");
    bool bold = false;
    bool italic = false;
    // The font's em height in pixels.
    int pixelSize = 18;
    // $BBGGRR, or a system colour ($80000000 + index) resolved through the palette.
    int32_t color = 0;
    QString text;
    QPoint position{12, 12};
};

// Draws the text left-aligned, antialiased, the top-left corner of its line at the position, opaque.
void DrawTextWatermark(TBGRABitmap &picture, const TTextWatermark &watermark);

// The base corner of a watermark picture of `mark` size on a picture of `picture` size: 0 top left, 1 bottom
// left, 2 centre, 3 top right, 4 bottom right, any other value top left; halves truncated.
QPoint WatermarkBasePosition(int basePosition, QSize picture, QSize mark);

// Puts `mark` at its base position plus the offset: transparent pixels leave the picture, opaque ones
// replace it, the others blend over it by their alpha.
void DrawPictureWatermark(TBGRABitmap &picture, const TBGRABitmap &mark, int basePosition, QPoint offset);

// The extension of an output format index (".bmp" ... ".pgm"); empty outside 0 to 10.
QString BatchOutputExtension(int formatIndex);
// The writer of an output format index; raises "Unknown output format N" outside 0 to 10.
std::unique_ptr<TFPCustomImageWriter> CreateBatchWriter(int formatIndex, const TBGRABitmap &picture,
                                                        const TWriterOptions &options);

// The output folder followed by the entry's file name with its extension replaced (appended without one).
QString BatchOutputPath(const QString &entry, const QString &outputFolder, const QString &extension);

// What happens to one entry: written to `output`, or skipped for `skipReason`.
struct TPlannedFile {
    QString entry;
    QString output;
    QString skipReason;
    // A file was at the output when the run was planned: it is replaced. Any other file there by the time
    // the output is put in place was written meanwhile by someone else, and is kept.
    bool replacesExisting = false;
};

// Plans every output before the first file is written: an output that is the same file as any entry or as
// the watermark picture (links resolved, names taken as their folders list them, so that another spelling on a
// card that folds case is the same file) is skipped, so no input is ever replaced, and so is an output an
// earlier entry already writes. Whether a file is at each output is looked at here, once.
std::vector<TPlannedFile> PlanBatchOutputs(const QStringList &entries, const QString &outputFolder,
                                           const QString &extension, const QString &watermarkPicture = {});

// Everything a run reads, taken once at the click.
struct TBatchConversionSettings {
    QStringList entries;
    // Ends with a separator.
    QString outputFolder;
    TResizeRequest resize;
    bool textWatermarkOn = false;
    TTextWatermark text;
    bool pictureWatermarkOn = false;
    QString picturePath;
    int basePosition = 0;
    QPoint pictureOffset{5, 5};
    int formatIndex = 1;
    TWriterOptions writer;
};

// The keys of `Watermark` with the run's own defaults and the writer options; the output format is the
// window's choice.
void ReadConversionSettings(const TIniFile &config, TBatchConversionSettings &settings);

// One run. Each file's outcome is one log line; a file that fails is logged and the run goes on.
class TBatchConversion {
public:
    TBatchConversion(TBatchConversionSettings settings, std::function<void(const QString &)> log);
    ~TBatchConversion();

    // Decodes the watermark picture once. False when the run must not start: a picture that cannot be read,
    // logged with its name and the cause. A path where no file is, or a folder, is logged and the files
    // still convert without a picture.
    bool Prepare();
    size_t Count() const { return plan_.size(); }
    void ConvertFile(size_t index);

private:
    // False when the output was not put in place: a file appeared there after the plan, and it is kept.
    bool Convert(const TPlannedFile &file);
    bool IsWrittenByThisRun(const QString &output) const;

    TBatchConversionSettings settings_;
    std::function<void(const QString &)> log_;
    std::vector<TPlannedFile> plan_;
    std::unique_ptr<TBGRABitmap> mark_;
    // The outputs put in place so far.
    std::vector<QString> written_;
};
