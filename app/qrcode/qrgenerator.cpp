#include "qrgenerator.h"

#include "Exceptions.h"
#include "FormText.h"
#include "MainForm.h"
#include "QRCode.h"
#include "SafeFileWriter.h"
#include "SpeedButton.h"
#include "UserPrompts.h"
#include "WidgetLook.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

TQRForm *QRForm = nullptr;

namespace {

constexpr const char *ButtonStyle = R"(
TSpeedButton { color: white; background: rgb(42, 42, 42); border: 1px solid rgb(90, 90, 90); }
TSpeedButton:hover { background: rgb(20, 20, 20); }
)";

} // namespace

TQRForm::TQRForm(QWidget *parent) : QWidget(parent)
{
    setObjectName("QRForm");
    setWindowTitle("Ferolux QR Generator");
    setFixedSize(657, 398);
    SetBackgroundColor(this, QColor(53, 53, 53));
    setStyleSheet(ButtonStyle);

    Label1 = new QLabel(FormText("QR Code Text:"), this);
    Label1->setObjectName("Label1");
    SetTextColor(Label1, Qt::white);
    Label1->move(21, 11);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setGeometry(21, 36, 294, 308);
    BarcodeQR1 = new TBarcodeQR(this);
    BarcodeQR1->setObjectName("BarcodeQR1");
    BarcodeQR1->setGeometry(320, 37, 320, 307);
    BarcodeQR1->SetText("QR Code");
    BGRASpeedButton1 = new TSpeedButton(FormText("Create QR Code"), 0, this);
    BGRASpeedButton1->setObjectName("BGRASpeedButton1");
    BGRASpeedButton1->setGeometry(21, 352, 128, 22);
    connect(BGRASpeedButton1, &TSpeedButton::clicked, this, &TQRForm::BGRASpeedButton1Click);
    BGRASpeedButton2 = new TSpeedButton(FormText("Save QR Code As..."), 0, this);
    BGRASpeedButton2->setObjectName("BGRASpeedButton2");
    BGRASpeedButton2->setGeometry(475, 352, 165, 22);
    connect(BGRASpeedButton2, &TSpeedButton::clicked, this, &TQRForm::BGRASpeedButton2Click);
}

// Why the control shows no code: its text is empty or too long for any QR code.
QString TQRForm::NoCodeMessage() const
{
    return BarcodeQR1->Text().isEmpty() ? FormText("There is no QR code to save: the text is empty.")
                                        : FormText("There is no QR code to save: the text is too long for a QR code.");
}

// A text too long for a code leaves the control plain white, which alone would look like a code that failed
// to draw; an empty memo is plain enough as it stands.
void TQRForm::BGRASpeedButton1Click()
{
    BarcodeQR1->SetText(Memo1->toPlainText());
    if (BarcodeQR1->TextSize() > QRCodeCapacity)
        Prompts().ShowMessage(
            FormText("The text is too long for a QR code: it takes %1 bytes as UTF-8, and a code holds at most %2.")
                .arg(BarcodeQR1->TextSize())
                .arg(QRCodeCapacity));
}

// The file holds SVG whatever name the user gives it, so the name offered says so.
void TQRForm::BGRASpeedButton2Click()
{
    if (!BarcodeQR1->Code()) {
        Prompts().ShowMessage(NoCodeMessage());
        return;
    }
    FileDialogRequest request;
    request.filter = "SVG (*.svg)";
    request.fileName = "QRCode.svg";
    request.defaultSuffix = "svg";
    request.folder = AppFrm ? AppFrm->DialogFolder() : DialogStartFolder({}, {});
    const QString fileName = AnswerInFolder(Prompts().SaveFileName(request), request.folder);
    if (fileName.isEmpty() || !ConfirmReplaceFile(fileName))
        return;
    const QByteArray svg = QRCodeSvg(*BarcodeQR1->Code());
    ShowingErrors([&] {
        WriteFileAtomically(QFile::encodeName(fileName).toStdString(),
                            [&svg](TStream &stream) { stream.WriteBuffer(svg.constData(), svg.size()); });
    });
}
