#include "Format_JPEG.h"
#include "IniHelpers.h"
#include "Qor.Button.h"
#include "QtPrinters.h"
#include "TemporaryConfig.h"
#include "format_webp.h"

#include <QSpinBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// OK takes no focus, so the quality box still holds the typed text when OK is pressed: it is interpreted
// first, a number out of range becoming the nearest in range, and what is stored is what the box shows.
TEST(QualityTypedBeforeOk, IsStoredAsTheBoxShowsItOnceInterpreted)
{
    TemporaryConfig config;
    const struct {
        const char *name;
        std::function<TFormatSettingsDialog *()> make;
        std::function<QSpinBox *(TFormatSettingsDialog *)> quality;
        const char *section;
        const char *key;
    } dialogs[] = {
        {"jpeg", [] { return new TFrm_JPEG; },
         [](TFormatSettingsDialog *d) { return static_cast<TFrm_JPEG *>(d)->SpinEdit_CompressionLevel; }, "Format_JPEG",
         "Compression_Level"},
        {"webp", [] { return new TFrm_WEBP; },
         [](TFormatSettingsDialog *d) { return static_cast<TFrm_WEBP *>(d)->SpinEdit_CompressionLevel; }, "Format_WEBP",
         "Quality"},
    };
    const struct {
        const char *typed;
        int stored;
    } cases[] = {{"5", 20}, {"1", 20}, {"19", 20}, {"55", 55}};
    for (const auto &d : dialogs) {
        for (const auto &c : cases) {
            const std::unique_ptr<TFormatSettingsDialog> dialog(d.make());
            dialog->show();
            QSpinBox *quality = d.quality(dialog.get());
            quality->setFocus();
            quality->selectAll();
            QTest::keyClicks(quality, c.typed);
            ASSERT_EQ(quality->text(), c.typed) << d.name;
            QTest::mouseClick(dialog->QorButton1, Qt::LeftButton);
            EXPECT_EQ(GetIniInt(d.section, d.key, -1, CFGFile), c.stored) << d.name << " " << c.typed;
            EXPECT_EQ(quality->text(), QString::number(c.stored)) << d.name << " " << c.typed;
        }
    }
}

} // namespace
