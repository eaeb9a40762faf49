/*
 * Checks two path helpers used by file dialogs. DialogStartFolder picks the shown picture's
 * folder, else the explorer's folder, else the home folder. AnswerInFolder joins a relative answer
 * to the start folder, keeps an absolute one, leaves an empty answer empty and, without a folder,
 * keeps the name as given.
 */
#include "UserPrompts.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(DialogFolder, ThePicturesFolderElseTheExplorersElseHome)
{
    struct Case {
        QString shownFile;
        QString explorerFolder;
        QString folder;
    };
    for (const Case &c : {Case{"/pics/trip/a.png", "/explorer", "/pics/trip"}, Case{"", "/explorer", "/explorer"},
                          Case{"", "", QDir::homePath()}})
        EXPECT_EQ(DialogStartFolder(c.shownFile, c.explorerFolder), c.folder) << c.shownFile.toStdString();
}

TEST(DialogFolder, ABareNameIsTakenInTheFolderTheDialogStartedIn)
{
    struct Case {
        QString answer;
        QString folder;
        QString file;
    };
    for (const Case &c :
         {Case{"a.png", "/pics", "/pics/a.png"}, Case{"sub/a.png", "/pics", "/pics/sub/a.png"},
          Case{"/other/a.png", "/pics", "/other/a.png"}, Case{"", "/pics", ""}, Case{"a.png", "", "a.png"}})
        EXPECT_EQ(AnswerInFolder(c.answer, c.folder), c.file) << c.answer.toStdString();
}

} // namespace
