#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFileDevice;
class QLabel;
class QPrinter;
class QRadioButton;
class TBGRABitmap;
class TPrinterAccess;
class TQorButton;
class TQorPanel;

// The white box that shows the picture as the page will print it.
class TPrintPreviewBox : public QWidget {
    Q_OBJECT
public:
    explicit TPrintPreviewBox(QWidget *parent);
    // What the box shows until the next refresh; a null image shows it plain white.
    void SetPreview(QImage preview);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage preview_;
};

// What the printing page needs of the main window.
struct PrintingPageContext {
    // The picture on display in the image view.
    std::function<const TBGRABitmap &()> picture;
    // The program's printer, made when first needed.
    std::function<TPrinterAccess &()> printer;
    // After a document has gone to the printer: the print service's reason when it refused the job, else empty.
    std::function<QString(const QPrinter &device)> printServiceRefusal;
    // Where a document for the device is tried before it is printed; null for none.
    std::function<std::unique_ptr<QFileDevice>(const QPrinter &device)> spoolTrial;
};

// The printing page of the image view's side bar: printer, paper, orientation and print size, a small
// preview and the Print button. Filling its lists and buttons from the printer runs none of its
// handlers; only the user's choices do.
class TPrintingPage : public QWidget {
    Q_OBJECT
public:
    TPrintingPage(PrintingPageContext context, QWidget *parent);

    QComboBox *cbPrinterLst = nullptr;
    QComboBox *cbPrinterPaperLst = nullptr;
    QRadioButton *Print_rdPrintSizeStretchToPage = nullptr;
    QRadioButton *Print_rdPrintSizeOriginal = nullptr;
    QRadioButton *Print_rdPrintSizeFit = nullptr;
    QRadioButton *Print_rdLandscape = nullptr;
    QRadioButton *Print_rdPortrait = nullptr;
    TPrintPreviewBox *Printer_pnPreview = nullptr;

    // Fills the lists and sets the buttons from the printer and the setting, then refreshes the preview.
    void PreparePage();
    // Selects the printer chosen in the list, lists its papers with its default shown.
    void cbPrinterLstChange();
    // Applies the chosen paper to the printer; the list keeps showing it.
    void cbPrinterPaperLstChange();
    void Print_btnPrintSetupClick();
    // The orientation of the button's Tag: 0 landscape, 1 portrait.
    void Print_rdLandscapeChange(int tag);
    // Stores the print size of the button's Tag.
    void Print_rdPrintSizeFitChange(int tag);
    void Print_btnPrint1Click();
    void Print_btnPrintClick();
    void UpdatePrintPreview();

private:
    void BuildControls();
    // A bordered panel with its caption in white.
    TQorPanel *AddPanel(const char *name, const QString &caption, QRect geometry);
    QRadioButton *AddRadioButton(TQorPanel *panel, const char *name, const QString &caption, int tag, int top);
    TQorButton *AddButton(const char *name, const QString &caption, QRect geometry);
    QComboBox *AddList(const char *name, const QString &caption, int top);
    void FillPapers();
    void FollowPrintDialog();
    void ShowOrientation();
    void ShowPrintSize();
    void PlacePreviewBox();
    TPrinterAccess &Printer() const { return context_.printer(); }

    PrintingPageContext context_;
    TQorPanel *Printer_pnPrintSize = nullptr;
    TQorPanel *QorPanel1 = nullptr;
};
