#include "ExplorerQuickPanel.h"
#include "fpeExifData.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <string>

namespace {

// The picture's own metadata fills the panel as exiftool's listing does: a control in a value shows as a mark, so
// that an Artist starting with U+202E cannot turn the cut mark round ("[tuc enil] AAAA").
TEST(QuickPanelValueMarks, ValuesOfThePicturesOwnMetadataShowTheirControlsAsMarks)
{
    TExifData exif(false);
    exif.TagNamedOrNew("Artist")->SetAsString("\xE2\x80\xAE" + std::string(20000, 'A'));
    exif.TagNamedOrNew("Model")->SetAsString("Cam\xE2\x80\xAEgnp.cb");
    exif.TagNamedOrNew("Copyright")->SetAsString("\xE2\x81\xA7(c) me");
    QLabel camera;
    QLineEdit author;
    QLineEdit copyright;
    TQuickPanelControls panel;
    panel.Exif_Lbl_Camera = &camera;
    panel.Exif_Edt_Author = &author;
    panel.Exif_Edt_Copy = &copyright;

    ShowQuickPanelTexts(panel, QuickPanelTextsOf(exif));

    EXPECT_EQ(camera.text(), QStringLiteral("Cam\ufffdgnp.cb"));
    EXPECT_EQ(author.text(), QStringLiteral("\ufffd") + QString(9999, 'A') + " [line cut]");
    EXPECT_EQ(copyright.text(), QStringLiteral("\ufffd(c) me"));
}

// The marks are for what the file says: the date the panel writes in the user's locale keeps the locale's own
// marks (an Arabic date holds U+200F), which order it right.
TEST(QuickPanelValueMarks, TheDateInTheUsersLocaleKeepsItsMarks)
{
    QuickPanelTexts texts;
    texts.date = CaptureDateText(EncodeDate(2023, 7, 15) + EncodeTime(12, 3, 4, 0), QLocale("ar"));
    ASSERT_TRUE(texts.date.contains(QChar(0x200F))) << texts.date.toStdString();
    QLabel date;
    TQuickPanelControls panel;
    panel.Exif_Lbl_Date = &date;
    ShowQuickPanelTexts(panel, texts);
    EXPECT_EQ(date.text(), texts.date);
}

} // namespace
