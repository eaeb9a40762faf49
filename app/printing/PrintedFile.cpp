#include "PrintedFile.h"

#include "FileHelpers.h"
#include "FormText.h"
#include "SafeFileWriter.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Whether a PDF file ends as a whole document ends: the cross-reference table at the offset its end gives,
// then the end-of-file mark. The printing library does not look at what its writes return, so a document
// cut short by a folder that filled during the print, or missing a part, is told only by its bytes.
bool WholePdfDocument(const QString &path)
{
    // Room for the last lines: "startxref", an offset of up to twenty digits and "%%EOF".
    constexpr qint64 EndBytes = 64;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (!file.seek(std::max<qint64>(0, size - EndBytes)))
        return false;
    static const QRegularExpression documentEnd(QStringLiteral("startxref\\s+(\\d{1,20})\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch end = documentEnd.match(QString::fromLatin1(file.readAll()));
    if (!end.hasMatch())
        return false;
    bool valid = false;
    const qint64 table = end.captured(1).toLongLong(&valid);
    return valid && table < size && file.seek(table) && file.read(4) == "xref";
}

} // namespace

TPrintedFile::TPrintedFile(QPrinter &device) : device_(device), fileName_(device.outputFileName())
{
    if (fileName_.isEmpty())
        return;
    replacement_ = std::make_unique<TFileReplacement>(FileNameOnDisk(fileName_));
    if (replacement_->Refusal().empty()) {
        hiddenFileName_ = FileNameFromBytes(QByteArray::fromStdString(replacement_->Path()));
        device_.setOutputFileName(hiddenFileName_);
    }
}

TPrintedFile::~TPrintedFile()
{
    if (!fileName_.isEmpty())
        device_.setOutputFileName(fileName_);
}

std::optional<QString> TPrintedFile::Refusal() const
{
    if (!replacement_ || replacement_->Refusal().empty())
        return std::nullopt;
    return WriteFailure(QString::fromLocal8Bit(replacement_->Refusal()));
}

QString TPrintedFile::WriteFailure(const QString &reason) const
{
    return FormText("The document could not be written to \"%1\": %2").arg(DisplayedFileNameInText(fileName_), reason);
}

std::optional<QString> TPrintedFile::PutInPlace()
{
    if (!replacement_)
        return std::nullopt;
    if (!WholePdfDocument(hiddenFileName_))
        return WriteFailure(FormText("it was cut short while it was printed"));
    const std::string failure = replacement_->PutInPlace();
    if (!failure.empty())
        return WriteFailure(QString::fromLocal8Bit(failure));
    return std::nullopt;
}
