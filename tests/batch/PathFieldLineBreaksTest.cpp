#include "BatchWindowFixture.h"
#include "TemporaryConfig.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class PathFieldLineBreaksTest : public BatchWindowFixture {
protected:
    TemporaryConfig config_;
};

// A path copied from a terminal carries its line ending; pasted or committed by an input method into a path
// field, the line breaks go and the rest stays where the cursor put it.
TEST_F(PathFieldLineBreaksTest, LineBreaksPastedOrTypedIntoAPathFieldAreDropped)
{
    TFLBatchFrm &window = Window();
    for (const LineBreakCase &lineBreak : EveryLineBreak()) {
        for (QLineEdit *field : {window.Edt_OutputDir, window.Organize_Edt_InputPath, window.Watermark_ImagePath}) {
            SCOPED_TRACE(field->objectName().toStdString() + ", " + lineBreak.name);
            field->setText("/out/");
            field->setCursorPosition(1);
            QGuiApplication::clipboard()->setText("ho" + lineBreak.text + "me/" + lineBreak.text);
            field->paste();
            EXPECT_EQ(field->text(), "/home/out/");
            EXPECT_EQ(field->cursorPosition(), 6);

            QInputMethodEvent commit;
            commit.setCommitString("x" + lineBreak.text + "y");
            QCoreApplication::sendEvent(field, &commit);
            EXPECT_EQ(field->text(), "/home/xyout/");
        }
    }
}

// A folder that holds a line break otherwise (picked in a dialog, stored by an older build) is refused by the
// conversion before anything is made: it would write "out" + "\n" + "/p1.png" and log OK.
TEST_F(PathFieldLineBreaksTest, AConversionIntoAFolderHoldingALineBreakIsRefused)
{
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Conversion->setChecked(true);
    WriteFile(Home("p1.png"));
    window.FormDropFiles({Home("p1.png")});
    for (const LineBreakCase &lineBreak : EveryLineBreak()) {
        SCOPED_TRACE(lineBreak.name);
        prompts_.messages.clear();
        window.Edt_OutputDir->setText(Home("out" + lineBreak.text + "/"));
        window.Btn_StartBatch->click();
        EXPECT_EQ(prompts_.messages,
                  std::vector<QString>{"The output folder \"" + QStringLiteral("\u2068") +
                                       Home("out" + lineBreak.shownInMessage + "/") + QStringLiteral("\u2069") +
                                       "\" holds a line break. Choose a folder without one."});
        EXPECT_FALSE(QFileInfo::exists(Home("out" + lineBreak.text)));
        EXPECT_EQ(Log(), "");
        EXPECT_TRUE(window.Btn_StartBatch->isEnabled());
    }
}

} // namespace
