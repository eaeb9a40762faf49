/*
 * Drives the icon viewer page through its Open and Save buttons, with FakePrompts answering the
 * file dialogs in the order they were queued. Open shows only the chosen name and leaves the icon
 * count, index and list empty. Save, with no icon loaded, shows a message and writes no file.
 */
#include "IconViewerPage.h"
#include "FakePrompts.h"
#include "QtPrinters.h"
#include "TemporaryConfig.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(IconViewerPage, OpenShowsOnlyTheFileNameAndSaveWritesNothing)
{
    TemporaryConfig config;
    FakePrompts prompts;
    TIconViewerPage page(nullptr);
    // In order: a file for the first Open, an empty answer read as a cancelled dialog, and a
    // target in the scratch folder for Save.
    prompts.fileAnswers = {{"/icons/app.ico"}, {}, {config.FilePath("saved.ico")}};

    page.findChild<QPushButton *>("Btn_IconBrws_Open")->click();
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].filter, "Icon (*.ico);;DLL (*.dll);;Applications (*.exe);;Icons library "
                                              "(*.icl);;Control Panel Applet (*.cpl);;All files (*)");
    EXPECT_EQ(page.lbl_IconBrws_File_Value->text(), "/icons/app.ico");
    EXPECT_EQ(page.lbl_IconBrws_IcnNumbers->text(), "-");
    EXPECT_EQ(page.lbl_IconBrws_Index1->text(), "-");
    EXPECT_EQ(page.ListView1->count(), 0);

    // A cancelled dialog keeps the last name.
    page.findChild<QPushButton *>("Btn_IconBrws_Open")->click();
    EXPECT_EQ(page.lbl_IconBrws_File_Value->text(), "/icons/app.ico");

    page.findChild<QPushButton *>("Btn_IconBrws_Save")->click();
    EXPECT_EQ(prompts.fileRequests.back().filter, "Icons (*.ico)");
    EXPECT_EQ(prompts.messages, std::vector<QString>{"There is no icon to save."});
    EXPECT_TRUE(QDir(config.FilePath("")).entryList({"*.ico"}).isEmpty());
}

} // namespace
