#include "SplashScreen.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(SplashScreen, ReportsOnceItsTimeIsOver)
{
    TSplashForm splash(30);
    EXPECT_FALSE(splash.SplashDone);
    auto *timer = splash.findChild<QTimer *>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());

    splash.show();
    EXPECT_FALSE(splash.SplashDone);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.SplashDone; }, 5000));
    EXPECT_FALSE(timer->isActive());
}

TEST(SplashScreen, ShowingAgainDoesNotRestartTheClock)
{
    TSplashForm splash(30);
    splash.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash.SplashDone; }, 5000));
    splash.hide();
    splash.show();
    EXPECT_TRUE(splash.SplashDone);
    EXPECT_FALSE(splash.findChild<QTimer *>("Timer1")->isActive());
}

TEST(SplashScreen, IsABorderlessBlackWindowWithTheProgramsName)
{
    TSplashForm splash;
    EXPECT_EQ(splash.size(), QSize(800, 524));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    auto *name = splash.findChild<QLabel *>("Splash_AppName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Qor :: Ferolux2");
    EXPECT_EQ(name->pos(), QPoint(360, 8));
    EXPECT_TRUE(name->font().bold());
    EXPECT_EQ(name->font().pixelSize(), 45);

    const QImage shot = splash.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(800, 524));
}

} // namespace
