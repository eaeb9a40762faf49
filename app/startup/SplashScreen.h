#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The start-up window. It reports through SplashDone once its display time has passed;
// start-up waits for that, then hides and releases it.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(int displayTimeMs = 3000, QWidget *parent = nullptr);

    bool SplashDone = false;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
    void Timer1Timer();

    QLabel *Image1;
    QLabel *Splash_AppName;
    QTimer *Timer1;
    int displayTimeMs_;
    int appNameRightMargin_ = 0;
    bool shown_ = false;
};
