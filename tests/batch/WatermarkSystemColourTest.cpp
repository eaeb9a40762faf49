#include "BGRABitmap.h"
#include "BatchControls.h"
#include "BatchWindowFixture.h"
#include "FPWritePNG.h"
#include "IniFile.h"
#include "IniHelpers.h"
#include "Qor.ToogleButton.h"
#include "RegisterFormats.h"
#include "TemporaryConfig.h"
#include "UniversalDrawer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class WatermarkSystemColourTest : public BatchWindowFixture {
protected:
    WatermarkSystemColourTest() { RegisterImageFormats(); }

    // Converts a plain picture with the stored text watermark; the picture's pixels in exactly `colour`.
    int DrawnPixelsOf(const QColor &colour)
    {
        TBGRABitmap plain(96, 64, BGRA(40, 90, 160));
        TFPWriterPNG writer;
        TUniversalDrawer::SaveToFile(plain, QFile::encodeName(Home("in.png")).toStdString(), writer);
        TFLBatchFrm &window = Window();
        window.BRB_BatchMode_Conversion->setChecked(true);
        window.ComboBox2->setCurrentIndex(2);
        window.TB_WatermarkText->SetChecked(true);
        window.Btn_File_AddClick(4);
        window.FormDropFiles({Home("in.png")});
        window.Edt_OutputDir->setText(Home("out/"));
        window.Btn_StartBatch->click();
        TBGRABitmap converted;
        TUniversalDrawer::LoadFromFile(converted, QFile::encodeName(Home("out/in.png")).toStdString());
        int count = 0;
        for (int y = 0; y < converted.Height(); ++y)
            for (int x = 0; x < converted.Width(); ++x)
                count += converted.GetPixelAt(x, y) == BGRA(colour.red(), colour.green(), colour.blue());
        return count;
    }

    TemporaryConfig config_;
};

// A colour stored as a system colour ($80000000 + index: window, button face, highlight) is the palette's colour
// in the run; the swatch shows that colour, and OK stores the system colour again, not the colour it stood for.
TEST_F(WatermarkSystemColourTest, TheSwatchShowsWhatTheRunDrawsAndOkKeepsTheStoredValue)
{
    SetIniString("Watermark", "TextString", "MMM", CFGFile);
    SetIniInt("Watermark", "TextFontSize", 40, CFGFile);
    SetIniString("Watermark", "TextFontStyleBold", "1", CFGFile);
    for (const int stored : {-2147483643, -2147483633, -2147483635}) {
        SetIniInt("Watermark", "TextFontColor", stored, CFGFile);
        TFLBatchFrm &window = Window();
        window.TS_Batch_ImageConverterShow();
        EXPECT_GT(DrawnPixelsOf(window.Panel5->Color()), 50) << stored << "\n" << Log().toStdString();
        window.Btn_OkClick();
        EXPECT_EQ(TIniFile(CFGFile).ReadInteger("Watermark", "TextFontColor", 0), stored);
    }

    TFLBatchFrm &window = Window();
    prompts_.colorAnswers.push_back(QColor(1, 2, 3));
    window.Panel5Click();
    window.Btn_OkClick();
    EXPECT_EQ(TIniFile(CFGFile).ReadInteger("Watermark", "TextFontColor", 0), 0x030201);
    window.TS_Batch_ImageConverterShow();
    EXPECT_EQ(window.Panel5->Color(), QColor(1, 2, 3));
}

} // namespace
