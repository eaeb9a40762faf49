#include "PrintSpoolTrial.h"

#include "FileHelpers.h"
#include "FormText.h"
#include "PrintPlacement.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryFile>

namespace {

// Passes writes on to a file and keeps the first failure: the PDF writer does not look at what its writes
// return, and a file's error is replaced by later calls.
class TFailureKeepingWriter : public QIODevice {
public:
    explicit TFailureKeepingWriter(QFileDevice &file) : file_(file) { open(QIODevice::WriteOnly); }

    QString Failure() const { return failure_; }
    void Finish()
    {
        if (failure_.isEmpty() && !file_.flush())
            failure_ = file_.errorString();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = file_.write(data, size);
        if (written != size && failure_.isEmpty())
            failure_ = file_.errorString();
        return written;
    }

private:
    QFileDevice &file_;
    QString failure_;
};

} // namespace

std::unique_ptr<QFileDevice> TemporarySpoolTrial(const QPrinter &device)
{
    if (device.outputFormat() != QPrinter::NativeFormat || !device.outputFileName().isEmpty())
        return nullptr;
    // In the folder the print service's spool file goes to; removed with the object.
    auto trial = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/ferolux2-print-XXXXXX.pdf");
    trial->open();
    return trial;
}

std::optional<QString> SpoolTrialFailure(const QPrinter &device, const TPrintDrawing &drawing, QFileDevice &trial)
{
    QString failure;
    if (!trial.isOpen()) {
        failure = trial.errorString();
    } else {
        TFailureKeepingWriter writer(trial);
        QPdfWriter pdf(&writer);
        pdf.setResolution(device.resolution());
        pdf.setPageLayout(device.pageLayout());
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        drawing.Draw(painter);
        painter.end();
        writer.Finish();
        failure = writer.Failure();
    }
    if (failure.isEmpty())
        return std::nullopt;
    return FormText("The document for the printer could not be written to \"%1\": %2")
        .arg(DisplayedFileNameInText(trial.fileName()), failure);
}
