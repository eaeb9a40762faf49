#include "BGRABitmap.h"
#include "FakePrompts.h"
#include "ProgramFormats.h"
#include "SaveAsCommand.h"
#include "WithoutRootOverride.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A picture saved over a file the user may not write, in every format of the save dialog, is refused with
// the file's name and the reason, though the user confirmed replacing it; the file stays as it was.
TEST(SaveAsProtectedTarget, AFileTheUserMayNotWriteIsNotReplaced)
{
    RegisterFormatsAsTheProgramDoes();
    const SaveAsOptionDialogs noOptionDialogs;
    TBGRABitmap picture(8, 6);
    for (int entry = 1; entry <= 12; ++entry) {
        SCOPED_TRACE(entry);
        QTemporaryDir dir;
        const QString target = dir.filePath("picture");
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        FakePrompts prompts;
        prompts.fileAnswers.push_back({target});
        prompts.filterAnswers.push_back(entry);
        prompts.answers.push_back(QMessageBox::Yes);
        SaveDialogState saveDialog;
        {
            const testsupport::WithoutRootOverrideHere withoutRootOverride;
            SaveAsWithPrompts(picture, saveDialog, noOptionDialogs, {});
        }
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(prompts.messages[0].contains(target)) << prompts.messages[0].toStdString();
        EXPECT_TRUE(prompts.messages[0].endsWith("Permission denied")) << prompts.messages[0].toStdString();
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture"});
    }
}

} // namespace
