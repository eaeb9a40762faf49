#include "AppConfig.h"
#include "BGRABitmap.h"
#include "FakePrompts.h"
#include "FormatTable.h"
#include "MainForm.h"
#include "MainWindowSpies.h"
#include "PictureView.h"
#include "RegisterFormats.h"
#include "RegisterImagingFormats.h"
#include "SpeedButton.h"
#include "UniversalDrawer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A main window that opens files itself, in a scratch working folder with a format table.
class MainFormShowFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterImagingFormats();
        RegisterImageFormats();
        ASSERT_TRUE(dir_.isValid());
        savedFolder_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        savedCfgFile_ = CFGFile;
        CFGFile = dir_.filePath("config/Ferolux2.cfg");
        QFile table(dir_.filePath("flformats.ini"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("[Formats]\n.PNG=0\n");
    }
    void TearDown() override
    {
        window_.reset();
        CFGFile = savedCfgFile_;
        QDir::setCurrent(savedFolder_);
    }

    TAppFrm &MakeWindow(const QString &fileToShow = {})
    {
        MainWindowEntryPoints entryPoints = SpyEntryPoints(log_);
        entryPoints.showFile = nullptr;
        window_ = std::make_unique<TAppFrm>(fileToShow, std::move(entryPoints));
        return *window_;
    }
    QString WritePng(const QString &name, int width, int height) const
    {
        TBGRABitmap bitmap(width, height, BGRA(200, 10, 10));
        TUniversalDrawer::SaveToFile(bitmap, dir_.filePath(name).toStdString());
        return dir_.filePath(name);
    }
    void Drop(const QString &path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &drop);
    }
    QString ActivePage() { return window_->findChild<QStackedWidget *>("PageControl1")->currentWidget()->objectName(); }
    const TBGRABitmap &ViewPicture() { return window_->findChild<TPictureView *>("Image8")->Picture(); }

    QTemporaryDir dir_;
    QString savedFolder_;
    QString savedCfgFile_;
    FakePrompts prompts_;
    CallLog log_;
    std::unique_ptr<TAppFrm> window_;
};

TEST_F(MainFormShowFileTest, ADroppedPngOpensInTheImageView)
{
    MakeWindow().show();
    Drop(WritePng("dropped.png", 5, 4));
    EXPECT_EQ(window_->CurrentImage->Width(), 5);
    EXPECT_EQ(window_->CurrentImage->Height(), 4);
    EXPECT_EQ(ViewPicture().Width(), 5);
    EXPECT_EQ(ActivePage(), "TS_ImgView");
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(MainFormShowFileTest, AFileGivenAtStartOpensOnceTheWindowShows)
{
    MakeWindow(WritePng("start.png", 3, 7)).show();
    EXPECT_EQ(window_->CurrentImage->Height(), 7);
    EXPECT_EQ(ActivePage(), "TS_ImgView");
}

TEST_F(MainFormShowFileTest, RotatingAShownPngHidesTheSpriteAndShowsTheTurnedPicture)
{
    MakeWindow().show();
    Drop(WritePng("tall.png", 2, 6));
    auto *sprite = window_->findChild<QWidget *>("BGRASpriteAnimation1");
    EXPECT_TRUE(sprite->isVisible());
    window_->findChild<TSpeedButton *>("SpeedButton21")->click();
    EXPECT_TRUE(sprite->isHidden());
    EXPECT_EQ(window_->CurrentImage->Width(), 6);
    EXPECT_EQ(ViewPicture().Width(), 6);
}

// The error reaches the user as a message; the page and the picture stay.
TEST_F(MainFormShowFileTest, ALoadErrorIsShownAndChangesNothing)
{
    MakeWindow().show();
    QFile broken(dir_.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
    broken.close();
    Drop(broken.fileName());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_FALSE(prompts_.messages[0].isEmpty());
    EXPECT_TRUE(window_->CurrentImage->Empty());
    EXPECT_EQ(ActivePage(), "TS_Explorer");
}

// Without a table in the working folder the one beside the program counts.
TEST(FormatTableLookup, TheWorkingFolderComesFirstThenTheProgramsFolder)
{
    QTemporaryDir dir;
    const QString savedFolder = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(FormatTablePath(), QDir(QCoreApplication::applicationDirPath()).filePath("flformats.ini"));
    QFile(dir.filePath("flformats.ini")).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(FormatTablePath()).absoluteFilePath(), dir.filePath("flformats.ini"));
    QDir::setCurrent(savedFolder);
}

} // namespace
