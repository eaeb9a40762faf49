/*
 * Drives the batch converter window through its controls and handlers, and checks what it shows,
 * what it stores in the settings file and what a run writes. The fixture gives each test a fresh
 * home and working folder; Window() builds and shows the window on first use, and CloseWindow()
 * drops it, so the next Window() restores from the file as after a restart. prompts_ records the
 * messages and questions the window raises and supplies answers that a test queues for a dialog
 * before the click. BatchConversionWindowTest also registers image formats and writes real PNG
 * pictures, so its runs convert actual files.
 */
#include "BGRABitmap.h"
#include "BatchControls.h"
#include "BatchWindowFixture.h"
#include "EventLoopWaits.h"
#include "FLBatchMainForm.h"
#include "FPWritePNG.h"
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "FileMask.h"
#include "FileSizeLimit.h"
#include "Format_JPEG.h"
#include "ImageOracle.h"
#include "IniFile.h"
#include "IniHelpers.h"
#include "IniKeyWriterProcess.h"
#include "PluginTestFolder.h"
#include "ProductLinks.h"
#include "Qor.ToogleButton.h"
#include "RegisterFormats.h"
#include "SpeedButton.h"
#include "StubPrograms.h"
#include "TemporaryConfig.h"
#include "UniversalDrawer.h"
#include "fl_plugin.h"
#include "format_pnm.h"
#include "format_webp.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

// config_ is a member of the derived class, so it is built after the fixture has changed HOME and
// the working folder, and it is destroyed before the fixture's destructor waits for a run and
// drops the window.
class BatchWindowTest : public BatchWindowFixture {
protected:
    TemporaryConfig config_;
};

TEST_F(BatchWindowTest, ShowsItsControlsWithTheirFormValues)
{
    TFLBatchFrm &window = Window();
    EXPECT_EQ(window.windowTitle(), "Qor :: Ferolux2 :: BatchConverter");
    EXPECT_EQ(window.minimumSize(), QSize(900, 700));
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_TRUE(window.BRB_BatchMode_Rename->isChecked());
    EXPECT_EQ(window.ComboBox2->count(), 11);
    // Index 1 is the writer selected by default among the 11 formats.
    EXPECT_EQ(window.ComboBox2->currentIndex(), 1);
    EXPECT_EQ(window.CB_BatchMode_Rename_Scheme->count(), 9);
    // With an empty batch list the count label shows a dash, not 0.
    EXPECT_EQ(window.Label3->text(), "-");
    EXPECT_FALSE(window.ComboBoxEx1->isEnabled());
    EXPECT_EQ(window.ComboBoxEx1->count(), 0);
    EXPECT_FALSE(window.Edt_Path->isEnabled());
    EXPECT_FALSE(window.BRB_BatchMode_Rename_CustomET->isEnabled());
    EXPECT_FALSE(window.BRB_BatchMode_Rename_Numeric->isEnabled());
    EXPECT_FALSE(window.Edt_Batch_Rename_CustomET->isEnabled());
    EXPECT_EQ(window.Watermark_Text_TextToPrint->text(), QString("Ferolux 2 :: ") + ProductLinks::HomePage);
    EXPECT_EQ(window.WH_Width->maximum(), 100000);
    EXPECT_EQ(window.Percent_Height->maximum(), 100);
    EXPECT_EQ(window.Watermark_Lbl_FSize->minimum(), 3);
    EXPECT_EQ(window.Watermark_Lbl_FSize->maximum(), 600);
    EXPECT_EQ(window.ImageW_X->minimum(), -20000);
    // isVisibleTo checks the button's own visibility inside the window, whatever the window's own
    // state.
    EXPECT_FALSE(window.SpeedButton8->isVisibleTo(&window));
    // The output folder starts as the fixture's home folder with a trailing slash.
    EXPECT_EQ(window.Edt_OutputDir->text(), Home() + "/");
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TS_Batch_Explorer);
    // findChild looks the buttons up by object name, so these names must stay as they are.
    for (const char *name : {"Btn_File_Add", "Btn_File_AddAll", "Btn_File_Remove", "Btn_File_RemoveAll", "SpeedButton1",
                             "SpeedButton2", "SpeedButton4", "Organize_Btn_Back", "Btn_CancelBatch1", "Btn_Advanced",
                             "Btn_OrganizeOpt", "Btn_CancelBatch", "Organize_Btn_OK", "Btn_Ok"})
        EXPECT_NE(window.findChild<QPushButton *>(name), nullptr) << name;
}

TEST_F(BatchWindowTest, ListButtonsAddRemoveAndCountWithoutMergingEntries)
{
    for (const char *name : {"b.jpg", "a.jpg", "c.jpg", "d.jpg", "e.jpg"})
        WriteFile(Home(name));
    TFLBatchFrm &window = Window();
    ASSERT_EQ(ListedNames(), QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));

    SelectListed({1, 3});
    // Tag 1 adds the browser's selected rows; in the sorted listing rows 1 and 3 are b.jpg and
    // d.jpg.
    window.Btn_File_AddClick(1);
    // A second add appends the same paths again instead of merging them, so the list holds four
    // entries and the count shows 4.
    window.Btn_File_AddClick(1);
    EXPECT_EQ(Entries(window.List_BatchFiles),
              QStringList({Home("b.jpg"), Home("d.jpg"), Home("b.jpg"), Home("d.jpg")}));
    EXPECT_EQ(window.Label3->text(), "4");

    // Tag 4 empties the list and tag 2 then adds all five listed files, in the browser's order.
    window.Btn_File_AddClick(4);
    window.Btn_File_AddClick(2);
    ASSERT_EQ(window.List_BatchFiles->count(), 5);
    window.List_BatchFiles->item(1)->setSelected(true);
    window.List_BatchFiles->item(3)->setSelected(true);
    // Tag 3 removes the list's selected entries: rows 1 and 3 are b.jpg and d.jpg, which leaves a,
    // c and e.
    window.Btn_File_AddClick(3);
    EXPECT_EQ(Entries(window.List_BatchFiles), QStringList({Home("a.jpg"), Home("c.jpg"), Home("e.jpg")}));
    EXPECT_EQ(window.Label3->text(), "3");

    window.BRB_BatchMode_RenameDir->setChecked(true);
    window.Btn_File_AddClick(4);
    SelectListed({0, 2});
    // In folder-renaming mode, adding the selection adds the browser's folder, here the home
    // folder, once, instead of the selected files.
    window.Btn_File_AddClick(1);
    EXPECT_EQ(Entries(window.List_BatchFiles), QStringList({Home()}));

    window.Btn_File_AddClick(4);
    // Dropped paths keep their drop order; they are not sorted.
    window.FormDropFiles({"/z/3.png", "/a/1.png", "/m/2.png"});
    EXPECT_EQ(Entries(window.List_BatchFiles), QStringList({"/z/3.png", "/a/1.png", "/m/2.png"}));
    EXPECT_EQ(window.Label3->text(), "3");

    // Tags 100 to 103 switch the page shown and leave the list alone.
    const std::pair<int, QWidget *> pages[] = {{101, window.TS_Batch_RenameOpt},
                                               {102, window.TS_Batch_ImageConverter},
                                               {103, window.TS_Batch_Organize},
                                               {100, window.TS_Batch_Explorer}};
    for (const auto &[tag, page] : pages) {
        window.Btn_File_AddClick(tag);
        EXPECT_EQ(window.PageControl1->currentWidget(), page) << tag;
    }
}

TEST_F(BatchWindowTest, BrowserListsFilesOnlyWithHiddenOnesUntypedFirst)
{
    for (const char *name : {"Zeta.PNG", "alpha.jpg", ".hidden.png", "README", "notes.txt"})
        WriteFile(Home(name));
    ASSERT_TRUE(QDir(Home()).mkdir("folder.jpg"));
    Window();
    // The folder named like a picture is left out. The name without an extension comes first, then
    // the rest by case-insensitive name, where the leading dot sorts before letters.
    EXPECT_EQ(ListedNames(), QStringList({"README", ".hidden.png", "alpha.jpg", "notes.txt", "Zeta.PNG"}));
}

TEST_F(BatchWindowTest, FilesWhoseNamesAreNoUtf8AreListedAddedAndConverted)
{
    RegisterImageFormats();
    const QByteArray home = QFile::encodeName(Home());
    // A lone 0xE9 byte is not valid UTF-8, so this name cannot be decoded into a QString and
    // encoded back to the same bytes.
    const QByteArray rawName = "caf\xe9.png";
    TBGRABitmap picture = GradientPicture(6, 4, false);
    TFPWriterPNG writer;
    // Saved through the raw bytes, so the name on disk is exactly those bytes.
    TUniversalDrawer::SaveToFile(picture, (home + '/' + rawName).toStdString(), writer);
    WriteFile(Home("plain.png"));
    TFLBatchFrm &window = Window();
    // The browser shows the undecodable byte as the replacement character.
    EXPECT_EQ(ListedNames(), QStringList({QString("caf") + QChar(QChar::ReplacementCharacter) + ".png", "plain.png"}));

    SelectListed({0});
    window.Btn_File_AddClick(1);
    ASSERT_EQ(window.List_BatchFiles->count(), 1);
    // The list entry shows the displayed form of the name, while BatchFiles keeps the exact bytes,
    // as checked next.
    EXPECT_EQ(window.List_BatchFiles->item(0)->text(), DisplayedFileName(FileNameFromBytes(home + '/' + rawName)));
    ASSERT_EQ(window.BatchFiles().size(), 1);
    EXPECT_EQ(FileNameBytes(window.BatchFiles().first()), home + '/' + rawName);

    window.BRB_BatchMode_Conversion->setChecked(true);
    // Writer 0 gives the output a .bmp name, which the stat below looks up by the raw bytes.
    window.ComboBox2->setCurrentIndex(0);
    window.Edt_OutputDir->setText(Home("out"));
    window.Btn_StartBatch->click();
    EXPECT_EQ(Log().count(" - OK"), 1) << Log().toStdString();
    struct stat info {};
    EXPECT_EQ(::stat((home + "/out/caf\xe9.bmp").constData(), &info), 0);
}

TEST_F(BatchWindowTest, AtTheDefaultSizeEveryCaptionShowsWholeAndNothingOverlaps)
{
    WriteFile(Home("a-picture-with-a-long-name.jpg"), QByteArray(1234567, 'x'));
    TFLBatchFrm &window = Window();
    // The default size, 1000 by 760, is larger than the 900 by 700 minimum checked in the first
    // test.
    ASSERT_EQ(window.size(), QSize(1000, 760));
    for (int page = 0; page < window.PageControl1->count(); ++page) {
        window.PageControl1->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const QString pageName = window.PageControl1->currentWidget()->objectName();
        std::vector<QWidget *> controls;
        for (QWidget *control : window.findChildren<QWidget *>()) {
            // Hidden controls and the inner parts of spin boxes and combo boxes are skipped,
            // because those parts lie inside their parent.
            if (!control->isVisible() || qobject_cast<QAbstractSpinBox *>(control->parentWidget()) ||
                qobject_cast<QComboBox *>(control->parentWidget()))
                continue;
            const bool captioned = qobject_cast<QLabel *>(control) || qobject_cast<QAbstractButton *>(control);
            if (captioned) {
                // A captioned control narrower than its size hint would cut off part of its text.
                EXPECT_GE(control->width(), control->sizeHint().width())
                    << pageName.toStdString() << ": " << control->objectName().toStdString() << " "
                    << control->property("text").toString().toStdString();
            }
            if (auto *toggle = qobject_cast<TQorToogleButton *>(control)) {
                EXPECT_LE(toggle->height(), 30) << toggle->objectName().toStdString();
                EXPECT_GE(toggle->width(), toggle->minimumWidth()) << toggle->objectName().toStdString();
            }
            // Only these kinds of control take part in the overlap check.
            if (captioned || qobject_cast<QComboBox *>(control) || qobject_cast<QAbstractSpinBox *>(control) ||
                qobject_cast<QLineEdit *>(control) || qobject_cast<QAbstractScrollArea *>(control) ||
                qobject_cast<TQorToogleButton *>(control) || qobject_cast<TColorPanel *>(control))
                controls.push_back(control);
        }
        // Maps each control's origin into window coordinates, so that controls with different
        // parents are compared in one space.
        const auto area = [&window](QWidget *control) {
            return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
        };
        // Each pair is compared once, with b always after a; with 20 controls that makes 190
        // checks.
        for (size_t a = 0; a < controls.size(); ++a)
            for (size_t b = a + 1; b < controls.size(); ++b) {
                // A control nested inside another always overlaps it, so such pairs are not
                // counted.
                if (controls[a]->isAncestorOf(controls[b]) || controls[b]->isAncestorOf(controls[a]))
                    continue;
                EXPECT_FALSE(area(controls[a]).intersects(area(controls[b])))
                    << pageName.toStdString() << ": " << controls[a]->objectName().toStdString() << " "
                    << controls[a]->property("text").toString().toStdString() << " and "
                    << controls[b]->objectName().toStdString() << " "
                    << controls[b]->property("text").toString().toStdString();
            }
    }

    // The file list shows every size and type whole beside the names.
    window.PageControl1->setCurrentWidget(window.TS_Batch_Explorer);
    QCoreApplication::processEvents();
    TBatchFileList *files = window.ShellListView1;
    ASSERT_EQ(files->topLevelItemCount(), 1);
    for (int column : {1, 2}) {
        // The file is 1234567 bytes, which gives a long size text. Each column must be wider than
        // its text and must end inside the viewport, so nothing is cut off or scrolled out of
        // view.
        EXPECT_GT(files->header()->sectionSize(column),
                  files->fontMetrics().horizontalAdvance(files->topLevelItem(0)->text(column)))
            << column;
        EXPECT_LE(files->header()->sectionViewportPosition(column) + files->header()->sectionSize(column),
                  files->viewport()->width())
            << column;
    }
}

TEST_F(BatchWindowTest, ConversionModeMasksTheBrowserWithTheFormatTable)
{
    for (const char *name : {"a.JPG", "b.jpg", "c.Png", "d.gif", "e.tif"})
        WriteFile(Home(name));
    TFLBatchFrm &window = Window();
    EXPECT_EQ(ListedNames().size(), 5);
    // With no format table in the working folder, conversion mode lists only the JPEG and PNG
    // names, matched in any letter case.
    window.BRB_BatchMode_Conversion->setChecked(true);
    EXPECT_EQ(ListedNames(), QStringList({"a.JPG", "b.jpg", "c.Png"}));

    window.BRB_BatchMode_Rename->setChecked(true);
    QFile::copy(QStringLiteral(FEROLUX_TEST_DATA "/../../app/flformats.ini"), WorkingFolder() + "/flformats.ini");
    // The mask is built when the mode is checked, so the table copied in takes effect only after
    // leaving conversion mode and checking it again.
    window.BRB_BatchMode_Conversion->setChecked(true);
    EXPECT_EQ(ListedNames(), QStringList({"a.JPG", "b.jpg", "c.Png", "d.gif", "e.tif"}));
}

TEST_F(BatchWindowTest, TheMaskIsCompiledOncePerChangeNotPerFileOrShow)
{
    // 500 files, half of them gif: compiling once per file would raise the count by hundreds.
    for (int i = 0; i < 500; ++i)
        WriteFile(Home(QString("p%1.%2").arg(i).arg(i % 2 ? "jpg" : "gif")));
    QFile::copy(QStringLiteral(FEROLUX_TEST_DATA "/../../app/flformats.ini"), WorkingFolder() + "/flformats.ini");
    TFLBatchFrm &window = Window();
    // The counter is global, so the test measures against its value after the window's own setup.
    const int compiled = TFileMask::Compilations();
    window.BRB_BatchMode_Conversion->setChecked(true);
    EXPECT_EQ(TFileMask::Compilations(), compiled + 1);
    for (int show = 0; show < 3; ++show) {
        window.hide();
        window.show();
    }
    window.ShellListView1->Reread();
    EXPECT_EQ(TFileMask::Compilations(), compiled + 1);
    // With the table in place the gif files pass as well, so all 500 are listed.
    EXPECT_EQ(ListedNames().size(), 500);

    window.BRB_BatchMode_Rename->setChecked(true);
    // Leaving conversion mode is a change too, and it compiles exactly once more.
    EXPECT_EQ(TFileMask::Compilations(), compiled + 2);
}

TEST_F(BatchWindowTest, ModeChoicesAreStoredAtOnceAndRestoredAtTheNextShow)
{
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Organize->setChecked(true);
    // Checking a mode stores it at once, with no OK, and organize mode is stored as 3.
    EXPECT_EQ(GetIniInt("BatchConverter", "BatchMode", 0, CFGFile), 3);
    // The show checked the default scheme mode without storing it; the user's change to it is stored.
    window.BRB_BatchMode_Rename_Numeric->setChecked(true);
    // The numeric rename mode is stored as 52 and the scheme mode as 50.
    EXPECT_EQ(GetIniInt("BatchConverter", "Batch_Rename_Mode", 0, CFGFile), 52);
    window.BRB_BatchMode_Rename_Scheme->setChecked(true);
    EXPECT_EQ(GetIniInt("BatchConverter", "Batch_Rename_Mode", 0, CFGFile), 50);
    window.CB_BatchMode_Rename_Scheme->setCurrentIndex(6);
    EXPECT_EQ(GetIniInt("BatchConverter", "Batch_Rename_Scheme", 0, CFGFile), 6);
    window.ComboBox2->setCurrentIndex(7);
    EXPECT_EQ(GetIniInt("BatchConverter", "ImageFormat_Save", 0, CFGFile), 7);
    window.SE_BatchMode_Rename_Numeric_Start->setValue(12);
    window.SE_BatchMode_Rename_Numeric_Increment->setValue(3);
    EXPECT_EQ(GetIniInt("BatchConverter", "Batch_Rename_Numeric_Start", 0, CFGFile), 12);
    EXPECT_EQ(GetIniInt("BatchConverter", "Batch_Rename_Numeric_Increment", 0, CFGFile), 3);
    window.Edt_Batch_Rename_CustomET->setText("-all=");
    // The command is stored when editing finishes, and setText does not emit editingFinished, so
    // the test emits it by hand.
    emit window.Edt_Batch_Rename_CustomET->editingFinished();
    EXPECT_EQ(GetIniString("BatchConverter", "Batch_Rename_CustomET_Command", "", CFGFile), "-all=");
    // The batch list is kept across shows; the output folder goes back to the home folder.
    window.FormDropFiles({"/a/x.png"});
    window.Edt_OutputDir->setText("/elsewhere/");
    window.hide();
    window.show();
    EXPECT_EQ(window.List_BatchFiles->count(), 1);
    EXPECT_EQ(window.Edt_OutputDir->text(), Home() + "/");

    // The new window has only the file to restore from.
    CloseWindow();
    TFLBatchFrm &restored = Window();
    EXPECT_TRUE(restored.BRB_BatchMode_Organize->isChecked());
    EXPECT_EQ(restored.CB_BatchMode_Rename_Scheme->currentIndex(), 6);
    EXPECT_EQ(restored.ComboBox2->currentIndex(), 7);
    EXPECT_EQ(restored.SE_BatchMode_Rename_Numeric_Start->value(), 12);
    EXPECT_EQ(restored.SE_BatchMode_Rename_Numeric_Increment->value(), 3);
    EXPECT_EQ(restored.Edt_Batch_Rename_CustomET->text(), "-all=");
}

TEST_F(BatchWindowTest, ConverterAndOrganizeSettingsAreStoredOnOkAndRestored)
{
    TFLBatchFrm &window = Window();
    // Tag 102 opens the converter page whose OK is clicked below.
    window.Btn_File_AddClick(102);
    window.CB_Resize_Percent->setChecked(true);
    window.WH_Width->setValue(640);
    window.WH_Height->setValue(480);
    window.LongSide->setValue(1600);
    window.ShortSide->setValue(900);
    window.Percent_Width->setValue(50);
    window.Percent_Height->setValue(25);
    window.TBtn_AspectRatio->SetChecked(true);
    window.TB_WatermarkText->SetChecked(true);
    window.TB_WatermarkImage->SetChecked(true);
    window.Watermark_Text_TextToPrint->setText("(c) me");
    window.Watermark_Lbl_FSize->setValue(30);
    // The colour is stored with red in the lowest byte, so red 0x11, green 0x22 and blue 0x33
    // become 0x332211.
    window.Panel5->SetColor(QColor(0x11, 0x22, 0x33));
    window.TextW_X->setValue(7);
    window.TextW_Y->setValue(8);
    window.Watermark_ImagePath->setText("/logo.png");
    window.ImageW_X->setValue(-4);
    window.ImageW_Y->setValue(9);
    window.RB_PosBottomRight->setChecked(true);
    // Nothing is stored before OK.
    EXPECT_FALSE(TIniFile(CFGFile).ValueExists("Watermark", "TextString"));
    // CB_Resize_Percent is stored as Batch_Resize_Mode 4, and the bottom-right position as
    // ImageBasePosition 4.
    window.Btn_OkClick();
    // OK stores the settings and keeps the converter page shown.
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TS_Batch_ImageConverter);

    window.Btn_File_AddClick(103);
    window.Organize_Edt_InputPath->setText("/photos");
    window.Organize_TB_SubDirs->SetChecked(true);
    window.Organize_TB_CopyFiles->SetChecked(true);
    // The organize OK stores its own section, with the input path and both toggles.
    window.Organize_Btn_OKClick();

    const TIniFile config(CFGFile);
    EXPECT_EQ(config.ReadInteger("BatchConverter", "Batch_Resize_Mode", 0), 4);
    EXPECT_EQ(config.ReadInteger("BatchConverter", "Batch_Resize_Long", 0), 1600);
    EXPECT_TRUE(config.ReadBool("BatchConverter", "Batch_Resize_AspectRatio", false));
    EXPECT_EQ(config.ReadInteger("Watermark", "TextFontColor", 0), 0x332211);
    EXPECT_EQ(config.ReadInteger("Watermark", "ImageBasePosition", 0), 4);
    EXPECT_EQ(config.ReadString("BatchConverter_Organize", "InputPath", ""), "/photos");

    // A new window, as after a restart.
    CloseWindow();
    TFLBatchFrm &restored = Window();
    EXPECT_TRUE(restored.CB_Resize_Percent->isChecked());
    const std::pair<QSpinBox *, int> values[] = {{restored.WH_Width, 640},
                                                 {restored.WH_Height, 480},
                                                 {restored.LongSide, 1600},
                                                 {restored.ShortSide, 900},
                                                 {restored.Percent_Width, 50},
                                                 {restored.Percent_Height, 25},
                                                 {restored.Watermark_Lbl_FSize, 30},
                                                 {restored.TextW_X, 7},
                                                 {restored.TextW_Y, 8},
                                                 {restored.ImageW_X, -4},
                                                 {restored.ImageW_Y, 9}};
    // Every spin box must come back with the value set before OK, negative offsets included.
    for (const auto &[edit, value] : values)
        EXPECT_EQ(edit->value(), value) << edit->objectName().toStdString();
    EXPECT_TRUE(restored.TBtn_AspectRatio->Checked());
    EXPECT_TRUE(restored.TB_WatermarkText->Checked());
    EXPECT_TRUE(restored.TB_WatermarkImage->Checked());
    EXPECT_EQ(restored.Watermark_Text_TextToPrint->text(), "(c) me");
    EXPECT_EQ(restored.Panel5->Color(), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(restored.Watermark_ImagePath->text(), "/logo.png");
    EXPECT_TRUE(restored.RB_PosBottomRight->isChecked());
    EXPECT_EQ(restored.Organize_Edt_InputPath->text(), "/photos");
    EXPECT_TRUE(restored.Organize_TB_SubDirs->Checked());
    EXPECT_TRUE(restored.Organize_TB_CopyFiles->Checked());
}

// Another running copy of the program stores its own keys while this window's OK stores the converter's: each
// OK stores every one of its keys, and every key of the other copy is kept.
TEST_F(BatchWindowTest, ConverterOkKeepsTheKeysAnotherCopyStoresMeanwhile)
{
    TFLBatchFrm &window = Window();
    window.Btn_File_AddClick(102);
    window.WH_Width->setValue(640);
    window.Watermark_ImagePath->setText("/logo.png");
    window.RB_PosBottomRight->setChecked(true);
    constexpr int Keys = 100;
    // The helper writes 100 keys into the same section the converter's OK stores, so both writers
    // change one section.
    testsupport::IniKeyWriterProcess otherCopy(CFGFile, "BatchConverter", "Other", Keys,
                                               testsupport::IniKeyWriterProcess::Objects::OnePerKey);
    otherCopy.Start();
    // OK is clicked again and again until the helper ends, so OK's writes interleave with the
    // helper's writes throughout.
    do
        window.Btn_OkClick();
    while (!otherCopy.Ended());
    EXPECT_TRUE(otherCopy.Succeeded());
    EXPECT_TRUE(prompts_.messages.empty());

    const TIniFile config(CFGFile);
    int kept = 0;
    for (int i = 0; i < Keys; ++i)
        kept += config.ReadInteger("BatchConverter", "Other" + QString::number(i), -1) == i;
    EXPECT_EQ(kept, Keys);
    const QStringList converterKeys = {"Batch_Resize_Mode",    "Batch_Resize_Width",      "Batch_Resize_Height",
                                       "Batch_Resize_Long",    "Batch_Resize_Short",      "Batch_Resize_PWidth",
                                       "Batch_Resize_PHeight", "Batch_Resize_AspectRatio"};
    for (const QString &key : converterKeys)
        EXPECT_TRUE(config.ValueExists("BatchConverter", key)) << key.toStdString();
    // The Watermark section must hold exactly these keys, in this order, with no key missing or
    // added.
    EXPECT_EQ(
        config.ReadSection("Watermark"),
        QStringList({"TextFontSize", "TextString", "TextWEnabled", "TextFontColor", "TextPositionX", "TextPositionY",
                     "ImageWEnabled", "ImagePath", "ImagePositionX", "ImagePositionY", "ImageBasePosition"}));
    EXPECT_EQ(config.ReadInteger("BatchConverter", "Batch_Resize_Width", 0), 640);
    EXPECT_EQ(config.ReadString("Watermark", "ImagePath", ""), "/logo.png");
    EXPECT_EQ(config.ReadInteger("Watermark", "ImageBasePosition", 0), 4);
}

TEST_F(BatchWindowTest, RestoreTakesTheDefaultsOfAnEmptyConfiguration)
{
    TFLBatchFrm &window = Window();
    EXPECT_TRUE(window.BRB_BatchMode_Rename->isChecked());
    EXPECT_TRUE(window.BRB_BatchMode_Rename_Scheme->isChecked());
    EXPECT_TRUE(window.CB_Resize_WH->isChecked());
    EXPECT_TRUE(window.RB_PosTopLeft->isChecked());
    // The custom command defaults to a single space, not to an empty string.
    EXPECT_EQ(window.Edt_Batch_Rename_CustomET->text(), " ");
    EXPECT_EQ(window.Watermark_Lbl_FName->text(), "Default");
    EXPECT_EQ(window.Watermark_Lbl_FSize->value(), 12);
    EXPECT_EQ(window.Panel5->Color(), QColor(255, 0, 0));
    EXPECT_EQ(window.TextW_X->value(), 5);
    EXPECT_EQ(window.ImageW_Y->value(), 5);
    // A flat indicator means the style is off; the font dialog test shows bold and underline
    // raising their buttons.
    for (QPushButton *indicator : {window.SpeedButton6, window.SpeedButton7, window.SpeedButton8})
        EXPECT_TRUE(indicator->isFlat());
    // A stored mode outside the group checks nothing.
    SetIniInt("BatchConverter", "BatchMode", 9, CFGFile);
    // RestoreBatchSettings can be called again on a window that is already shown, and it then
    // reads the value just stored.
    window.RestoreBatchSettings();
    for (QRadioButton *mode :
         {window.BRB_BatchMode_Rename, window.BRB_BatchMode_RenameDir, window.BRB_BatchMode_Organize,
          window.BRB_BatchMode_Plugins, window.BRB_BatchMode_Conversion})
        EXPECT_FALSE(mode->isChecked()) << mode->objectName().toStdString();
}

TEST_F(BatchWindowTest, AConfigurationThatCannotBeWrittenNeverEndsAHandler)
{
    // Without a configuration path every write fails; shows and choices go on, the OK buttons say why.
    CFGFile = "";
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Organize->setChecked(true);
    window.ComboBox2->setCurrentIndex(4);
    window.CB_BatchMode_Rename_Scheme->setCurrentIndex(3);
    EXPECT_TRUE(window.BRB_BatchMode_Organize->isChecked());
    // Storing these choices raises no message; only questions could report them, and those are not
    // checked here.
    EXPECT_TRUE(prompts_.messages.empty());
    window.Btn_OkClick();
    window.Organize_Btn_OKClick();
    // Each OK button adds exactly one message.
    EXPECT_EQ(prompts_.messages.size(), 2u);
}

// A show restores what the settings file holds and writes nothing to it: a file that cannot be written is
// reported only once the user changes a choice.
TEST_F(BatchWindowTest, ShowingTheWindowWritesNothingAndReportsNoFailedWrite)
{
    SetIniInt("BatchConverter", "BatchMode", 3, CFGFile);
    SetIniInt("BatchConverter", "Batch_Rename_Mode", 52, CFGFile);
    SetIniInt("BatchConverter", "Batch_Rename_Scheme", 6, CFGFile);
    SetIniInt("BatchConverter", "Batch_Rename_Numeric_Start", 12, CFGFile);
    SetIniInt("BatchConverter", "ImageFormat_Save", 7, CFGFile);
    SetIniInt("BatchConverter", "Batch_Resize_Mode", 3, CFGFile);
    // Bytes and identity are kept, because a replaced file with the same content would still
    // change its identity.
    const QByteArray stored = ReadAll(CFGFile);
    const std::optional<FileIdentity> file = IdentityOf(CFGFile);
    {
        // Any write of the file fails, as on a read-only file system.
        const testsupport::FileSizeLimit limit(16);
        TFLBatchFrm &window = Window();
        window.hide();
        window.show();
        // Showing the window asks nothing even though writes would fail.
        EXPECT_TRUE(prompts_.questions.empty()) << prompts_.questions.front().text.toStdString();
        EXPECT_TRUE(window.BRB_BatchMode_Organize->isChecked());
        EXPECT_TRUE(window.BRB_BatchMode_Rename_Numeric->isChecked());
        EXPECT_EQ(window.CB_BatchMode_Rename_Scheme->currentIndex(), 6);
        EXPECT_EQ(window.SE_BatchMode_Rename_Numeric_Start->value(), 12);
        EXPECT_EQ(window.ComboBox2->currentIndex(), 7);
        // Batch_Resize_Mode 3 restores the short-side option.
        EXPECT_TRUE(window.CB_Resize_S->isChecked());

        // The first change the user makes tries to store it, and the failed write raises exactly
        // one question that names the quoted file.
        window.ComboBox2->setCurrentIndex(2);
        ASSERT_EQ(prompts_.questions.size(), 1u);
        EXPECT_TRUE(prompts_.questions[0].text.startsWith("\"" + DisplayedFileNameInText(CFGFile) +
                                                          "\" could not be written:\n"))
            << prompts_.questions[0].text.toStdString();
    }
    EXPECT_EQ(ReadAll(CFGFile), stored);
    // Neither the content nor the identity changed, so the window did not replace the file.
    EXPECT_EQ(IdentityOf(CFGFile), file);
    CloseWindow();
    // A new window's show also leaves the file alone and asks nothing more.
    Window();
    EXPECT_EQ(IdentityOf(CFGFile), file);
    EXPECT_EQ(prompts_.questions.size(), 1u);
}

TEST_F(BatchWindowTest, FontDialogStoresNameSizeAndStyles)
{
    TFLBatchFrm &window = Window();
    QFont bold("DejaVu Serif");
    bold.setPointSize(10);
    bold.setBold(true);
    bold.setUnderline(true);
    // The next font dialog returns the queued font.
    prompts_.fontAnswers.push_back(bold);
    window.SpeedButton5Click();
    EXPECT_EQ(window.Watermark_Lbl_FName->text(), "DejaVu Serif");
    EXPECT_EQ(window.Watermark_Lbl_FSize->value(), 10);
    // Bold and underline raise their indicators, while italic stays flat.
    EXPECT_FALSE(window.SpeedButton6->isFlat());
    EXPECT_TRUE(window.SpeedButton7->isFlat());
    EXPECT_FALSE(window.SpeedButton8->isFlat());
    const TIniFile config(CFGFile);
    EXPECT_EQ(config.ReadString("Watermark", "TextFontName", ""), "DejaVu Serif");
    EXPECT_EQ(config.ReadInteger("Watermark", "TextFontSize", 0), 10);
    EXPECT_TRUE(config.ReadBool("Watermark", "TextFontStyleBold", false));
    EXPECT_FALSE(config.ReadBool("Watermark", "TextFontStyleItalic", true));
    EXPECT_TRUE(config.ReadBool("Watermark", "TextFontStyleUnderline", false));

    // A cancelled dialog changes nothing.
    window.SpeedButton5Click();
    EXPECT_EQ(prompts_.fontDialogs, 2);
    EXPECT_EQ(window.Watermark_Lbl_FSize->value(), 10);
}

TEST_F(BatchWindowTest, ColourPictureAndFolderDialogsFillTheirControls)
{
    TFLBatchFrm &window = Window();
    prompts_.colorAnswers.push_back(QColor(1, 2, 3));
    window.Panel5Click();
    EXPECT_EQ(window.Panel5->Color(), QColor(1, 2, 3));
    // With no colour queued the second click leaves the colour as it was.
    window.Panel5Click();
    EXPECT_EQ(window.Panel5->Color(), QColor(1, 2, 3));

    prompts_.fileAnswers.push_back({"/pics/logo.png"});
    window.SpeedButton9Click();
    EXPECT_EQ(window.Watermark_ImagePath->text(), "/pics/logo.png");
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    // Filter index 4 is the fourth entry of the filter list, index 3 after the split, which is the
    // PNG filter.
    EXPECT_EQ(prompts_.fileRequests[0].filterIndex, 4);
    EXPECT_EQ(prompts_.fileRequests[0].filter.split(";;").at(3), "Portable Network Graphics (*.png)");

    prompts_.fileAnswers.push_back({"/out"});
    prompts_.fileAnswers.push_back({"/in"});
    // Answers are taken in queue order, output folder first; the output path gains a trailing
    // slash and the input path does not.
    window.SpeedButton3->click();
    window.Organize_SB_OpenDir->click();
    EXPECT_EQ(window.Edt_OutputDir->text(), "/out/");
    EXPECT_EQ(window.Organize_Edt_InputPath->text(), "/in");
}

TEST_F(BatchWindowTest, OptionsShowsTheDialogOfTheChosenFormatByIndex)
{
    TFLBatchFrm &window = Window();
    TFrm_JPEG jpeg;
    TFrm_WEBP webp;
    TFrm_PNM pnm;
    // The global dialog pointers point at these locals and are set back to null at the end, before
    // the locals go away.
    Frm_JPEG = &jpeg;
    Frm_WEBP = &webp;
    Frm_PNM = &pnm;
    struct Case {
        int index;
        QDialog *dialog;
    } cases[] = {{0, nullptr}, {1, &jpeg}, {2, nullptr}, {4, &pnm}, {7, &webp}, {8, nullptr}, {9, &pnm}, {10, &pnm}};
    for (const Case &c : cases) {
        window.ComboBox2->setCurrentIndex(c.index);
        // Captions do not count: a translated list still finds its dialog.
        window.ComboBox2->setItemText(c.index, "translated");
        window.Btn_Advanced1->click();
        for (QDialog *dialog : std::initializer_list<QDialog *>{&jpeg, &webp, &pnm}) {
            // Each dialog is shown only for its own index, is never modal, and is hidden before
            // the next case.
            EXPECT_EQ(dialog->isVisible(), dialog == c.dialog) << c.index;
            EXPECT_FALSE(dialog->isModal()) << c.index;
            dialog->hide();
        }
    }
    Frm_JPEG = nullptr;
    Frm_WEBP = nullptr;
    Frm_PNM = nullptr;
}

} // namespace

namespace {

class BatchConversionWindowTest : public BatchWindowFixture {
protected:
    // Registered before any picture is written, so the PNG writer and the run's readers and
    // writers are available.
    BatchConversionWindowTest() { RegisterImageFormats(); }

    QString Picture(const QString &name)
    {
        // A 24 by 16 gradient, saved under the home folder through its encoded name.
        TBGRABitmap picture = GradientPicture(24, 16, false);
        TFPWriterPNG writer;
        TUniversalDrawer::SaveToFile(picture, QFile::encodeName(Home(name)).toStdString(), writer);
        return Home(name);
    }

    // The window set to convert six dropped pictures into `outputDir` with the writer at `formatIndex`.
    TFLBatchFrm &WindowConvertingSixPictures(int formatIndex, const QString &outputDir)
    {
        QStringList files;
        for (int i = 0; i < 6; ++i)
            files << Picture(QString("p%1.png").arg(i));
        TFLBatchFrm &window = Window();
        window.BRB_BatchMode_Conversion->setChecked(true);
        window.ComboBox2->setCurrentIndex(formatIndex);
        window.FormDropFiles(files);
        window.Edt_OutputDir->setText(outputDir);
        return window;
    }

    TemporaryConfig config_;
};

TEST_F(BatchConversionWindowTest, LogLinesShowWhileLaterFilesConvertAndStartComesBack)
{
    // Writer 3, into a folder two levels deep that does not exist yet, so the run must create it.
    TFLBatchFrm &window = WindowConvertingSixPictures(3, Home("out/deeper"));

    // A timer samples the window whenever the run lets events through.
    std::vector<std::pair<int, bool>> samples;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        samples.emplace_back(window.Memo_Batch_Output->blockCount(), window.Btn_StartBatch->isEnabled());
    });
    // An interval of 0 fires whenever the event loop runs, so samples are taken only when the run
    // lets events through.
    sampler.start(0);
    window.Btn_StartBatch->click();
    sampler.stop();

    // At least one sample showing one to five log lines with Start disabled shows that lines
    // appear while later files convert and that Start stays off during the run.
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const auto &sample) {
        return sample.first >= 1 && sample.first < 6 && !sample.second;
    }));
    EXPECT_TRUE(window.Btn_StartBatch->isEnabled());
    // The output folder comes back with a trailing slash added.
    EXPECT_EQ(window.Edt_OutputDir->text(), Home("out/deeper/"));
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TS_Batch_Output);
    EXPECT_EQ(window.Memo_Batch_Output->toPlainText().count(" - OK"), 6) << Log().toStdString();
    EXPECT_EQ(QDir(Home("out/deeper")).entryList(QDir::Files).size(), 6);
}

TEST_F(BatchConversionWindowTest, ClicksAndKeysDuringARunAreDroppedNotReplayedAfterIt)
{
    TFLBatchFrm &window = WindowConvertingSixPictures(2, Home("out"));

    // Once the first file is logged: Back on the log page, Start, and a key for the mode buttons.
    bool clicked = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // Waits for the first logged line, and the flag makes it act only once.
        if (clicked || window.Memo_Batch_Output->blockCount() < 1 || window.Memo_Batch_Output->toPlainText().isEmpty())
            return;
        clicked = true;
        // These clicks and the key press go through the event system while the run is still going.
        QTest::mouseClick(window.findChild<QPushButton *>("SpeedButton2"), Qt::LeftButton);
        QTest::mouseClick(window.Btn_StartBatch, Qt::LeftButton);
        QTest::keyClick(window.BRB_BatchMode_Organize, Qt::Key_Space);
    });
    clicker.start(0);
    window.Btn_StartBatch->click();
    // The extra 300 ms delivers anything still queued after the run, where the dropped input must
    // stay dropped.
    ProcessEventsFor(300);
    clicker.stop();

    ASSERT_TRUE(clicked);
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TS_Batch_Output);
    // Organize is not checked, so the space key did not reach the mode button.
    EXPECT_TRUE(window.BRB_BatchMode_Conversion->isChecked());
    // Exactly six OK lines and no line mentioning replaced files, so the Start click did not run
    // again.
    EXPECT_EQ(Log().count(" - OK"), 6) << Log().toStdString();
    EXPECT_FALSE(Log().contains("replaced")) << Log().toStdString();
    EXPECT_TRUE(window.Btn_StartBatch->isEnabled());
    EXPECT_TRUE(window.BRB_BatchMode_Organize->isEnabled());
    EXPECT_FALSE(window.Edt_Path->isEnabled());
}

TEST_F(BatchConversionWindowTest, ClosingTheProgramStopsTheRunAfterTheCurrentFile)
{
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files << Picture(QString("p%1.png").arg(i));
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Conversion->setChecked(true);
    window.ComboBox2->setCurrentIndex(2);
    window.FormDropFiles(files);
    window.Edt_OutputDir->setText(Home("out"));
    // The main window's close, as the application reports it, arrives once the first file is done.
    QTimer::singleShot(0, [] { emit qGuiApp->lastWindowClosed(); });
    window.Btn_StartBatch->click();
    // Between 1 and 7 of the 8 files are written, and each written file has its own OK line.
    const qsizetype written = QDir(Home("out")).entryList(QDir::Files).size();
    EXPECT_GE(written, 1);
    EXPECT_LT(written, 8);
    EXPECT_EQ(window.Memo_Batch_Output->toPlainText().count(" - OK"), written);
}

// A settings file that cannot be written: the run takes the format the window shows, and the failure to
// store the choices is reported once, naming the file.
TEST_F(BatchConversionWindowTest, AChoiceThatCannotBeStoredStillActsAndIsReportedOnce)
{
    const QString photo = Picture("photo.png");
    ForceDirectories(CfgDir);
    WriteFile(CfgDir + "plain");
    // Two paths that cannot be written: one where a folder stands in place of the file, and one
    // that passes through a plain file.
    for (const QString &path : {CfgDir + "folder.cfg", CfgDir + "plain/Ferolux2.cfg"}) {
        SCOPED_TRACE(path.toStdString());
        QDir(CfgDir).mkdir("folder.cfg");
        CFGFile = path;
        // Cleared so that each path's report starts from zero.
        prompts_.questions.clear();
        CloseWindow();
        TFLBatchFrm &window = Window();
        window.BRB_BatchMode_Conversion->setChecked(true);
        window.ComboBox2->setCurrentIndex(2);
        // A show restores what the file holds, here the defaults, and the choices are made again.
        window.hide();
        window.show();
        window.BRB_BatchMode_Conversion->setChecked(true);
        window.ComboBox2->setCurrentIndex(2);
        // The choices made before and after the show together raise only one question.
        ASSERT_EQ(prompts_.questions.size(), 1u);
        EXPECT_EQ(prompts_.questions[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(prompts_.questions[0].text.startsWith("\"" + QStringLiteral("\u2068") + path +
                                                          QStringLiteral("\u2069") + "\" could not be written:\n"))
            << prompts_.questions[0].text.toStdString();

        window.FormDropFiles({photo});
        window.Edt_OutputDir->setText(Home("out"));
        window.Btn_StartBatch->click();
        // The run uses writer 2 as shown, so the output is a PNG; the check below looks for the
        // PNG signature.
        EXPECT_EQ(Log(), QStringLiteral("Conversion File: \u2068photo.png\u2069 - OK"));
        EXPECT_EQ(QDir(Home("out")).entryList(QDir::Files), QStringList{"photo.png"});
        EXPECT_TRUE(ReadAll(Home("out/photo.png")).startsWith("\x89PNG\r\n"));
        // Removed so that the next path's run starts with an empty output folder.
        QFile::remove(Home("out/photo.png"));
        // The run itself raises no further question.
        EXPECT_EQ(prompts_.questions.size(), 1u);
    }
}

TEST_F(BatchConversionWindowTest, OutputFolderProblemsStopTheRunBeforeTheFirstFile)
{
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Conversion->setChecked(true);
    window.FormDropFiles({Picture("a.png")});
    window.Edt_OutputDir->setText("");
    window.Btn_StartBatch->click();
    // An empty output path stops the run before any file, with this exact message.
    EXPECT_EQ(prompts_.messages, std::vector<QString>{"Cannot create empty directory"});

    // A plain file named taken blocks creating a folder beneath it.
    WriteFile(Home("taken"));
    window.Edt_OutputDir->setText(Home("taken/out"));
    window.Btn_StartBatch->click();
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_TRUE(prompts_.messages[1].startsWith("Could not create directory")) << prompts_.messages[1].toStdString();
    // The log shows the same text as the message, and Start is enabled again afterwards.
    EXPECT_EQ(Log(), prompts_.messages[1]);
    EXPECT_TRUE(window.Btn_StartBatch->isEnabled());
}

} // namespace
