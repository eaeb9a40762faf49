/*
 * Builds the fixed 800×524 frameless splash window: the painted picture with the program's name
 * over it, centred on the primary screen. Its first showing starts a single-shot precise timer.
 * When the timer fires, SplashDone turns true; the startup loop waits for that before hiding the
 * splash.
 */
#include "SplashScreen.h"

#include "SplashPicture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int SplashWidth = 800;
constexpr int SplashHeight = 524;
} // namespace

TSplashForm::TSplashForm(int displayTimeMs, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), Image1(new QLabel(this)),
      Splash_AppName(new QLabel("Qor :: Ferolux2", this)), Timer1(new QTimer(this)), displayTimeMs_(displayTimeMs)
{
    setObjectName("SplashForm");
    setWindowTitle("Ferolux2");
    setFixedSize(SplashWidth, SplashHeight);
    setStyleSheet("TSplashForm { background: black; }");
    setAttribute(Qt::WA_StyledBackground);

    Image1->setObjectName("Image1");
    Image1->setPixmap(SplashPicture(SplashWidth, SplashHeight));
    Image1->setScaledContents(true);
    Image1->setGeometry(rect());

    Splash_AppName->setObjectName("Splash_AppName");
    QFont font = Splash_AppName->font();
    font.setBold(true);
    font.setPixelSize(45);
    Splash_AppName->setFont(font);
    Splash_AppName->setStyleSheet("color: white;");
    Splash_AppName->adjustSize();
    Splash_AppName->move(360, 8);
    // The name's distance from the right edge, kept so that resizeEvent holds it there. For
    // example, a label 400 wide at x 360 leaves 40.
    appNameRightMargin_ = SplashWidth - Splash_AppName->x() - Splash_AppName->width();

    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TSplashForm::Timer1Timer);

    // With no primary screen the window stays where Qt places it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing starts the clock, so the report comes once.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TSplashForm::FormShow()
{
    // Cleared before the timer starts, so SplashDone turns true only when this run's interval has
    // passed.
    SplashDone = false;
    Timer1->setInterval(displayTimeMs_);
    Timer1->start();
}

void TSplashForm::Timer1Timer()
{
    Timer1->stop();
    SplashDone = true;
}

void TSplashForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Image1->setGeometry(rect());
    // Only the x changes; the name keeps its y of 8 and its right margin as the width changes.
    Splash_AppName->move(width() - appNameRightMargin_ - Splash_AppName->width(), Splash_AppName->y());
}
