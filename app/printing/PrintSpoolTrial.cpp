#include "PrintSpoolTrial.h"

#include "PrintPlacement.h"
#include "TemporaryFolder.h"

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
    // A disk that fills takes part of a write and says nothing about the rest; writing the rest again is what
    // brings out the system's reason.
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 written = 0;
        for (qint64 part; written < size && (part = file_.write(data + written, size - written)) > 0;)
            written += part;
        if (written != size && failure_.isEmpty())
            failure_ = file_.errorString();
        return written;
    }

private:
    QFileDevice &file_;
    QString failure_;
};

} // namespace

std::unique_ptr<QFileDevice> DocumentTrial(const QPrinter &device)
{
    if (!device.outputFileName().isEmpty()) {
        // The file printed to is its own trial: the printing library would leave it cut short without a word.
        auto trial = std::make_unique<QFile>(device.outputFileName());
        trial->open(QIODevice::WriteOnly | QIODevice::Truncate);
        return trial;
    }
    if (device.outputFormat() != QPrinter::NativeFormat)
        return nullptr;
    // In the folder the print service's spool file goes to; removed with the object.
    auto trial = std::make_unique<QTemporaryFile>(QFile::decodeName(QByteArray::fromStdString(TemporaryFolder())) +
                                                  "/ferolux2-print-XXXXXX.pdf");
    trial->open();
    return trial;
}

std::optional<QString> DocumentTrialFailure(const QPrinter &device, const TPrintDrawing &drawing, QFileDevice &trial)
{
    if (!trial.isOpen())
        return trial.errorString();
    TFailureKeepingWriter writer(trial);
    QPdfWriter pdf(&writer);
    pdf.setResolution(device.resolution());
    pdf.setPageLayout(device.pageLayout());
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    drawing.Draw(painter);
    painter.end();
    writer.Finish();
    if (writer.Failure().isEmpty())
        return std::nullopt;
    return writer.Failure();
}
