/*
 * Tests the JPEG, WEBP and PNM settings dialogs against a configuration file, plus a separate
 * check of the AVIF dialog. A table of cases drives one parameterised fixture. Each case holds a
 * factory, an accessor for the quality spin box, the toggle switches with their ini keys and
 * defaults, the ini section and the expected captions. Tests show the dialog so it loads the
 * stored values, change controls with simulated clicks, and press OK or Cancel. They then read the
 * file back through the ini helpers. The globals CFGFile and CfgDir are shared by every helper and
 * test.
 */
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "Format_JPEG.h"
#include "IniHelpers.h"
#include "Qor.Button.h"
#include "Qor.Panel.h"
#include "Qor.ToogleButton.h"
#include "TemporaryConfig.h"
#include "TestSupport.h"
#include "format_avif.h"
#include "format_pnm.h"
#include "format_webp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// QTest clicks at the widget's centre, so the press and release both land on the control itself.
void Click(QWidget *control)
{
    QTest::mouseClick(control, Qt::LeftButton);
}

// Replaces the whole file with exactly these bytes. A failed ASSERT here returns only from this
// helper, and the calling test goes on.
void WriteConfig(const QByteArray &text)
{
    ForceDirectories(CfgDir);
    QFile file(CFGFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A missing or unreadable file yields an empty array rather than an error.
QByteArray ConfigBytes()
{
    QFile file(CFGFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the tests need to know of one of the three dialogs with settings.
struct DialogCase {
    const char *name;
    std::function<TFormatSettingsDialog *()> make;
    // The quality edit, or none.
    std::function<QSpinBox *(TFormatSettingsDialog *)> quality;
    // Every switch with its key and default, in the order of the form.
    std::vector<std::tuple<const char *, const char *, bool>> switches;
    // The ini section that holds every key of this dialog.
    const char *section;
    // Null when the dialog has no quality edit; the tests then skip every quality check.
    const char *qualityKey;
    // Expected window title; for PNM it differs from the panel caption.
    const char *caption;
    const char *panelCaption;
    // True when the window type is Qt::Tool, which the caption test compares.
    bool outOfTaskBar;
};

// Lets gtest print a failing parameter by its name.
void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

// The tests that read switches.front() need every case to list at least one switch. PNM is the
// only case whose switch defaults to on.
std::vector<DialogCase> Dialogs()
{
    return {
        {"jpeg",
         [] { return new TFrm_JPEG; },
         [](TFormatSettingsDialog *d) { return static_cast<TFrm_JPEG *>(d)->SpinEdit_CompressionLevel; },
         {{"TB_GrayScale", "GrayScale", false}, {"TB_Progressive", "Progressive", false}},
         "Format_JPEG",
         "Compression_Level",
         "JPEG Settings",
         "JPEG Settings",
         true},
        {"webp",
         [] { return new TFrm_WEBP; },
         [](TFormatSettingsDialog *d) { return static_cast<TFrm_WEBP *>(d)->SpinEdit_CompressionLevel; },
         {{"TB_GrayScale", "Lossless", false}},
         "Format_WEBP",
         "Quality",
         "WEBP Settings",
         "WEBP Settings",
         true},
        {"pnm",
         [] { return new TFrm_PNM; },
         [](TFormatSettingsDialog *) { return nullptr; },
         {{"TB_Binary", "Binary", true}},
         "Format_PNM",
         nullptr,
         "Frm_PNM",
         "PNM Settings",
         false},
    };
}

// Fixture that builds a fresh dialog for every test and parameter.
class FormatDialogTest : public testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override { dialog_.reset(GetParam().make()); }
    // Looks up a switch by object name and returns null if it is missing. Only the caption test
    // checks for null; the other tests dereference the result.
    TQorToogleButton *Switch(const char *name) { return dialog_->findChild<TQorToogleButton *>(name); }
    // Null for PNM, whose accessor ignores the dialog.
    QSpinBox *Quality() { return GetParam().quality(dialog_.get()); }

    // Declared before dialog_, so it is constructed before the dialog and destroyed after it.
    TemporaryConfig config_;
    std::unique_ptr<TFormatSettingsDialog> dialog_;
};

TEST_P(FormatDialogTest, IsBuiltWithItsCaptionsAndControls)
{
    const DialogCase &c = GetParam();
    EXPECT_EQ(dialog_->windowTitle(), c.caption);
    EXPECT_EQ(dialog_->QorPanel1->Caption(), c.panelCaption);
    EXPECT_TRUE(dialog_->QorPanel1->ShowBorder());
    EXPECT_EQ(dialog_->QorButton1->Caption(), "OK");
    EXPECT_EQ(dialog_->QorButton2->Caption(), "Cancel");
    // Masking keeps only the window type, so extra hint flags do not affect the comparison.
    EXPECT_EQ((dialog_->windowFlags() & Qt::WindowType_Mask) == Qt::Tool, c.outOfTaskBar);
    if (QSpinBox *quality = Quality()) {
        EXPECT_EQ(quality->minimum(), 20);
        EXPECT_EQ(quality->maximum(), 100);
    }
    for (const auto &[name, key, defaultValue] : c.switches)
        EXPECT_NE(Switch(name), nullptr) << name;
}

TEST_P(FormatDialogTest, AnEmptyConfigurationShowsTheDefaults)
{
    dialog_->show();
    if (QSpinBox *quality = Quality()) {
        EXPECT_EQ(quality->value(), 100);
    }
    for (const auto &[name, key, defaultValue] : GetParam().switches)
        EXPECT_EQ(Switch(name)->Checked(), defaultValue) << name;
}

// One click flips each switch from its default. 42 lies inside the 20–100 range, so it is stored
// unchanged.
TEST_P(FormatDialogTest, OkWritesEveryKeyAndAccepts)
{
    const DialogCase &c = GetParam();
    dialog_->show();
    if (QSpinBox *quality = Quality())
        quality->setValue(42);
    for (const auto &[name, key, defaultValue] : c.switches)
        Click(Switch(name));
    Click(dialog_->QorButton1);

    EXPECT_TRUE(dialog_->isHidden());
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    if (c.qualityKey) {
        EXPECT_EQ(GetIniInt(c.section, c.qualityKey, -1, CFGFile), 42);
    }
    for (const auto &[name, key, defaultValue] : c.switches) {
        // Reading with each of the two possible defaults returns the flipped value only if the key
        // is actually present in the file.
        EXPECT_EQ(GetIniBool(c.section, key, defaultValue, CFGFile), !defaultValue) << key;
        // Both values are written, not only the changed one.
        EXPECT_EQ(GetIniBool(c.section, key, !defaultValue, CFGFile), !defaultValue) << key;
    }
}

TEST_P(FormatDialogTest, CancelWritesNothingAndTheNextShowReloads)
{
    const DialogCase &c = GetParam();
    // The file has a comment line and no switch keys. For JPEG it is "; kept as it
    // is\n[Format_JPEG]\nCompression_Level=55\n\n", and PNM omits the quality line.
    const QByteArray stored = QByteArray("; kept as it is\n[") + c.section + "]\n" +
                              (c.qualityKey ? QByteArray(c.qualityKey) + "=55\n" : QByteArray()) + "\n";
    WriteConfig(stored);
    dialog_->show();
    if (QSpinBox *quality = Quality()) {
        EXPECT_EQ(quality->value(), 55);
        quality->setValue(70);
    }
    for (const auto &[name, key, defaultValue] : c.switches)
        Click(Switch(name));
    Click(dialog_->QorButton2);

    EXPECT_TRUE(dialog_->isHidden());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    // Byte equality also proves that the comment line and blank lines survive untouched.
    EXPECT_EQ(ConfigBytes(), stored);
    // The second show reloads the file and discards the 70 and the switch clicks.
    dialog_->show();
    if (QSpinBox *quality = Quality()) {
        EXPECT_EQ(quality->value(), 55);
    }
    for (const auto &[name, key, defaultValue] : c.switches)
        EXPECT_EQ(Switch(name)->Checked(), defaultValue) << name;
}

TEST_P(FormatDialogTest, ModalUseAnswersOkCancelAndCloseAsItsResult)
{
    const DialogCase &c = GetParam();
    const struct {
        const char *action;
        std::function<void(TFormatSettingsDialog *)> act;
        int result;
    } cases[] = {
        {"OK", [](TFormatSettingsDialog *d) { Click(d->QorButton1); }, QDialog::Accepted},
        {"Cancel", [](TFormatSettingsDialog *d) { Click(d->QorButton2); }, QDialog::Rejected},
        {"close", [](TFormatSettingsDialog *d) { d->close(); }, QDialog::Rejected},
        // Closing after OK does not turn the confirmation into a rejection.
        {"OK then close", [](TFormatSettingsDialog *d) { Click(d->QorButton1), d->close(); }, QDialog::Accepted},
    };
    // All four steps share one dialog and one file, so an accepted step changes what the next step
    // loads.
    for (const auto &step : cases) {
        if (QSpinBox *quality = Quality())
            quality->setValue(33);
        // exec() starts the modal loop, and this zero-delay timer then runs inside it to drive the
        // dialog.
        QTimer::singleShot(0, dialog_.get(), [&] {
            // The show has loaded the stored value over the one set before it.
            if (QSpinBox *quality = Quality()) {
                EXPECT_EQ(quality->value(), GetIniInt(c.section, c.qualityKey, 100, CFGFile));
            }
            for (const auto &[name, key, defaultValue] : c.switches)
                Click(Switch(name));
            step.act(dialog_.get());
        });
        // Show reloads the stored value, so one click always moves the first switch away from it.
        // Only a write on OK can make the stored value differ afterwards.
        const bool before =
            GetIniBool(c.section, std::get<1>(c.switches.front()), std::get<2>(c.switches.front()), CFGFile);
        EXPECT_EQ(dialog_->exec(), step.result) << step.action;
        EXPECT_TRUE(dialog_->isHidden()) << step.action;
        const bool after =
            GetIniBool(c.section, std::get<1>(c.switches.front()), std::get<2>(c.switches.front()), CFGFile);
        EXPECT_EQ(after != before, step.result == QDialog::Accepted) << step.action;
    }
}

TEST_P(FormatDialogTest, OkWithUnwritableSettingsNamesTheFileAndKeepsTheDialogOpen)
{
    FakePrompts prompts;
    // The settings path a folder, and a path below a plain file.
    ForceDirectories(CfgDir);
    // Creates an empty plain file, so a path below it cannot be created.
    ASSERT_TRUE(QFile(CfgDir + "plain").open(QIODevice::WriteOnly));
    for (const QString &path : {CfgDir + "folder.cfg", CfgDir + "plain/Ferolux2.cfg"}) {
        SCOPED_TRACE(path.toStdString());
        // Recreated on each pass; it already exists on the second pass.
        QDir(CfgDir).mkdir("folder.cfg");
        // Points every write at the unwritable path for this pass.
        CFGFile = path;
        prompts.questions.clear();
        dialog_->show();
        Click(dialog_->QorButton1);

        ASSERT_EQ(prompts.questions.size(), 1u);
        EXPECT_EQ(prompts.questions[0].icon, QMessageBox::Critical);
        // The path is wrapped in U+2068 and U+2069 directional isolates inside the quotes.
        EXPECT_TRUE(prompts.questions[0].text.startsWith("\"" + QStringLiteral("\u2068") + path +
                                                         QStringLiteral("\u2069") + "\" could not be written:\n"))
            << prompts.questions[0].text.toStdString();
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_NE(dialog_->result(), QDialog::Accepted);
        // The failed write must leave the folder in place, not replace it with a file.
        EXPECT_TRUE(QFileInfo(CfgDir + "folder.cfg").isDir());
        // Cancel must still close the dialog after the failed OK.
        Click(dialog_->QorButton2);
        EXPECT_TRUE(dialog_->isHidden());
    }
}

// The case name becomes the test-name suffix, for example
// Dialogs/FormatDialogTest.OkWritesEveryKeyAndAccepts/jpeg.
INSTANTIATE_TEST_SUITE_P(Dialogs, FormatDialogTest, testing::ValuesIn(Dialogs()),
                         [](const testing::TestParamInfo<DialogCase> &info) { return info.param.name; });

TEST(FormatDialogQualityTest, AStoredQualityOutsideTheRangeIsClamped)
{
    TemporaryConfig config;
    for (const DialogCase &c : Dialogs()) {
        // PNM has no quality key and is skipped.
        if (!c.qualityKey)
            continue;
        std::unique_ptr<TFormatSettingsDialog> dialog(c.make());
        // Below the range is raised to the minimum (5 shows 20), above it is cut to the maximum
        // (500 shows 100), and the limit itself (20) is kept.
        for (const auto &[stored, shown] : {std::pair{5, 20}, {500, 100}, {20, 20}}) {
            SetIniInt(c.section, c.qualityKey, stored, CFGFile);
            dialog->show();
            EXPECT_EQ(c.quality(dialog.get())->value(), shown) << c.name << " " << stored;
            // Hiding the dialog lets the next show reload the newly stored value.
            dialog->hide();
        }
    }
}

TEST(AvifDialogTest, ItsButtonsDoNothingAndOnlyTheCloseControlEndsIt)
{
    TemporaryConfig config;
    TFrm_Avif dialog;
    EXPECT_EQ(dialog.windowTitle(), "Frm_Avif");
    EXPECT_EQ(dialog.QorPanel1->Caption(), "AVIF Settings");
    dialog.show();
    // OK, Cancel and a click on the panel each leave the dialog open.
    for (QWidget *control : {static_cast<QWidget *>(dialog.QorButton1), static_cast<QWidget *>(dialog.QorButton2),
                             static_cast<QWidget *>(dialog.QorPanel1)}) {
        Click(control);
        EXPECT_TRUE(dialog.isVisible()) << control->objectName().toStdString();
    }
    // Nothing is written, so the configuration file is never created.
    EXPECT_FALSE(QFile::exists(CFGFile));
    dialog.close();
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
