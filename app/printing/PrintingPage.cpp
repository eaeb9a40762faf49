/*
 * Builds the print page and drives the program's printer from it. PreparePage fills the printer
 * and paper lists and sets the orientation and print-size buttons from the printer and the
 * settings file. After that, the lists' activated signals and the buttons' toggled signals change
 * the printer, its paper, its orientation or the stored print size, and each change redraws the
 * preview. Printing runs the print dialog, then stops at the first failure among the file's
 * refusal, the document trial, starting and ending the document, putting the printed file in place
 * and the print service's answer, each shown as a message.
 */
#include "PrintingPage.h"

#include "AppConfig.h"
#include "BGRABitmap.h"
#include "FileHelpers.h"
#include "FormText.h"
#include "IniHelpers.h"
#include "PrintDialogPaper.h"
#include "PrintPlacement.h"
#include "PrintServiceAnswer.h"
#include "PrintSpoolTrial.h"
#include "PrintedFile.h"
#include "PrinterAccess.h"
#include "Qor.Button.h"
#include "Qor.Panel.h"
#include "UserPrompts.h"
#include "WidgetLook.h"

#include <QComboBox>
#include <QFileDevice>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// The Tag of the "Best fit to page" button, used when the settings file holds no print size.
constexpr int DefaultPrintSize = 2;
const QColor PageColor(53, 53, 53);
const QColor ButtonColor(42, 42, 42);
const QColor ButtonHoverColor(20, 20, 20);
// The preview box's place inside its panel; the box is 149 by 105 for landscape and 105 by 149 for
// portrait.
constexpr QPoint PreviewCorner(20, 24);
constexpr QSize LandscapePreview(149, 105);

// Read on every use, so the preview and the print follow what the file holds, not the buttons.
int ReadPrintSize()
{
    return GetIniInt("Printer", "PrintSize", DefaultPrintSize, CFGFile);
}

void WhiteText(QWidget *widget)
{
    SetTextColor(widget, Qt::white);
}

} // namespace

TPrintPreviewBox::TPrintPreviewBox(QWidget *parent) : QWidget(parent)
{
}

// An empty image leaves the box plain white.
void TPrintPreviewBox::SetPreview(QImage preview)
{
    preview_ = std::move(preview);
    update();
}

void TPrintPreviewBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!preview_.isNull())
        painter.drawImage(QPoint(0, 0), preview_);
}

TPrintingPage::TPrintingPage(PrintingPageContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context))
{
    // Hooks the context leaves empty get the real print-service and spool-file checks.
    if (!context_.printServiceRefusal)
        context_.printServiceRefusal = PrintServiceRefusal;
    if (!context_.spoolTrial)
        context_.spoolTrial = DocumentTrial;
    setObjectName("PrintingPage");
    SetBackgroundColor(this, PageColor);
    BuildControls();
}

// The lists act on activated, which only the user's choice sends, so filling or setting them from
// code calls no handler.
void TPrintingPage::BuildControls()
{
    auto *header = new QLabel(FormText("Print"), this);
    QFont headerFont = header->font();
    headerFont.setPointSize(headerFont.pointSize() + 4);
    headerFont.setBold(true);
    header->setFont(headerFont);
    WhiteText(header);
    header->setGeometry(16, 8, 250, 30);
    connect(AddButton("Print_btnPrintSetup", FormText("Print Setup"), QRect(304, 10, 130, 28)), &TQorButton::OnClick,
            this, &TPrintingPage::Print_btnPrintSetupClick);

    cbPrinterLst = AddList("cbPrinterLst", FormText("Printer"), 46);
    connect(cbPrinterLst, &QComboBox::activated, this, &TPrintingPage::cbPrinterLstChange);
    cbPrinterPaperLst = AddList("cbPrinterPaperLst", FormText("Paper"), 100);
    connect(cbPrinterPaperLst, &QComboBox::activated, this, &TPrintingPage::cbPrinterPaperLstChange);

    Printer_pnPrintSize = AddPanel("Printer_pnPrintSize", FormText("Print size"), QRect(16, 160, 200, 112));
    Print_rdPrintSizeStretchToPage =
        AddRadioButton(Printer_pnPrintSize, "Print_rdPrintSizeStretchToPage", FormText("Stretch to page"), 0, 26);
    Print_rdPrintSizeOriginal =
        AddRadioButton(Printer_pnPrintSize, "Print_rdPrintSizeOriginal", FormText("Original"), 1, 52);
    Print_rdPrintSizeFit =
        AddRadioButton(Printer_pnPrintSize, "Print_rdPrintSizeFit", FormText("Best fit to page"), 2, 78);
    // Checked before its toggled signal is connected, so building the page writes nothing to the
    // settings file.
    Print_rdPrintSizeFit->setChecked(true);
    // A change sends toggled from both the button leaving and the one arriving; only the arriving
    // one acts, passing its Tag as the print size.
    for (QRadioButton *button : {Print_rdPrintSizeStretchToPage, Print_rdPrintSizeOriginal, Print_rdPrintSizeFit})
        connect(button, &QRadioButton::toggled, this, [this, button](bool checked) {
            if (checked)
                Print_rdPrintSizeFitChange(button->property("Tag").toInt());
        });

    QorPanel1 = AddPanel("QorPanel1", FormText("Orientation"), QRect(232, 160, 202, 112));
    Print_rdLandscape = AddRadioButton(QorPanel1, "Print_rdLandscape", FormText("Landscape"), 0, 26);
    Print_rdPortrait = AddRadioButton(QorPanel1, "Print_rdPortrait", FormText("Portrait"), 1, 52);
    // Checked before connecting, so building the page sets no orientation on the printer.
    Print_rdLandscape->setChecked(true);
    for (QRadioButton *button : {Print_rdLandscape, Print_rdPortrait})
        connect(button, &QRadioButton::toggled, this, [this, button](bool checked) {
            if (checked)
                Print_rdLandscapeChange(button->property("Tag").toInt());
        });

    TQorPanel *Printer_pnPrintPrev =
        AddPanel("Printer_pnPrintPrev", FormText("Print Preview"), QRect(16, 284, 200, 190));
    // Disabling the panel also disables the preview box inside it, so the box takes no input.
    Printer_pnPrintPrev->setEnabled(false);
    Printer_pnPreview = new TPrintPreviewBox(Printer_pnPrintPrev);
    Printer_pnPreview->setObjectName("Printer_pnPreview");
    Printer_pnPreview->setGeometry(QRect(PreviewCorner, LandscapePreview));

    connect(AddButton("Print_btnPrint1", FormText("Preview"), QRect(232, 292, 202, 32)), &TQorButton::OnClick, this,
            &TPrintingPage::Print_btnPrint1Click);
    connect(AddButton("Print_btnPrint", FormText("Print"), QRect(232, 334, 202, 32)), &TQorButton::OnClick, this,
            &TPrintingPage::Print_btnPrintClick);
}

TQorPanel *TPrintingPage::AddPanel(const char *name, const QString &caption, QRect geometry)
{
    auto *panel = new TQorPanel(this);
    panel->setObjectName(name);
    panel->SetFontColor(Qt::white);
    panel->SetShowBorder(true);
    panel->SetCaption(caption);
    panel->setGeometry(geometry);
    return panel;
}

QRadioButton *TPrintingPage::AddRadioButton(TQorPanel *panel, const char *name, const QString &caption, int tag,
                                            int top)
{
    auto *button = new QRadioButton(caption, panel);
    button->setObjectName(name);
    // The Tag is what the handlers and ShowPrintSize compare with the stored print size.
    button->setProperty("Tag", tag);
    button->setGeometry(12, top, panel->width() - 24, 22);
    SetCaptionColor(button, Qt::white);
    return button;
}

TQorButton *TPrintingPage::AddButton(const char *name, const QString &caption, QRect geometry)
{
    auto *button = new TQorButton(this);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setGeometry(geometry);
    button->SetColor(PageColor);
    button->SetColorNormal(ButtonColor);
    button->SetColorHover(ButtonHoverColor);
    button->SetFontColor(Qt::white);
    button->SetShowDescription(false);
    button->SetRoundedCorners(true);
    button->SetTitleOnCenter(true);
    return button;
}

QComboBox *TPrintingPage::AddList(const char *name, const QString &caption, int top)
{
    auto *label = new QLabel(caption, this);
    WhiteText(label);
    label->setGeometry(16, top, 200, 20);
    auto *list = new QComboBox(this);
    list->setObjectName(name);
    list->setGeometry(16, top + 22, 418, 26);
    return list;
}

// Lists the printers anew on each call, then shows the current printer's papers, the device's
// orientation and the stored print size, and redraws the preview.
void TPrintingPage::PreparePage()
{
    TPrinterAccess &printer = Printer();
    cbPrinterLst->clear();
    cbPrinterLst->addItems(printer.PrinterNames());
    FillPapers();
    ShowOrientation();
    ShowPrintSize();
    UpdatePrintPreview();
}

void TPrintingPage::FillPapers()
{
    const TPrinterAccess &printer = Printer();
    cbPrinterPaperLst->clear();
    cbPrinterPaperLst->addItems(printer.PaperNames());
    // Shows the printer's default paper, which need not be the one on the device; a default
    // missing from the list leaves the first paper shown.
    cbPrinterPaperLst->setCurrentText(printer.DefaultPaperName());
}

void TPrintingPage::ShowOrientation()
{
    // Blocked so that showing the device's orientation does not run Print_rdLandscapeChange and
    // set it again.
    const QSignalBlocker quietLandscape(Print_rdLandscape);
    const QSignalBlocker quietPortrait(Print_rdPortrait);
    if (Printer().Orientation() == QPageLayout::Portrait)
        Print_rdPortrait->setChecked(true);
    else
        Print_rdLandscape->setChecked(true);
}

// A size outside the three leaves every button unchecked, which the exclusive group would not allow.
void TPrintingPage::ShowPrintSize()
{
    const int printSize = ReadPrintSize();
    for (QRadioButton *button : {Print_rdPrintSizeStretchToPage, Print_rdPrintSizeOriginal, Print_rdPrintSizeFit}) {
        const QSignalBlocker quiet(button);
        button->setAutoExclusive(false);
        // With stored size 1, only Original ends up checked; the blocker keeps the change from
        // writing the size back to the file.
        button->setChecked(button->property("Tag").toInt() == printSize);
        button->setAutoExclusive(true);
    }
}

void TPrintingPage::cbPrinterLstChange()
{
    // The papers are refilled because they belong to the newly selected printer; an unknown name
    // leaves the printer as it was.
    Printer().SelectPrinter(cbPrinterLst->currentText());
    FillPapers();
    UpdatePrintPreview();
}

void TPrintingPage::cbPrinterPaperLstChange()
{
    Printer().SetPaper(cbPrinterPaperLst->currentText());
    UpdatePrintPreview();
}

// The set-up dialog reads the printer only when it is made, so it is made afresh for every use.
void TPrintingPage::Print_btnPrintSetupClick()
{
    TPrinterAccess &printer = Printer();
    // Parented to the window so it opens over it; the dialog works on the printer's device itself.
    QPageSetupDialog PrinterSetupDialog1(&printer.Device(), window());
    PrinterSetupDialog1.setObjectName("PrinterSetupDialog1");
    if (Prompts().RunModal(PrinterSetupDialog1) == QDialog::Accepted) {
        // The dialog may have switched printers, so the list follows it. cbPrinterLstChange then
        // refills the papers with the default chosen, which is why the device's actual paper is
        // shown only after that call.
        cbPrinterLst->setCurrentText(printer.PrinterName());
        cbPrinterLstChange();
        cbPrinterPaperLst->setCurrentText(printer.PaperName());
        ShowOrientation();
    }
    UpdatePrintPreview();
}

// What the print dialog chose stays on the printer for the next print, so the page shows it from now on, as
// after the set-up dialog. The printer is not selected again: after a print to a file the page's printer is
// still the one listed, and selecting it would put the printer in the file's place.
void TPrintingPage::FollowPrintDialog()
{
    TPrinterAccess &printer = Printer();
    const QString printerName = printer.PrinterName();
    // An empty name, meaning a printer not among those listed, leaves the list and its papers as
    // they are.
    if (!printerName.isEmpty() && printerName != cbPrinterLst->currentText()) {
        cbPrinterLst->setCurrentText(printerName);
        FillPapers();
    }
    // The paper the device holds, which may differ from the default FillPapers showed.
    cbPrinterPaperLst->setCurrentText(printer.PaperName());
    ShowOrientation();
    UpdatePrintPreview();
}

void TPrintingPage::Print_rdLandscapeChange(int tag)
{
    Printer().SetOrientation(tag == 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The box is reshaped before the preview is drawn, because the preview image takes the box's
    // size.
    PlacePreviewBox();
    UpdatePrintPreview();
}

// When the size cannot be stored the buttons go back to the size the file still holds.
void TPrintingPage::Print_rdPrintSizeFitChange(int tag)
{
    // The size is stored first, because the preview reads it back from the file.
    if (!ShowingWriteErrors(CFGFile, [tag] { SetIniInt("Printer", "PrintSize", tag, CFGFile); }))
        ShowPrintSize();
    UpdatePrintPreview();
}

void TPrintingPage::Print_btnPrint1Click()
{
    UpdatePrintPreview();
}

void TPrintingPage::PlacePreviewBox()
{
    const bool portrait = Printer().Orientation() == QPageLayout::Portrait;
    Printer_pnPreview->setGeometry(QRect(PreviewCorner, portrait ? LandscapePreview.transposed() : LandscapePreview));
}

void TPrintingPage::UpdatePrintPreview()
{
    const TBGRABitmap &picture = context_.picture();
    // A picture of no width counts as none, and the box is left white.
    if (picture.Width() == 0) {
        Printer_pnPreview->SetPreview({});
        return;
    }
    PlacePreviewBox();
    // The area is the box itself. For example, best fit of a 298 by 100 picture in a landscape box
    // has ratios 0.5 and 1.05, so it draws 149 by 50 at the box's top-left.
    QImage preview(Printer_pnPreview->size(), QImage::Format_RGB32);
    preview.fill(Qt::white);
    QPainter painter(&preview);
    TPrintDrawing(picture, ReadPrintSize(), preview.size(), PrintPixels::ScaledByPainter).Draw(painter);
    painter.end();
    Printer_pnPreview->SetPreview(std::move(preview));
}

// Like the set-up dialog, the print dialog is made for every print: one kept from an earlier print would
// put the printer, paper and orientation it first showed back on the printer when confirmed.
void TPrintingPage::Print_btnPrintClick()
{
    // Without a picture, the print dialog is not opened at all.
    const TBGRABitmap &picture = context_.picture();
    if (picture.Width() == 0)
        return;
    QPrinter &device = Printer().Device();
    // Taken before the dialog, whose outcome is compared with them.
    const QString chosenPrinter = Printer().PrinterName();
    const QPageSize chosenPaper = device.pageLayout().pageSize();
    QPrintDialog PrintDialog1(&device, window());
    PrintDialog1.setObjectName("PrintDialog1");
    // Must exist before the dialog runs, so it sees the printer properties being polished.
    const TPrintDialogPaper dialogPaper(PrintDialog1, chosenPaper);
    if (Prompts().RunModal(PrintDialog1) != QDialog::Accepted)
        return;
    // The page's paper stands unless the user chose another printer or a paper in the printer properties.
    if (Printer().PrinterName() == chosenPrinter && !dialogPaper.ChosenInProperties())
        device.setPageSize(chosenPaper);
    // Runs after the page's paper is restored, so the page shows the paper the document will use.
    FollowPrintDialog();
    // The painter's origin is the paper's corner, and the area is the whole sheet.
    device.setFullPage(true);
    // The drawing is made once and used for both the trial and the print, so both hold the same
    // pixels.
    const TPrintDrawing drawing(picture, ReadPrintSize(), Printer().PaperRect().size(), PrintPixels::ResampledToDots);
    // Made before the trial, because from here the device's output file is the hidden one, which
    // the default spool trial opens as its trial. Every return below points the device back.
    TPrintedFile printedFile(device);
    if (const std::optional<QString> refusal = printedFile.Refusal()) {
        Prompts().ShowMessage(*refusal);
        return;
    }
    // A device that is neither a file nor the print service gets no trial.
    if (const std::unique_ptr<QFileDevice> trial = context_.spoolTrial(device))
        if (const std::optional<QString> failure = DocumentTrialFailure(device, drawing, *trial)) {
            // A trial that is the device's own file is the hidden file, so the message names the
            // user's file instead.
            Prompts().ShowMessage(trial->fileName() == device.outputFileName()
                                      ? printedFile.WriteFailure(*failure)
                                      : FormText("The document for the printer could not be written to \"%1\": %2")
                                            .arg(DisplayedFileNameInText(trial->fileName()), *failure));
            return;
        }
    QPainter painter;
    // Nothing was painted, so nothing is put in place, and printedFile's destructor removes the
    // hidden file.
    if (!painter.begin(&device)) {
        Prompts().ShowMessage(FormText("The printer could not start the document."));
        return;
    }
    drawing.Draw(painter);
    painter.end();
    // Checked after end, once the document has been handed on.
    if (device.printerState() == QPrinter::Error) {
        Prompts().ShowMessage(FormText("The printer reported an error while printing."));
        return;
    }
    // Only a whole document replaces the user's file; when printing to the service, this returns
    // nothing.
    if (const std::optional<QString> failure = printedFile.PutInPlace()) {
        Prompts().ShowMessage(*failure);
        return;
    }
    // Asked last, because the service's answer is its last status after the document ended; the
    // default check returns nothing for a file.
    const QString refusal = context_.printServiceRefusal(device);
    if (!refusal.isEmpty())
        Prompts().ShowMessage(
            FormText("The print service did not accept the job for \"%1\": %2").arg(Printer().PrinterName(), refusal));
}
