/*
 * Builds the shared frame for the save-format dialogs: a painted background, a bordered panel
 * whose vertical layout takes the option widgets, and a row with OK and Cancel. Derived dialogs
 * call AddQualityEdit and AddSwitch from their constructors, so the order of those calls is the
 * order on screen. TFormatSettingsDialog gives the buttons their actions. Each show reads the
 * configuration file through LoadOptions, OK writes it through StoreOptions and then accepts, and
 * Cancel rejects, so options the user left unconfirmed are replaced on the next show.
 */
#include "FormatOptionsDialog.h"

#include "AppConfig.h"
#include "IniFile.h"
#include "Qor.Button.h"
#include "Qor.Panel.h"
#include "Qor.ToogleButton.h"
#include "UserPrompts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

const QColor DialogBackground(53, 53, 53);
const QColor ButtonBackground(79, 79, 79);
const QColor ButtonHover(40, 106, 141);

// Both frame buttons share this look, and their fixed 90×30 size keeps the button row from
// stretching them.
TQorButton *MakeButton(QWidget *owner, const char *objectName, const QString &caption)
{
    auto *button = new TQorButton(owner);
    button->setObjectName(objectName);
    button->SetCaption(caption);
    button->SetTitleOnCenter(true);
    button->SetColorNormal(ButtonBackground);
    button->SetColorHover(ButtonHover);
    button->SetFontColor(Qt::white);
    button->setFixedSize(90, 30);
    return button;
}

} // namespace

TFormatDialogFrame::TFormatDialogFrame(const char *objectName, const QString &caption, const QString &panelCaption,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, DialogBackground);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    // Without auto-fill the palette's Window colour would not be painted behind the child widgets.
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    QorPanel1 = new TQorPanel(this);
    QorPanel1->setObjectName("QorPanel1");
    QorPanel1->SetCaption(panelCaption);
    QorPanel1->SetShowBorder(true);
    QorPanel1->SetFontColor(Qt::white);
    // The layout belongs to the panel, so every option added through it lands inside the panel's
    // border.
    options_ = new QVBoxLayout(QorPanel1);
    options_->setContentsMargins(12, 12, 12, 12);
    // Stretch factor 1 gives any extra dialog height to the panel, while the button row keeps its
    // natural height.
    column->addWidget(QorPanel1, 1);

    auto *buttons = new QHBoxLayout;
    // The stretch before the buttons pushes them to the right edge.
    buttons->addStretch();
    QorButton1 = MakeButton(this, "QorButton1", tr("OK"));
    QorButton2 = MakeButton(this, "QorButton2", tr("Cancel"));
    buttons->addWidget(QorButton1);
    buttons->addWidget(QorButton2);
    column->addLayout(buttons);
    setMinimumWidth(320);
}

QSpinBox *TFormatDialogFrame::AddQualityEdit(const QString &label)
{
    options_->addWidget(new QLabel(label, QorPanel1));
    auto *edit = new QSpinBox(QorPanel1);
    // Every quality edit gets this same object name, so a dialog that adds two would hold two
    // widgets with one name.
    edit->setObjectName("SpinEdit_CompressionLevel");
    // setValue clamps to this range as well, so a stored 150 shows as 100 and a stored 10 shows as
    // 20, and OK then writes the clamped number.
    edit->setRange(20, 100);
    // A number typed out of range becomes the nearest in range, not the value the edit held before.
    edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    options_->addWidget(edit);
    return edit;
}

TQorToogleButton *TFormatDialogFrame::AddSwitch(const char *objectName, const QString &caption)
{
    auto *toggle = new TQorToogleButton(QorPanel1);
    toggle->setObjectName(objectName);
    toggle->SetCaption(caption);
    toggle->SetFontColor(Qt::white);
    toggle->setMinimumSize(220, 30);
    // Appended below whatever was added before it, under the quality edit when that came first.
    options_->addWidget(toggle);
    return toggle;
}

TFormatSettingsDialog::TFormatSettingsDialog(const char *objectName, const QString &caption,
                                             const QString &panelCaption, QWidget *parent)
    : TFormatDialogFrame(objectName, caption, panelCaption, parent)
{
    // These connections exist only in the settings dialog, so a bare frame's buttons do nothing.
    connect(QorButton1, &TQorButton::OnClick, this, &TFormatSettingsDialog::QorButton1Click);
    connect(QorButton2, &TQorButton::OnClick, this, &TFormatSettingsDialog::QorButton2Click);
}

void TFormatSettingsDialog::ShowAsToolWindow()
{
    // This replaces all earlier window flags and must run before the dialog is first shown,
    // because changing flags on a visible window hides it.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TFormatSettingsDialog::UseWindowTextColour(QSpinBox *edit)
{
    QPalette colours = edit->palette();
    // The colour comes from the application palette rather than the dialog's own white WindowText,
    // so the spin text follows the system colour.
    colours.setColor(QPalette::Text, QApplication::palette().color(QPalette::WindowText));
    edit->setPalette(colours);
}

void TFormatSettingsDialog::showEvent(QShowEvent *event)
{
    // Loading runs before the base show, so the widgets hold the file's values when they appear.
    // It runs on every show, not just the first.
    FormShow();
    TFormatDialogFrame::showEvent(event);
}

void TFormatSettingsDialog::FormShow()
{
    // The file is read again on each show, so changes written elsewhere since the last show are
    // picked up.
    const TIniFile config(CFGFile);
    LoadOptions(config);
}

// When the settings cannot be written the dialog stays open with the user's choices, to be tried again or cancelled.
void TFormatSettingsDialog::QorButton1Click()
{
    if (ShowingWriteErrors(
            CFGFile, [this] { TIniFile::WriteKeys(CFGFile, [this](TIniFile &config) { StoreOptions(config); }); }))
        accept();
}

void TFormatSettingsDialog::QorButton2Click()
{
    // Nothing is written, and the next show reloads from the file.
    reject();
}
