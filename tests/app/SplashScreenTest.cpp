/*
 * Checks the splash form: it starts its timer only when shown, sets SplashDone once the timer ends
 * and stops it, and does not start again when shown a second time. It has a default interval of
 * 3000 and is a frameless, black 800 x 524 window with a bold name label.
 */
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
    // qWaitFor processes events for up to 5000 ms until SplashDone turns true.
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
    // Hiding and showing again leaves SplashDone set and the timer stopped.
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

    // Beneath the picture and the name the window itself is black.
    splash.findChild<QLabel *>("Image1")->hide();
    name->hide();
    const QImage shot = splash.grab().toImage();
    // The top-left pixel, the centre of 800 x 524 and the bottom-right pixel must all be black.
    for (const QPoint &point : {QPoint(0, 0), QPoint(400, 262), QPoint(799, 523)})
        EXPECT_EQ(shot.pixelColor(point), QColor(Qt::black)) << point.x() << "," << point.y();
}

TEST(SplashScreen, ShowsForThreeSecondsByDefault)
{
    TSplashForm splash;
    splash.show();
    const auto *timer = splash.findChild<QTimer *>("Timer1");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_FALSE(splash.SplashDone);
}

} // namespace
