// A rename run at the limit of processes and threads, where no thread can be started for it.
#include "BatchWindowFixture.h"
#include "ProcessLimit.h"
#include "TemporaryConfig.h"

#include <QComboBox>
#include <unistd.h>

namespace {

class BatchRunAtTheProcessLimitTest : public BatchWindowFixture {
protected:
    // The log says why nothing was renamed, the list handed to exiftool is gone and Start can be pressed again.
    [[noreturn]] void RenameAndExit()
    {
        WriteFile(config_.FilePath("a.jpg"));
        TFLBatchFrm &window = Window();
        window.BRB_BatchMode_Rename->setChecked(true);
        window.BRB_BatchMode_Rename_Scheme->setChecked(true);
        window.CB_BatchMode_Rename_Scheme->setCurrentIndex(0);
        window.FormDropFiles({config_.FilePath("a.jpg")});
        if (const std::string failure = testsupport::EnterProcessLimit(0); !failure.empty())
            testsupport::EndChildAsFailed(failure);
        window.Btn_StartBatch->click();
        if (!Log().contains("Failed to start a thread for the run: Resource temporarily unavailable"))
            testsupport::EndChildAsFailed("log: " + Log().toStdString());
        if (!window.Btn_StartBatch->isEnabled())
            testsupport::EndChildAsFailed("Start stays disabled");
        if (const QStringList left = QDir(CfgDir + "Temp").entryList(QDir::Files); !left.isEmpty())
            testsupport::EndChildAsFailed("left: " + left.join(' ').toStdString());
        _exit(0);
    }

    TemporaryConfig config_;
};

TEST_F(BatchRunAtTheProcessLimitTest, RenameSaysWhyItCouldNotStartAndStartCanBePressedAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RenameAndExit(), testing::ExitedWithCode(0), "");
}

} // namespace
