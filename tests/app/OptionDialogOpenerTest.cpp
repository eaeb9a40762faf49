#include "AppStartup.h"
#include "FLBatchMainForm.h"
#include "FakePrompts.h"
#include "Format_JPEG.h"
#include "MainForm.h"
#include "SplashScreen.h"
#include "TemporaryConfig.h"
#include "format_pnm.h"
#include "format_webp.h"

#include <QComboBox>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The program's windows as it makes them, each option dialog made without a parent. A dialog is made transient
// for the window that opens it, so the window manager keeps it above that window (under Wayland nothing does
// otherwise): save-as shows it over the main window, the batch window's Options over the batch window, and a
// dialog that both open follows each in turn.
TEST(OptionDialogs, StayAboveTheWindowThatOpensThem)
{
    TemporaryConfig config;
    FakePrompts prompts;
    StartupWindowFactories factories;
    factories.splash = [] { return new TSplashForm(10); };
    AppStartup startup(factories);
    startup.CreateWindows();
    AppFrm->show();
    FLBatchFrm->show();
    struct Case {
        int saveAsEntry;
        int batchFormat;
        QDialog *dialog;
    };
    const Case cases[] = {{3, 1, Frm_JPEG}, {8, 4, Frm_PNM}, {11, 7, Frm_WEBP}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog->objectName().toStdString());
        for (int turn = 0; turn < 2; ++turn) {
            prompts.fileAnswers.push_back({config.FilePath("picture")});
            prompts.filterAnswers.push_back(c.saveAsEntry);
            const QWindow *aboveWhileSaving = nullptr;
            prompts.dialogAnswers.push_back(
                {[&aboveWhileSaving](QDialog &dialog) { aboveWhileSaving = dialog.windowHandle()->transientParent(); },
                 QDialog::Rejected});
            AppFrm->SpeedButton18Click();
            ASSERT_NE(AppFrm->windowHandle(), nullptr);
            EXPECT_EQ(aboveWhileSaving, AppFrm->windowHandle());

            FLBatchFrm->ComboBox2->setCurrentIndex(c.batchFormat);
            FLBatchFrm->Btn_Advanced1->click();
            ASSERT_TRUE(c.dialog->isVisible());
            ASSERT_NE(FLBatchFrm->windowHandle(), nullptr);
            EXPECT_EQ(c.dialog->windowHandle()->transientParent(), FLBatchFrm->windowHandle());
            c.dialog->hide();
        }
    }
}

} // namespace
