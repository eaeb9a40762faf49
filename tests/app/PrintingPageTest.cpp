/*
 * Tests the printing page, TPrintingPage, against a list of known printers and a QPrinter that
 * writes PDF into a temporary folder. MakePage builds the printer access and the page's context,
 * whose callbacks give the picture, the printer, an optional print-service answer and an optional
 * spool trial. FakePrompts takes queued dialog answers and records the dialogs, messages and
 * questions the page shows. Printed output is read back with the command-line tools pdfinfo,
 * pdftoppm and pdfimages, which must be installed. The bounding box of its non-white pixels is
 * compared with sizes from DrawingSizeForPrintSize or worked out by hand. The print size is kept
 * in the settings file CFGFile under Printer/PrintSize.
 */
#include "PrintingPage.h"
#include "BGRABitmap.h"
#include "FakePrompts.h"
#include "FileSizeLimit.h"
#include "IniHelpers.h"
#include "PrintPlacement.h"
#include "PrintSpoolTrial.h"
#include "PrinterAccess.h"
#include "QtPrinters.h"
#include "TemporaryConfig.h"
#include "WithoutRootOverride.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

// Each colour has some channel below 200, so ColouredRegion counts every picture pixel, and the
// four corners can still be told apart after rendering.
const QColor TopLeft(255, 0, 0), TopRight(0, 160, 0), BottomLeft(0, 0, 255), BottomRight(0, 0, 0);

// A picture with a differently coloured quadrant in each corner and no white, so that its drawn region,
// stretching and cut-offs show.
TBGRABitmap Quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer halves: at width 40, columns 0 to 19 are left and 20 to 39 are right; at an
            // odd width such as 5, columns 2 to 4 are right, so the right half gets the extra
            // column.
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.setPixelColor(x, y, bottom ? (right ? BottomRight : BottomLeft) : (right ? TopRight : TopLeft));
        }
    return TBGRABitmap::FromQImage(image);
}

// A picture that no compression makes small, so that its document is larger than a file may grow.
TBGRABitmap Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    // The fixed seed gives the same noise in every run, so the document's size against the 16 KiB
    // file limits used below is repeatable.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return TBGRABitmap::FromQImage(image);
}

// The bounding box of the pixels that are not white.
QRect ColouredRegion(const QImage &image)
{
    // A default QRect is null, and uniting a null rectangle with another gives the other, so the
    // first coloured pixel starts the box and an all-white image returns a null rectangle, which
    // the tests check with isNull.
    QRect region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Any channel below 200 marks a pixel as coloured, so near-white edge pixels from
            // rendering do not widen the box.
            if (colour.red() < 200 || colour.green() < 200 || colour.blue() < 200)
                region |= QRect(x, y, 1, 1);
        }
    return region;
}

QString PaperName(QPageSize::PageSizeId id)
{
    // The tests compare the page's lists with the name Qt gives a paper, rather than spelling such
    // names out.
    return QPageSize(id).name();
}

// Colours of a rendered page, which may differ from the drawn ones by a step or two.
bool Similar(const QColor &actual, const QColor &expected)
{
    // Each channel may differ by up to 4 steps of 255.
    return std::abs(actual.red() - expected.red()) <= 4 && std::abs(actual.green() - expected.green()) <= 4 &&
           std::abs(actual.blue() - expected.blue()) <= 4;
}

std::vector<KnownPrinter> TwoPrinters()
{
    // Office offers A4, Letter and A5 and Photo offers A6 and A5; the last value is the paper the
    // tests expect the page to select first, Letter and A6.
    return {{"Office",
             {QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter), QPageSize(QPageSize::A5)},
             QPageSize(QPageSize::Letter)},
            {"Photo", {QPageSize(QPageSize::A6), QPageSize(QPageSize::A5)}, QPageSize(QPageSize::A6)}};
}

// Builds a fresh page for each test on a temporary folder, with fake prompts and overridable
// print-service and spool-trial hooks.
class PrintingPageTest : public testing::Test {
protected:
    // serviceAnswer_ and spoolTrial_ are copied into the context here, so a test that changes them
    // must call MakePage again. The picture is read through this at each use, so picture_ may
    // change at any time.
    void MakePage(std::vector<KnownPrinter> printers = TwoPrinters(),
                  QPrinter::PrinterMode mode = QPrinter::ScreenResolution)
    {
        // Each call replaces the device, which starts as A4 portrait writing PDF to OutputFile().
        auto device = std::make_unique<QPrinter>(mode);
        device->setOutputFormat(QPrinter::PdfFormat);
        device->setOutputFileName(OutputFile());
        device->setPageSize(QPageSize(QPageSize::A4));
        device->setPageOrientation(QPageLayout::Portrait);
        // The printer access owns the device from here on; tests reach it through
        // printer_->Device().
        printer_ = std::make_unique<TPrinterAccess>(std::move(printers), std::move(device));
        PrintingPageContext context;
        context.picture = [this]() -> const TBGRABitmap & { return picture_; };
        context.printer = [this]() -> TPrinterAccess & { return *printer_; };
        context.printServiceRefusal = serviceAnswer_;
        context.spoolTrial = spoolTrial_;
        // No parent, so the fixture's unique_ptr owns the page. The fixed 450 by 500 size is what
        // the expected preview rectangles, such as (20, 24, 149, 105), are measured in.
        page_ = std::make_unique<TPrintingPage>(std::move(context), nullptr);
        page_->resize(450, 500);
    }
    QString OutputFile() const { return config_.FilePath("page.pdf"); }
    // The hidden files in the output file's folder, where a document is written before it takes its place.
    QStringList HiddenFilesBesideTheOutput() const
    {
        // QDir::Files leaves out the "." and ".." folders, so an empty list means no hidden file
        // is left beside the output.
        return QFileInfo(OutputFile()).dir().entryList({".*"}, QDir::Files | QDir::Hidden);
    }
    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed ASSERT returns only from this helper, but it still marks the calling test as
        // failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static std::optional<QByteArray> Bytes(const QString &path)
    {
        QFile file(path);
        // nullopt tells a missing file apart from an empty one, which is how the tests check that
        // no document was left.
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    QStringList Items(const QComboBox *list) const
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->itemText(i));
        return items;
    }
    // The user's choice of an entry of a list.
    void Choose(QComboBox *list, const QString &text)
    {
        // A text that is not in the list gives findText -1, which clears the selection and passes
        // -1 on.
        list->setCurrentIndex(list->findText(text));
        // Qt emits activated only for user actions, not for setCurrentIndex, so it is emitted here
        // by hand to act as the user's choice.
        emit list->activated(list->currentIndex());
    }
    std::vector<bool> SizeButtonsChecked() const
    {
        // The order stretch, original, fit matches print sizes 0, 1 and 2 in the settings; with
        // nothing stored, the third button is the one checked.
        return {page_->Print_rdPrintSizeStretchToPage->isChecked(), page_->Print_rdPrintSizeOriginal->isChecked(),
                page_->Print_rdPrintSizeFit->isChecked()};
    }
    // grab renders the widget off screen, so the preview can be read without showing the page.
    QImage Preview() const { return page_->Printer_pnPreview->grab().toImage(); }
    void PrintAccepted()
    {
        // No action on the dialog, just the result Accepted.
        prompts_.dialogAnswers.push_back({{}, QDialog::Accepted});
        page_->Print_btnPrintClick();
    }
    // The user presses the print dialog's Print button, which hands the dialog's settings to the printer.
    void PrintConfirmed()
    {
        // No set result: the action calls accept() on the dialog, so the dialog's own accept
        // handling runs, whereas PrintAccepted only supplies Accepted.
        prompts_.dialogAnswers.push_back({[](QDialog &dialog) { dialog.accept(); }, std::nullopt});
        page_->Print_btnPrintClick();
    }

    TemporaryConfig config_;
    FakePrompts prompts_;
    // Stands in for the print service's answer to a job; unset, the page asks the real one.
    std::function<QString(const QPrinter &)> serviceAnswer_;
    // Where the document is tried before it is printed; unset, the page's own choice (the PDF file itself).
    std::function<std::unique_ptr<QFileDevice>(const QPrinter &)> spoolTrial_;
    // 40 by 30 is a 4:3 picture, wider than tall, so the fit and height-ratio sizes differ on
    // portrait paper.
    TBGRABitmap picture_ = Quadrants(40, 30);
    std::unique_ptr<TPrinterAccess> printer_;
    std::unique_ptr<TPrintingPage> page_;
};

TEST(DrawingSizeForPrintSize, FollowsThePrintSizeTable)
{
    // Size 0 stretches to the area, 1 scales both sides by area height / picture height, and 2 by
    // the smaller of the width and height ratios. For example, 4000x3000 into 4960x7016 by height
    // is 7016/3000 ≈ 2.339, giving 9355 wide. Fit takes min(1.24, 2.339) = 1.24, giving 4960x3720.
    // Sizes outside 0 to 2, or an empty picture, give no size.
    const struct {
        int printSize;
        QSize picture;
        QSize area;
        std::optional<PrintDrawingSize> expected;
    } cases[] = {
        {0, {4000, 3000}, {4960, 7016}, PrintDrawingSize{4960, 7016}},
        // The height ratio alone: wider than the paper, the right part is cut off.
        {1, {4000, 3000}, {4960, 7016}, PrintDrawingSize{9355, 7016}},
        {2, {4000, 3000}, {4960, 7016}, PrintDrawingSize{4960, 3720}},
        // A tall picture fits by its height, not by the width ratio that would cut it off.
        {2, {3000, 8000}, {4960, 7016}, PrintDrawingSize{2631, 7016}},
        // 30 x 1.75 = 52.5 rounds to the even 52.
        {2, {30, 60}, {149, 105}, PrintDrawingSize{52, 105}},
        // A side scaled below half a dot keeps one dot.
        {2, {20000, 10}, {48, 72}, PrintDrawingSize{48, 1}},
        {1, {10, 20000}, {48, 72}, PrintDrawingSize{1, 72}},
        {2, {1000000, 1}, {4960, 7016}, PrintDrawingSize{4960, 1}},
        // Far wider than an int can count.
        {1, {1000000, 1}, {4960, 7016}, PrintDrawingSize{7016000000, 7016}},
        {7, {4000, 3000}, {4960, 7016}, std::nullopt},
        {-1, {4000, 3000}, {4960, 7016}, std::nullopt},
        {2, {0, 0}, {4960, 7016}, std::nullopt},
    };
    // On a failure, the message names the size and picture of the case.
    for (const auto &c : cases)
        EXPECT_EQ(DrawingSizeForPrintSize(c.printSize, c.picture, c.area), c.expected)
            << c.printSize << " " << c.picture.width() << "x" << c.picture.height();
}

TEST_F(PrintingPageTest, PreparationListsPrintersAndPapersAndSetsTheButtonsWithoutStoringAnything)
{
    MakePage();
    // The cases run in order on one settings file, so the case with nothing stored must come
    // first, before any value has been written.
    const struct {
        std::optional<int> stored;
        QPageLayout::Orientation orientation;
        std::vector<bool> sizes;
    } cases[] = {
        {std::nullopt, QPageLayout::Portrait, {false, false, true}},
        {0, QPageLayout::Landscape, {true, false, false}},
        {1, QPageLayout::Portrait, {false, true, false}},
        {7, QPageLayout::Landscape, {false, false, false}},
    };
    for (const auto &c : cases) {
        if (c.stored)
            SetIniInt("Printer", "PrintSize", *c.stored, CFGFile);
        // The orientation is set on the device before preparing, so the buttons must follow the
        // device.
        printer_->Device().setPageOrientation(c.orientation);
        page_->PreparePage();
        EXPECT_EQ(Items(page_->cbPrinterLst), QStringList({"Office", "Photo"}));
        EXPECT_EQ(page_->cbPrinterLst->currentText(), "Office");
        EXPECT_EQ(Items(page_->cbPrinterPaperLst), QStringList({"A4", PaperName(QPageSize::Letter), "A5"}));
        EXPECT_EQ(page_->cbPrinterPaperLst->currentText(), PaperName(QPageSize::Letter));
        EXPECT_EQ(page_->Print_rdPortrait->isChecked(), c.orientation == QPageLayout::Portrait);
        EXPECT_EQ(page_->Print_rdLandscape->isChecked(), c.orientation == QPageLayout::Landscape);
        EXPECT_EQ(SizeButtonsChecked(), c.sizes);
        // Preparing never writes the size: with nothing stored it still reads back as the default
        // -1.
        EXPECT_EQ(GetIniInt("Printer", "PrintSize", -1, CFGFile), c.stored.value_or(-1));
        // The list shows Office's Letter, but preparing leaves the device on its A4.
        EXPECT_EQ(printer_->PaperName(), "A4");
    }
}

TEST_F(PrintingPageTest, PrinterChoiceRefillsThePapersAndAPaperChoiceIsApplied)
{
    MakePage();
    page_->PreparePage();
    // Choosing Photo switches the device's printer and refills the papers with Photo's list,
    // selecting A6.
    Choose(page_->cbPrinterLst, "Photo");
    EXPECT_EQ(printer_->PrinterName(), "Photo");
    EXPECT_EQ(Items(page_->cbPrinterPaperLst), QStringList({"A6", "A5"}));
    EXPECT_EQ(page_->cbPrinterPaperLst->currentText(), "A6");

    // A paper choice goes to the device and leaves the printer as it was.
    Choose(page_->cbPrinterPaperLst, "A5");
    EXPECT_EQ(printer_->PaperName(), "A5");
    EXPECT_EQ(page_->cbPrinterPaperLst->currentText(), "A5");
    EXPECT_EQ(printer_->PrinterName(), "Photo");
}

TEST_F(PrintingPageTest, OrientationAndSizeButtonsActOnTheUsersChoice)
{
    MakePage();
    page_->PreparePage();
    page_->Print_rdLandscape->click();
    EXPECT_EQ(printer_->Orientation(), QPageLayout::Landscape);
    // The box swaps its sides with orientation: 149x105 landscape, 105x149 portrait, near A4's
    // 297:210 ratio.
    EXPECT_EQ(page_->Printer_pnPreview->geometry(), QRect(20, 24, 149, 105));
    page_->Print_rdPortrait->click();
    EXPECT_EQ(printer_->Orientation(), QPageLayout::Portrait);
    EXPECT_EQ(page_->Printer_pnPreview->geometry(), QRect(20, 24, 105, 149));
    page_->Print_rdLandscape->click();
    EXPECT_EQ(page_->Printer_pnPreview->geometry(), QRect(20, 24, 149, 105));

    for (QRadioButton *button :
         {page_->Print_rdPrintSizeStretchToPage, page_->Print_rdPrintSizeOriginal, page_->Print_rdPrintSizeFit}) {
        button->click();
        // Each size button stores its own "Tag" property as PrintSize when it is clicked.
        EXPECT_EQ(GetIniInt("Printer", "PrintSize", -1, CFGFile), button->property("Tag").toInt());
    }
}

TEST_F(PrintingPageTest, ConfirmedSetUpMakesThePageFollowThePrinter)
{
    MakePage();
    page_->PreparePage();
    // The set-up dialog is handed landscape A5, and the fake answers Accepted.
    prompts_.dialogAnswers.push_back({[](QDialog &dialog) {
                                          QPrinter *device = static_cast<QPageSetupDialog &>(dialog).printer();
                                          device->setPageOrientation(QPageLayout::Landscape);
                                          device->setPageSize(QPageSize(QPageSize::A5));
                                      },
                                      QDialog::Accepted});
    page_->Print_btnPrintSetupClick();
    // The fake records each dialog shown by its object name.
    EXPECT_EQ(prompts_.dialogs, std::vector<QString>{"PrinterSetupDialog1"});
    EXPECT_TRUE(page_->Print_rdLandscape->isChecked());
    EXPECT_EQ(page_->cbPrinterPaperLst->currentText(), "A5");
    // A5 has the same side ratio as A4, so the landscape box stays 149x105.
    EXPECT_EQ(page_->Printer_pnPreview->size(), QSize(149, 105));

    // Cancelled, the page stays as it was.
    prompts_.dialogAnswers.push_back({[](QDialog &dialog) {
                                          static_cast<QPageSetupDialog &>(dialog).printer()->setPageOrientation(
                                              QPageLayout::Portrait);
                                      },
                                      QDialog::Rejected});
    page_->Print_btnPrintSetupClick();
    EXPECT_TRUE(page_->Print_rdLandscape->isChecked());

    // A set-up confirmed without a change keeps what the page set since the last one.
    page_->Print_rdLandscape->click();
    page_->Print_rdPortrait->click();
    prompts_.dialogAnswers.push_back({{}, QDialog::Accepted});
    page_->Print_btnPrintSetupClick();
    EXPECT_EQ(printer_->Orientation(), QPageLayout::Portrait);
    EXPECT_TRUE(page_->Print_rdPortrait->isChecked());
}

TEST_F(PrintingPageTest, WithoutPrintersTheListsStayEmptyAndPrintingReportsItsFailure)
{
    MakePage({});
    // The device gets no output file name, and the test expects starting the document to fail.
    printer_->Device().setOutputFileName({});
    page_->PreparePage();
    EXPECT_EQ(page_->cbPrinterLst->count(), 0);
    EXPECT_EQ(page_->cbPrinterPaperLst->count(), 0);
    EXPECT_EQ(printer_->Orientation(), QPageLayout::Portrait);
    EXPECT_EQ(printer_->PaperName(), "A4");
    PrintAccepted();
    EXPECT_EQ(prompts_.messages, std::vector<QString>{"The printer could not start the document."});
}

TEST_F(PrintingPageTest, PreviewShowsThePictureAtTheTablesRectangle)
{
    MakePage();
    page_->PreparePage();
    const struct {
        QRadioButton *orientation;
        QRadioButton *size;
        QRect region;
    } cases[] = {
        {page_->Print_rdLandscape, page_->Print_rdPrintSizeStretchToPage, {0, 0, 149, 105}},
        {page_->Print_rdLandscape, page_->Print_rdPrintSizeOriginal, {0, 0, 140, 105}},
        {page_->Print_rdLandscape, page_->Print_rdPrintSizeFit, {0, 0, 140, 105}},
        {page_->Print_rdPortrait, page_->Print_rdPrintSizeStretchToPage, {0, 0, 105, 149}},
        // 199 wide, cut off at the box's edge.
        {page_->Print_rdPortrait, page_->Print_rdPrintSizeOriginal, {0, 0, 105, 149}},
        {page_->Print_rdPortrait, page_->Print_rdPrintSizeFit, {0, 0, 105, 79}},
    };
    for (const auto &c : cases) {
        c.orientation->click();
        c.size->click();
        EXPECT_EQ(ColouredRegion(Preview()), c.region)
            << c.orientation->text().toStdString() << " " << c.size->text().toStdString();
    }
    // The picture is drawn from the box's top-left corner, and that pixel keeps the exact drawn
    // colour.
    EXPECT_EQ(Preview().pixelColor(2, 2), TopLeft);

    // A size outside the table is written straight to the settings; after Print_btnPrint1Click the
    // preview must hold no coloured pixel.
    SetIniInt("Printer", "PrintSize", 7, CFGFile);
    page_->Print_btnPrint1Click();
    EXPECT_TRUE(ColouredRegion(Preview()).isNull());
}

// Pixels whose colour differs by more than a third of the scale in some channel.
int DifferentPixels(const QImage &a, const QImage &b)
{
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            different += std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                   std::abs(p.blue() - q.blue())}) > 85
                             ? 1
                             : 0;
        }
    return different;
}

QImage Indicator(QRadioButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    // The grab is cut to the style's indicator rectangle, so only the round mark is compared, not
    // the caption.
    const QRect area = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    return button->grab(area).toImage();
}

// The captions are white on the dark page; the indicators keep a mark that shows on their own ground.
TEST_F(PrintingPageTest, CheckedRadioButtonsLookDifferentFromUncheckedOnes)
{
    MakePage();
    page_->PreparePage();
    page_->show();
    const struct {
        QRadioButton *checked;
        QRadioButton *unchecked;
    } pairs[] = {
        {page_->Print_rdPortrait, page_->Print_rdLandscape},
        {page_->Print_rdPrintSizeFit, page_->Print_rdPrintSizeOriginal},
    };
    for (const auto &pair : pairs) {
        ASSERT_TRUE(pair.checked->isChecked());
        ASSERT_FALSE(pair.unchecked->isChecked());
        // At least 6 pixels must differ strongly, so that checked and unchecked marks cannot pass
        // as alike.
        EXPECT_GE(DifferentPixels(Indicator(pair.checked), Indicator(pair.unchecked)), 6)
            << pair.checked->objectName().toStdString();
    }
}

TEST_F(PrintingPageTest, NothingOnDisplayGivesAWhiteBoxAndNeitherPreviewNorPrintActs)
{
    // An empty picture, set before the page is built.
    picture_ = TBGRABitmap();
    MakePage();
    page_->PreparePage();
    page_->Print_btnPrint1Click();
    EXPECT_TRUE(ColouredRegion(Preview()).isNull());
    page_->Print_btnPrintClick();
    // No print dialog is shown, and no file is written.
    EXPECT_TRUE(prompts_.dialogs.empty());
    EXPECT_FALSE(QFile::exists(OutputFile()));
}

// The PDF written for the page: its page count and size in points from pdfinfo, its first page rendered
// at `dotsPerInch` by pdftoppm.
struct PrintedPage {
    int pages = 0;
    QSizeF points;
    QImage rendering;
};

// Each tool is waited on for up to 60 seconds. If a tool is missing or fails, pages stays 0 and
// the rendering null, so the tests' checks fail rather than read stale data.
PrintedPage ReadPrintedPage(const QString &pdf, int dotsPerInch)
{
    PrintedPage page;
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(60000);
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("Pages:"))
            page.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith("Page size:")) {
            // A line such as "Page size: 595.276 x 841.89 pts (A4)" splits into "595.276", "x",
            // "841.89", ..., so words 0 and 2 are the width and height in points.
            const QStringList words = line.mid(10).simplified().split(' ');
            page.points = QSizeF(words.value(0).toDouble(), words.value(2).toDouble());
        }
    }
    const QString prefix = pdf + "-render";
    QProcess render;
    // -singlefile renders only the first page and writes it to prefix.png, without a page-number
    // suffix.
    render.start("pdftoppm", {"-r", QString::number(dotsPerInch), "-png", "-singlefile", pdf, prefix});
    render.waitForFinished(60000);
    page.rendering.load(prefix + ".png");
    return page;
}

bool Near(const QRect &actual, const QRect &expected, int tolerance)
{
    // Each of the four edges may be off by up to the tolerance, which absorbs rounding at the
    // rendering's scale.
    return std::abs(actual.left() - expected.left()) <= tolerance &&
           std::abs(actual.top() - expected.top()) <= tolerance &&
           std::abs(actual.right() - expected.right()) <= tolerance &&
           std::abs(actual.bottom() - expected.bottom()) <= tolerance;
}

TEST_F(PrintingPageTest, PrintsOneA4PageWithThePictureAtItsCorner)
{
    // A low rendering resolution keeps the images small; the expected region is scaled to it.
    constexpr int RenderDotsPerInch = 48;
    const struct {
        QPageLayout::Orientation orientation;
        int printSize;
        QSize picture;
        QSizeF points;
    } cases[] = {
        {QPageLayout::Portrait, 0, {40, 30}, {595, 842}},  {QPageLayout::Portrait, 1, {40, 30}, {595, 842}},
        {QPageLayout::Portrait, 2, {40, 30}, {595, 842}},  {QPageLayout::Landscape, 0, {40, 30}, {842, 595}},
        {QPageLayout::Landscape, 1, {40, 30}, {842, 595}}, {QPageLayout::Landscape, 2, {40, 30}, {842, 595}},
        {QPageLayout::Landscape, 2, {30, 60}, {842, 595}},
    };
    for (const auto &c : cases) {
        // The name joins the orientation's enum value (0 for portrait, 1 for landscape), the size
        // and the picture width.
        const std::string name =
            std::to_string(c.orientation) + "/" + std::to_string(c.printSize) + "/" + std::to_string(c.picture.width());
        picture_ = Quadrants(c.picture.width(), c.picture.height());
        // A fresh page and device for each case, so earlier orientations or papers do not carry
        // over.
        MakePage();
        printer_->Device().setPageOrientation(c.orientation);
        SetIniInt("Printer", "PrintSize", c.printSize, CFGFile);
        // A stale file from an earlier case could otherwise pass for this print.
        QFile::remove(OutputFile());
        PrintAccepted();
        EXPECT_TRUE(prompts_.messages.empty()) << name;

        const PrintedPage printed = ReadPrintedPage(OutputFile(), RenderDotsPerInch);
        EXPECT_EQ(printed.pages, 1) << name;
        EXPECT_NEAR(printed.points.width(), c.points.width(), 1) << name;
        EXPECT_NEAR(printed.points.height(), c.points.height(), 1) << name;
        ASSERT_FALSE(printed.rendering.isNull()) << name;

        // The expected region in printer dots, scaled to the rendering and cut at the page's edge.
        const QRect paper = printer_->Device().paperRect(QPrinter::DevicePixel).toRect();
        // Render dots per device dot; at a device resolution of 96 this would be 0.5.
        const double scale = double(RenderDotsPerInch) / printer_->Device().resolution();
        QRect expected;
        if (c.printSize == 0)
            expected = paper;
        else if (c.printSize == 1)
            expected =
                QRect(0, 0, qRound(c.picture.width() * double(paper.height()) / c.picture.height()), paper.height());
        else
            expected = QRect(0, 0,
                             qRound(c.picture.width() * std::min(double(paper.width()) / c.picture.width(),
                                                                 double(paper.height()) / c.picture.height())),
                             qRound(c.picture.height() * std::min(double(paper.width()) / c.picture.width(),
                                                                  double(paper.height()) / c.picture.height())));
        // Size 1 makes the 40x30 picture wider than the page, so the expected box is cut at the
        // rendering's edge, as the printed picture is.
        expected = QRect(0, 0, qRound(expected.width() * scale), qRound(expected.height() * scale))
                       .intersected(printed.rendering.rect());
        const QRect region = ColouredRegion(printed.rendering);
        EXPECT_TRUE(Near(region, expected, 2))
            << name << ": " << region.width() << "x" << region.height() << " at " << region.x() << "," << region.y()
            << ", expected " << expected.width() << "x" << expected.height();
        // Only the tall picture is sure to show all four quadrants, on a landscape page sized by
        // fit.
        if (c.picture.height() > c.picture.width()) {
            // All four quadrants are on the page.
            const QImage &page = printed.rendering;
            // 3 pixels in from each edge, so the sampled corners lie inside the picture and away
            // from smoothed borders.
            const QRect inner = region.adjusted(3, 3, -3, -3);
            EXPECT_TRUE(Similar(page.pixelColor(inner.topLeft()), TopLeft));
            EXPECT_TRUE(Similar(page.pixelColor(inner.topRight()), TopRight));
            EXPECT_TRUE(Similar(page.pixelColor(inner.bottomLeft()), BottomLeft));
            EXPECT_TRUE(Similar(page.pixelColor(inner.bottomRight()), BottomRight));
        }
    }
}

// Each print takes the paper and orientation the page shows at that moment, also when they were changed
// on the page or in the set-up dialog after an earlier print.
TEST_F(PrintingPageTest, EveryPrintTakesThePagesCurrentPaperAndOrientation)
{
    MakePage();
    page_->PreparePage();
    // The prints run in order on one page, each on top of the changes made before it.
    const struct {
        const char *name;
        std::function<void()> choose;
        QSizeF points;
    } prints[] = {
        {"as prepared", [] {}, {595, 842}},
        {"A5 landscape on the page",
         [this] {
             Choose(page_->cbPrinterPaperLst, "A5");
             page_->Print_rdLandscape->click();
         },
         {595, 420}},
        {"letter portrait in the set-up",
         [this] {
             prompts_.dialogAnswers.push_back({[](QDialog &dialog) {
                                                   QPrinter *device = static_cast<QPageSetupDialog &>(dialog).printer();
                                                   device->setPageOrientation(QPageLayout::Portrait);
                                                   device->setPageSize(QPageSize(QPageSize::Letter));
                                               },
                                               QDialog::Accepted});
             page_->Print_btnPrintSetupClick();
         },
         {612, 792}},
        {"A4 landscape on the page",
         [this] {
             Choose(page_->cbPrinterPaperLst, "A4");
             page_->Print_rdLandscape->click();
         },
         {842, 595}},
    };
    for (const auto &print : prints) {
        print.choose();
        QFile::remove(OutputFile());
        // PrintConfirmed lets the print dialog accept on its own, handing the page's current
        // settings to the printer.
        PrintConfirmed();
        const PrintedPage printed = ReadPrintedPage(OutputFile(), 24);
        EXPECT_EQ(printed.pages, 1) << print.name;
        EXPECT_NEAR(printed.points.width(), print.points.width(), 1) << print.name;
        EXPECT_NEAR(printed.points.height(), print.points.height(), 1) << print.name;
    }
    EXPECT_TRUE(prompts_.messages.empty());
}

// The sizes of the pictures a PDF holds, from pdfimages.
std::vector<QSize> ImagesIn(const QString &pdf)
{
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    list.waitForFinished(60000);
    std::vector<QSize> sizes;
    for (const QString &line : QString::fromUtf8(list.readAllStandardOutput()).split('\n')) {
        const QStringList words = line.simplified().split(' ');
        // The -list output has a header and a dashed line, whose third word is not a type; "smask"
        // rows are the soft masks that hold an image's transparency, and they count as pictures
        // too.
        if (words.size() > 4 && (words[2] == "image" || words[2] == "smask"))
            sizes.emplace_back(words[3].toInt(), words[4].toInt());
    }
    return sizes;
}

// Pictures far wider or taller than the sheet, or than a printer document's pictures may be, and sides that
// scale below a dot: each prints the part on the sheet, no thinner than a dot, from no more pixels than the
// dots it covers.
TEST_F(PrintingPageTest, ExtremeShapesPrintTheirPartOnTheSheetAtTheDotsTheyCover)
{
    // 36x54 points is half an inch by three quarters; at 96 dots per inch that is 48x72 dots, the
    // area of the small cases in the size table.
    const QPageSize a4(QPageSize::A4), small(QSizeF(36, 54), QPageSize::Point);
    const struct {
        QSize picture;
        QPageSize paper;
        int printSize;
    } cases[] = {
        {{70000, 4}, a4, 2},     {{70000, 4}, a4, 1},     {{1000000, 1}, a4, 2},
        {{20000, 10}, small, 2}, {{10, 20000}, small, 1}, {{10, 20000}, small, 2},
    };
    for (const auto &c : cases) {
        const std::string name = std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()) + " " +
                                 c.paper.name().toStdString() + " " + std::to_string(c.printSize);
        picture_ = Quadrants(c.picture.width(), c.picture.height());
        MakePage();
        printer_->Device().setPageSize(c.paper);
        SetIniInt("Printer", "PrintSize", c.printSize, CFGFile);
        PrintAccepted();
        EXPECT_TRUE(prompts_.messages.empty()) << name;

        const QRect paper = printer_->Device().paperRect(QPrinter::DevicePixel).toRect();
        // Sizes 1 and 2 with a non-empty picture always give a size, so the optional is read
        // directly.
        const PrintDrawingSize drawn = *DrawingSizeForPrintSize(c.printSize, c.picture, paper.size());
        // What shows is the drawn size cut at the paper, such as 7016000000 wide cut to the paper
        // width.
        const QSize shown(static_cast<int>(std::min<int64_t>(drawn.width, paper.width())),
                          static_cast<int>(std::min<int64_t>(drawn.height, paper.height())));
        // Every embedded picture, including its mask, must be no larger than the dots it covers on
        // the sheet.
        for (const QSize &image : ImagesIn(OutputFile()))
            EXPECT_TRUE(image.width() <= shown.width() && image.height() <= shown.height())
                << name << ": a picture of " << image.width() << "x" << image.height() << " for " << shown.width()
                << "x" << shown.height() << " dots";

        // At twice the device resolution, each device dot becomes two rendered pixels, so even a
        // one-dot side shows as two.
        const int dotsPerInch = 2 * printer_->Device().resolution();
        const PrintedPage printed = ReadPrintedPage(OutputFile(), dotsPerInch);
        EXPECT_EQ(printed.pages, 1) << name;
        const QRect region = ColouredRegion(printed.rendering);
        EXPECT_TRUE(Near(region, QRect(QPoint(0, 0), shown * 2), 2))
            << name << ": " << region.width() << "x" << region.height() << " at " << region.x() << "," << region.y()
            << ", expected " << shown.width() * 2 << "x" << shown.height() * 2;
    }
}

// The document is tried where the print service's spool file goes before anything is printed: a folder
// that cannot hold it is reported, naming the file and the reason, and no job is sent.
TEST_F(PrintingPageTest, ADocumentThatCannotBeSpooledWholeIsReportedAndNotPrinted)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to stand for a full folder";
    // A file size limit takes part of a write and refuses the rest, as a folder that fills does.
    constexpr rlim_t FileSizeLimit = 16 * 1024;
    const struct {
        QString trial;
        std::optional<rlim_t> limit;
        std::vector<QString> messages;
    } cases[] = {
        {"/dev/full",
         std::nullopt,
         {QStringLiteral(
             "The document for the printer could not be written to \"\u2068/dev/full\u2069\": No space left on "
             "device")}},
        {config_.FilePath("limited.pdf"),
         FileSizeLimit,
         {"The document for the printer could not be written to \"" + QStringLiteral("\u2068") +
          config_.FilePath("limited.pdf") + QStringLiteral("\u2069") + "\": " + std::strerror(EFBIG)}},
        {config_.FilePath("trial.pdf"), std::nullopt, {}},
    };
    // 300x200 noise is 60000 pixels of random colour, far more than 16 KiB even when compressed.
    picture_ = Noise(300, 200);
    for (const auto &c : cases) {
        int asked = 0;
        // Counts the jobs sent to the service; a job must be sent only when its trial succeeded.
        serviceAnswer_ = [&asked](const QPrinter &) {
            ++asked;
            return QString();
        };
        // c is captured by reference; the trial runs during PrintAccepted, within this iteration.
        spoolTrial_ = [&c](const QPrinter &) {
            auto trial = std::make_unique<QFile>(c.trial);
            trial->open(QIODevice::WriteOnly);
            return trial;
        };
        MakePage();
        // A leftover file from the previous case could otherwise make the existence check pass.
        QFile::remove(OutputFile());
        {
            // The limit is held only within this block, so the checks and the next case can write
            // freely.
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.limit)
                limit.emplace(*c.limit);
            PrintAccepted();
        }
        EXPECT_EQ(prompts_.messages, c.messages) << c.trial.toStdString();
        EXPECT_EQ(QFile::exists(OutputFile()), c.messages.empty()) << c.trial.toStdString();
        EXPECT_EQ(asked, c.messages.empty() ? 1 : 0) << c.trial.toStdString();
        prompts_.messages.clear();
    }
}

// Printed to a file, the document is tried beside that file first: one that does not fit is reported, naming
// the file and the reason, and nothing of it is left; a document that stood there before stays.
TEST_F(PrintingPageTest, AFileThatCannotHoldTheDocumentIsReportedAndAnEarlierOneKept)
{
    // Shared by both passes and checked at the end: a document that does not fit is never sent to
    // the service.
    int asked = 0;
    serviceAnswer_ = [&asked](const QPrinter &) {
        ++asked;
        return QString();
    };
    picture_ = Noise(300, 200);
    const QByteArray earlier = "%PDF-1.4 an earlier document";
    // Once with no file at the output path and once with an earlier document standing there.
    for (const bool earlierDocument : {false, true}) {
        MakePage();
        QFile::remove(OutputFile());
        if (earlierDocument)
            WriteBytes(OutputFile(), earlier);
        {
            // Held only for the print, so the reads below are not limited.
            const testsupport::FileSizeLimit limit(16 * 1024);
            PrintAccepted();
        }
        EXPECT_EQ(prompts_.messages, std::vector<QString>{"The document could not be written to \"\u2068" +
                                                          OutputFile() + "\u2069\": " + std::strerror(EFBIG)})
            << earlierDocument;
        // The earlier document stays byte for byte, or, without one, no file exists.
        EXPECT_EQ(Bytes(OutputFile()), earlierDocument ? std::optional(earlier) : std::optional<QByteArray>())
            << earlierDocument;
        EXPECT_EQ(HiddenFilesBesideTheOutput(), QStringList()) << earlierDocument;
        prompts_.messages.clear();
    }
    EXPECT_EQ(asked, 0);

    // With room, the same document is printed whole.
    MakePage();
    PrintAccepted();
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(ReadPrintedPage(OutputFile(), 24).pages, 1);
}

// A document printed over an earlier one goes into a hidden file beside it, for its trial and for the print,
// and takes the earlier one's place, with its permissions, only once whole: until then the earlier document
// stays as it was, whatever stops the print, and a file the user may not write is not replaced.
TEST_F(PrintingPageTest, AnEarlierDocumentStaysUntilTheNewOneIsWhole)
{
    if (!QFileInfo::exists("/dev/null"))
        GTEST_SKIP() << "no /dev/null to try the document in";
    const QByteArray earlier = "%PDF-1.4 an earlier document";
    const struct {
        const char *name;
        mode_t mode;
        // The print cut short by a folder that fills after its trial.
        bool cutShort;
        QString failure;
    } cases[] = {
        {"printed", 0640, false, {}},
        {"cut short after its trial", 0640, true, "it was cut short while it was printed"},
        {"not the user's to write", 0444, false, "Permission denied"},
    };
    picture_ = Noise(300, 200);
    for (const auto &c : cases) {
        WriteBytes(OutputFile(), earlier);
        // 0444 takes away the user's write permission to the earlier document.
        ASSERT_EQ(::chmod(QFile::encodeName(OutputFile()).constData(), c.mode), 0);
        std::optional<QByteArray> duringThePrint;
        // Wraps the page's own trial, DocumentTrial. For a print cut short, it hands back
        // /dev/null, so the trial succeeds and the real write then meets the file limit. It also
        // records what the output path holds at trial time.
        spoolTrial_ = [&](const QPrinter &device) {
            std::unique_ptr<QFileDevice> trial = DocumentTrial(device);
            if (c.cutShort) {
                trial = std::make_unique<QFile>("/dev/null");
                trial->open(QIODevice::WriteOnly);
            }
            duringThePrint = Bytes(OutputFile());
            return trial;
        };
        MakePage();
        {
            const testsupport::WithoutRootOverrideHere withoutRootOverride;
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.cutShort)
                limit.emplace(16 * 1024);
            PrintAccepted();
        }
        const std::vector<QString> expected =
            c.failure.isEmpty() ? std::vector<QString>{}
                                : std::vector<QString>{"The document could not be written to \"\u2068" + OutputFile() +
                                                       "\u2069\": " + c.failure};
        EXPECT_EQ(prompts_.messages, expected) << c.name;
        if (c.mode & S_IWUSR) {
            EXPECT_EQ(duringThePrint, std::optional(earlier)) << c.name;
        }
        if (c.failure.isEmpty()) {
            EXPECT_EQ(ReadPrintedPage(OutputFile(), 24).pages, 1) << c.name;
            // Zero-initialised, so a failed stat leaves no garbage; the ASSERT stops the case in
            // that event.
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(OutputFile()).constData(), &info), 0);
            // The new document takes over the earlier one's permission bits, here 0640.
            EXPECT_EQ(info.st_mode & 0777, c.mode) << c.name;
        } else {
            EXPECT_EQ(Bytes(OutputFile()), std::optional(earlier)) << c.name;
        }
        EXPECT_EQ(HiddenFilesBesideTheOutput(), QStringList()) << c.name;
        // The next case's WriteBytes truncates the file, which a 0444 mode would refuse.
        ASSERT_EQ(::chmod(QFile::encodeName(OutputFile()).constData(), 0600), 0);
        prompts_.messages.clear();
    }
}

// The print dialog's printer properties opened, a paper chosen there and the properties closed, once for each
// answer, while the print dialog is shown.
void ChooseInProperties(QDialog &printDialog, const std::vector<std::pair<QString, bool>> &choices)
{
    // Looked up by object name in the print dialog; both must be there for the choices to be made.
    auto *properties = printDialog.findChild<QPushButton *>(QStringLiteral("properties"));
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(properties->isEnabled());
    for (const auto &[paper, confirmed] : choices) {
        bool answered = false;
        // The properties run modally: the answer comes from within their loop.
        QTimer::singleShot(0, &printDialog, [&, paper = paper, confirmed = confirmed] {
            auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!shown || shown == &printDialog)
                return;
            // An empty paper leaves the properties' selection as it is.
            if (auto *list = shown->findChild<QComboBox *>(QStringLiteral("pageSizeCombo")); list && !paper.isEmpty())
                list->setCurrentIndex(list->findText(paper));
            answered = true;
            confirmed ? shown->accept() : shown->reject();
        });
        properties->click();
        ASSERT_TRUE(answered) << paper.toStdString();
    }
}

// The paper last confirmed in the properties is printed, whatever later openings of them were cancelled.
TEST_F(PrintingPageTest, ThePaperLastConfirmedInThePropertiesIsPrinted)
{
    const QString a6 = PaperName(QPageSize::A6), a5 = PaperName(QPageSize::A5);
    const struct {
        const char *name;
        std::vector<std::pair<QString, bool>> choices;
        QSizeF points;
    } cases[] = {
        {"confirmed", {{a6, true}}, {298, 420}},
        {"confirmed, then cancelled", {{a6, true}, {QString(), false}}, {298, 420}},
        {"confirmed, then another cancelled", {{a6, true}, {a5, false}}, {298, 420}},
        {"cancelled", {{a6, false}}, {595, 842}},
        {"confirmed twice", {{a6, true}, {a5, true}}, {420, 595}},
    };
    for (const auto &c : cases) {
        MakePage();
        QFile::remove(OutputFile());
        // The answer's action works through the properties inside the print dialog and then
        // accepts it, with no set result.
        prompts_.dialogAnswers.push_back({[&c](QDialog &dialog) {
                                              ChooseInProperties(dialog, c.choices);
                                              dialog.accept();
                                          },
                                          std::nullopt});
        page_->Print_btnPrintClick();
        EXPECT_TRUE(prompts_.messages.empty()) << c.name;
        const PrintedPage printed = ReadPrintedPage(OutputFile(), 24);
        EXPECT_EQ(printed.pages, 1) << c.name;
        EXPECT_NEAR(printed.points.width(), c.points.width(), 1) << c.name;
        EXPECT_NEAR(printed.points.height(), c.points.height(), 1) << c.name;
    }
}

// A paper confirmed in the print dialog's properties stays on the printer after that print: the page shows it
// from then on, and the next prints, without the properties, are on the paper the page shows.
TEST_F(PrintingPageTest, AfterAPrintThePageShowsThePaperTheNextPrintIsOn)
{
    const QString a5 = PaperName(QPageSize::A5);
    MakePage();
    page_->PreparePage();
    prompts_.dialogAnswers.push_back({[&a5](QDialog &dialog) {
                                          ChooseInProperties(dialog, {{a5, true}});
                                          dialog.accept();
                                      },
                                      std::nullopt});
    page_->Print_btnPrintClick();
    // The page shows the paper confirmed in the properties once the print is done.
    EXPECT_EQ(page_->cbPrinterPaperLst->currentText(), a5);
    for (int print = 0; print < 2; ++print) {
        QFile::remove(OutputFile());
        // These prints use no properties, so they must take the paper the page shows.
        PrintConfirmed();
        const QSizeF shown = QPageSize(QPageSize::A5).size(QPageSize::Point);
        EXPECT_EQ(page_->cbPrinterPaperLst->currentText(), a5) << print;
        const PrintedPage printed = ReadPrintedPage(OutputFile(), 24);
        EXPECT_NEAR(printed.points.width(), shown.width(), 1) << print;
        EXPECT_NEAR(printed.points.height(), shown.height(), 1) << print;
    }
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(PrintingPageTest, UnknownPrintSizePrintsABlankPage)
{
    MakePage();
    SetIniInt("Printer", "PrintSize", 7, CFGFile);
    PrintAccepted();
    // An unknown size still gives a page, with nothing on it.
    const PrintedPage printed = ReadPrintedPage(OutputFile(), 24);
    EXPECT_EQ(printed.pages, 1);
    ASSERT_FALSE(printed.rendering.isNull());
    EXPECT_TRUE(ColouredRegion(printed.rendering).isNull());
}

TEST_F(PrintingPageTest, CancelledDialogWritesNothingAndAnUnwritableFileIsReported)
{
    MakePage();
    // No answer is queued, and the test expects the print dialog to end as cancelled.
    page_->Print_btnPrintClick();
    EXPECT_EQ(prompts_.dialogs, std::vector<QString>{"PrintDialog1"});
    EXPECT_FALSE(QFile::exists(OutputFile()));

    // A file in a folder that does not exist, which gives ENOENT.
    const QString unwritable = config_.FilePath("no-such-folder/page.pdf");
    printer_->Device().setOutputFileName(unwritable);
    PrintAccepted();
    EXPECT_EQ(prompts_.messages, std::vector<QString>{"The document could not be written to \"\u2068" + unwritable +
                                                      "\u2069\": No such file or directory"});
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(PrintingPageTest, AJobThePrintServiceRefusedIsReported)
{
    int asked = 0;
    serviceAnswer_ = [&asked](const QPrinter &) {
        ++asked;
        // A non-empty answer is the service's refusal, which is quoted in the message.
        return QString("Destination \"Office\" is not accepting jobs.");
    };
    MakePage();
    page_->PreparePage();
    PrintAccepted();
    EXPECT_EQ(asked, 1);
    // The message names the printer chosen by the preparation, Office.
    EXPECT_EQ(prompts_.messages, std::vector<QString>{"The print service did not accept the job for \"Office\": "
                                                      "Destination \"Office\" is not accepting jobs."});
    // The page goes on: the next job the service takes is not reported.
    serviceAnswer_ = {};
    prompts_.messages.clear();
    // Rebuilt so that the page takes the now unset serviceAnswer_, which MakePage copied at
    // construction.
    MakePage();
    PrintAccepted();
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(PrintingPageTest, APrintSizeThatCannotBeStoredIsReportedAndTheStoredOneShown)
{
    MakePage();
    // Size 2 is stored, so preparing checks the fit button.
    SetIniInt("Printer", "PrintSize", 2, CFGFile);
    page_->PreparePage();
    // The settings path a folder.
    CFGFile = config_.FilePath("folder.cfg");
    // A folder at the settings path makes writing the settings fail.
    QDir().mkpath(CFGFile);
    page_->Print_rdPrintSizeStretchToPage->click();

    // The failure is shown as a single question, whose text starts with the quoted path.
    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_TRUE(prompts_.questions[0].text.startsWith("\"" + QStringLiteral("\u2068") + CFGFile +
                                                      QStringLiteral("\u2069") + "\" could not be written:\n"))
        << prompts_.questions[0].text.toStdString();
    // The folder holds no size: the buttons show the size used without one, and stretching is not chosen.
    EXPECT_EQ(SizeButtonsChecked(), std::vector<bool>({false, false, true}));
    // Nothing is created inside the folder in place of the settings file.
    EXPECT_FALSE(QFileInfo(CFGFile + "/Printer").exists());
}

} // namespace
