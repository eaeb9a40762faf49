/*
 * Checks that the batch window's settings handlers touch the settings file in one read and one
 * replace, and that OK reports it when another running copy holds the file. Each handler case
 * writes a large file, adds a key from outside the window, counts file accesses around one click,
 * and then reads the file back. The second test parks a helper process inside its write and times
 * an OK click against it, under a guard scoped to the click.
 */
#include "BatchWindowFixture.h"
#include "FLBatchMainForm.h"
#include "FileAccessCount.h"
#include "FileHelpers.h"
#include "Format_JPEG.h"
#include "IniFile.h"
#include "IniHelpers.h"
#include "IniKeyWriterProcess.h"
#include "Qor.ToogleButton.h"
#include "TemporaryConfig.h"

#include <QLineEdit>
#include <QSpinBox>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace {

class BatchSettingsStoredOnceTest : public BatchWindowFixture {
protected:
    TemporaryConfig config_;
};

// Whatever a handler stores, it reads the settings file once and replaces it once, under one lock, so that one
// click costs one pass over a large file; the keys another copy stored since the window read the file are kept.
TEST_F(BatchSettingsStoredOnceTest, EachHandlerReadsAndReplacesTheFileOnce)
{
    // Declared outside the table so its lambda can capture it by reference and it lives across
    // every case.
    TFrm_JPEG jpegOptions;
    const struct {
        const char *name;
        std::function<void(TFLBatchFrm &)> click;
        const char *section;
        QStringList keys;
    } handlers[] = {
        {"converter OK",
         [](TFLBatchFrm &window) {
             window.WH_Width->setValue(640);
             window.Btn_OkClick();
         },
         "BatchConverter",
         {"Batch_Resize_Mode", "Batch_Resize_Width", "Batch_Resize_Height", "Batch_Resize_Long", "Batch_Resize_Short",
          "Batch_Resize_PWidth", "Batch_Resize_PHeight", "Batch_Resize_AspectRatio"}},
        {"organize OK",
         [](TFLBatchFrm &window) {
             window.Organize_Edt_InputPath->setText("/photos");
             window.Organize_Btn_OKClick();
         },
         "BatchConverter_Organize",
         {"InputPath", "IncludeSubDirs", "CopyFiles"}},
        {"font dialog",
         [this](TFLBatchFrm &window) {
             QFont font("DejaVu Serif");
             font.setPointSize(10);
             prompts_.fontAnswers.push_back(font);
             window.SpeedButton5Click();
         },
         "Watermark",
         {"TextFontName", "TextFontSize", "TextFontStyleBold", "TextFontStyleItalic", "TextFontStyleUnderline"}},
        // Shown before the count starts, as showing the options reads them.
        {"JPEG options OK",
         [&jpegOptions](TFLBatchFrm &) { jpegOptions.QorButton1Click(); },
         "Format_JPEG",
         {"Compression_Level", "GrayScale", "Progressive"}},
    };
    for (const auto &handler : handlers) {
        SCOPED_TRACE(handler.name);
        ForceDirectories(CfgDir);
        {
            QFile file(CFGFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The 1 << 20 (1048576) byte memo in a section no handler stores makes any extra pass
            // over the file show in the counts, and the Startup key is checked again afterwards.
            file.write("[Settings]\nStartup=Image\n[Plugin: Notes]\nMemo=" + QByteArray(1 << 20, 'n') + "\n");
        }
        TFLBatchFrm &window = Window();
        jpegOptions.show();
        // Stored after the window has read the file, so the window never saw this key; the handler
        // must keep it when it replaces the file.
        SetIniString("Paths", "Tool", "/usr/bin/tool", CFGFile);
        // Counting starts only here, so the window's show and the option dialog's show above are
        // not counted.
        testsupport::FileAccessCount access(CFGFile);
        handler.click(window);
        EXPECT_EQ(access.Reads(), 1);
        EXPECT_EQ(access.Replaces(), 1);
        EXPECT_TRUE(prompts_.messages.empty());
        EXPECT_TRUE(prompts_.questions.empty());

        const TIniFile config(CFGFile);
        // Compares the section's whole key list, so a missing key or an extra key fails.
        EXPECT_EQ(config.ReadSection(handler.section), handler.keys);
        EXPECT_EQ(config.ReadString("Paths", "Tool", ""), "/usr/bin/tool");
        EXPECT_EQ(config.ReadString("Settings", "Startup", ""), "Image");
        // The next case's Window() then builds a new window that reads that case's freshly written
        // file.
        CloseWindow();
    }
}

// A copy stopped while it stores its settings holds the file: OK answers within a few seconds, saying which
// file another running copy holds and that the change was not stored.
TEST_F(BatchSettingsStoredOnceTest, OkWhileAStoppedCopyHoldsTheFileSaysSoWithinSeconds)
{
    SetIniString("Settings", "Startup", "Image", CFGFile);
    TFLBatchFrm &window = Window();
    // The helper stores five keys under Other in one write and stops inside that write.
    testsupport::IniKeyWriterProcess otherCopy(CFGFile, "Other", "Key", 5,
                                               testsupport::IniKeyWriterProcess::Objects::AllInOneWriteStoppedInside);
    otherCopy.Start();
    // The click must meet a file the helper is still holding, so it starts only once the helper is
    // parked.
    ASSERT_TRUE(otherCopy.WaitUntilStopped());
    std::chrono::steady_clock::duration waited{};
    {
        const testsupport::ContinueLater watchdog(otherCopy, std::chrono::seconds(20));
        const auto start = std::chrono::steady_clock::now();
        window.Btn_OkClick();
        waited = std::chrono::steady_clock::now() - start;
    }
    EXPECT_TRUE(otherCopy.Succeeded());

    // Ten seconds is half the 20-second bound, so a click that waited until the helper was let go
    // would fail here.
    EXPECT_LT(waited, std::chrono::seconds(10));
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0], "Another running copy of the program holds \"" + QStringLiteral("\u2068") +
                                        CFGFile + QStringLiteral("\u2069") + "\"; the change was not stored.");
    const TIniFile config(CFGFile);
    // None of this OK's keys may reach the file while it is held.
    EXPECT_FALSE(config.ValueExists("BatchConverter", "Batch_Resize_Width"));
    // Key4 holding 4 shows that the helper went on and finished its write after the click.
    EXPECT_EQ(config.ReadInteger("Other", "Key4", -1), 4);
}

} // namespace
