/*
 * Tests the QR generator form: its layout, the Create button copying the memo into the code
 * control, and saving that code as SVG. The fixture constructs the temporary config and the fake
 * prompts before the form, so the form is built with both in place and destroyed before them. Save
 * dialogs and questions are answered from queues in the fake prompts that are filled before each
 * click. Results are checked by rendering with rsvg-convert and decoding with zbarimg, both as the
 * saved file and as a grab of the on-screen control.
 */
#include "FakePrompts.h"
#include "QRCode.h"
#include "QtPrinters.h"
#include "SpeedButton.h"
#include "TemporaryConfig.h"
#include "qrgenerator.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// What zbarimg reads from a picture file, as the bytes of the code's 8-bit data.
QByteArray ReadCode(const QString &pictureFile)
{
    QProcess reader;
    // --raw prints only the data, without the symbology prefix. The external tools must be
    // installed; if zbarimg cannot start, the output is empty and the comparison fails instead of
    // the test hanging.
    reader.start("zbarimg", {"--raw", "-q", "-Sbinary", pictureFile});
    // The sixty-second limit bounds a stuck reader.
    reader.waitForFinished(60000);
    QByteArray bytes = reader.readAllStandardOutput();
    // zbarimg ends its output with one newline, which is not part of the code's data.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

// The SVG drawn by rsvg-convert at eight pixels per module, read back by zbarimg.
QByteArray ReadSvgCode(const QString &svgFile)
{
    const QString png = svgFile + ".png";
    QProcess render;
    // The SVG uses one unit per module, so a zoom of 8 gives eight pixels per module. The PNG is
    // written beside the SVG.
    render.start("rsvg-convert", {"-z", "8", "-o", png, svgFile});
    render.waitForFinished(60000);
    return ReadCode(png);
}

class QRFormTest : public testing::Test {
protected:
    QString PathOf(const QString &name) const { return config_.FilePath(name); }
    // "Save QR Code As..." answered with `fileName`.
    void SaveAs(const QString &fileName)
    {
        // Queued before the click, so the file dialog opened by the click takes this answer.
        prompts_.fileAnswers.push_back({fileName});
        // BGRASpeedButton2 is the "Save QR Code As..." button.
        form_.BGRASpeedButton2->click();
    }
    void Create(const QString &text)
    {
        form_.Memo1->setPlainText(text);
        // BGRASpeedButton1 is "Create QR Code".
        form_.BGRASpeedButton1->click();
    }

    TemporaryConfig config_;
    FakePrompts prompts_;
    TQRForm form_;
};

TEST_F(QRFormTest, WindowIsLaidOutAsDesigned)
{
    EXPECT_EQ(form_.windowTitle(), "Ferolux QR Generator");
    EXPECT_EQ(form_.minimumSize(), QSize(657, 398));
    EXPECT_EQ(form_.maximumSize(), QSize(657, 398));
    EXPECT_EQ(form_.Memo1->geometry(), QRect(21, 36, 294, 308));
    EXPECT_EQ(form_.Memo1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form_.BarcodeQR1->geometry(), QRect(320, 37, 320, 307));
    EXPECT_EQ(form_.BarcodeQR1->Text(), "QR Code");
    EXPECT_EQ(form_.BGRASpeedButton1->text(), "Create QR Code");
    EXPECT_EQ(form_.BGRASpeedButton1->geometry(), QRect(21, 352, 128, 22));
    EXPECT_EQ(form_.BGRASpeedButton2->text(), "Save QR Code As...");
    EXPECT_EQ(form_.BGRASpeedButton2->geometry(), QRect(475, 352, 165, 22));
}

TEST_F(QRFormTest, TypingChangesNothingUntilCreateAndClosingKeepsBoth)
{
    form_.show();
    form_.Memo1->setPlainText("typed");
    EXPECT_EQ(form_.BarcodeQR1->Text(), "QR Code");
    form_.BGRASpeedButton1->click();
    EXPECT_EQ(form_.BarcodeQR1->Text(), "typed");
    form_.close();
    EXPECT_TRUE(form_.isHidden());
    EXPECT_EQ(form_.Memo1->toPlainText(), "typed");
    EXPECT_EQ(form_.BarcodeQR1->Text(), "typed");
}

TEST_F(QRFormTest, SavedCodeAndTheControlReadBackAsTheText)
{
    const struct {
        const char *name;
        std::optional<QString> text;
    } cases[] = {
        {"initial", std::nullopt},
        {"ascii", "https://example.org/?q=1"},
        {"lines", "first line\nsecond line\nthird"},
        {"utf8", QString::fromUtf8("Zürich äöü ß 東京")},
    };
    for (const auto &c : cases) {
        if (c.text)
            Create(*c.text);
        // The "initial" case saves the control's starting text, "QR Code", without pressing
        // Create.
        const QByteArray expected = c.text.value_or("QR Code").toUtf8();
        const QString svg = PathOf(QString(c.name) + ".svg");
        SaveAs(svg);
        EXPECT_TRUE(prompts_.messages.empty()) << c.name;
        EXPECT_EQ(ReadSvgCode(svg), expected) << c.name;

        const QString grab = PathOf(QString(c.name) + "-grab.png");
        // The grab checks the code as drawn on screen, not only as written to the file.
        ASSERT_TRUE(form_.BarcodeQR1->grab().save(grab)) << c.name;
        EXPECT_EQ(ReadCode(grab), expected) << c.name;
    }
    // Only the first dialog is checked; it offers QRCode.svg with the SVG filter.
    ASSERT_FALSE(prompts_.fileRequests.empty());
    EXPECT_EQ(prompts_.fileRequests[0].fileName, "QRCode.svg");
    EXPECT_EQ(prompts_.fileRequests[0].defaultSuffix, "svg");
    EXPECT_EQ(prompts_.fileRequests[0].filter, "SVG (*.svg)");
}

// A text too long for a code is reported when the code is created, not only when it is saved; an empty memo
// is plain to see and reported only on saving.
TEST_F(QRFormTest, EmptyOrOverlongTextShowsNoCodeAndSavesNothing)
{
    const struct {
        QString text;
        std::vector<QString> createMessages;
        const char *saveMessage;
    } cases[] = {
        {"", {}, "There is no QR code to save: the text is empty."},
        {QString(3000, 'a'),
         {"The text is too long for a QR code: it takes 3000 bytes as UTF-8, and a code holds at most 2331."},
         "There is no QR code to save: the text is too long for a QR code."},
    };
    for (const auto &c : cases) {
        prompts_.messages.clear();
        Create(c.text);
        // The empty text reports nothing on Create. The 3000-byte text is over the 2331-byte limit
        // and reports it at once.
        EXPECT_EQ(prompts_.messages, c.createMessages) << c.text.size();
        prompts_.messages.clear();
        EXPECT_FALSE(form_.BarcodeQR1->Code().has_value());
        const QImage shown = form_.BarcodeQR1->grab().toImage();
        // A white centre shows that no modules are drawn.
        EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(Qt::white));
        SaveAs(PathOf("none.svg"));
        EXPECT_EQ(prompts_.messages, std::vector<QString>{c.saveMessage});
        EXPECT_FALSE(QFile::exists(PathOf("none.svg")));
    }
    // Neither case opened a save dialog: the refusal comes before any file name is asked for.
    EXPECT_TRUE(prompts_.fileRequests.empty());
}

TEST_F(QRFormTest, SavingAsksBeforeReplacingAndReportsAFolderThatIsMissing)
{
    const QString existing = PathOf("existing.svg");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();

    // Answers the overwrite question; No must leave the old bytes untouched.
    prompts_.answers.push_back(QMessageBox::No);
    SaveAs(existing);
    ASSERT_EQ(prompts_.questions.size(), 1u);
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    kept.close();

    prompts_.answers.push_back(QMessageBox::Yes);
    SaveAs(existing);
    // Yes replaces the file with the current code's SVG.
    EXPECT_EQ(ReadSvgCode(existing), "QR Code");

    SaveAs(PathOf("missing/code.svg"));
    // The overwrite questions added no messages, so this one message comes from the missing
    // folder.
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_FALSE(prompts_.messages[0].isEmpty());
    EXPECT_FALSE(QFile::exists(PathOf("missing/code.svg")));

    // A cancelled dialog writes nothing and says nothing.
    form_.BGRASpeedButton2->click();
    // The file-answer queue is now empty, which makes the dialog a cancel.
    EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST(QRCodeSvg, HasTheQuietZoneAndOneUnitPerModule)
{
    const std::optional<TQRMatrix> code = EncodeQRCode("QR Code");
    ASSERT_TRUE(code.has_value());
    // Seven bytes fit version 1 at level M: 21 modules, 29 with the quiet zone.
    EXPECT_EQ(code->Size(), 21);
    const QByteArray svg = QRCodeSvg(*code);
    // The quiet zone is four modules on each side: 21 + 2 × 4 = 29. The first dark module
    // therefore starts at 4,4.
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 29 29\"")) << svg.toStdString();
    // The finder pattern's top row: seven dark modules from the quiet zone's corner.
    EXPECT_TRUE(svg.contains("d=\"M4,4h7v1h-7z")) << svg.toStdString();
}

} // namespace
