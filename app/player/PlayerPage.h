#pragma once

#include "UserPrompts.h"

#include <QSlider>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QTimer;
class TImageList;
class TMPVBasePlayer;
class TQorButton;

// A slider that reports every release of the mouse button on it, a click on its groove included.
class TMouseUpSlider : public QSlider {
public:
    using QSlider::QSlider;
    std::function<void()> OnMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// What the player page needs of the main window around it.
struct PlayerPageContext {
    // The main window's player reference; the page never fills or frees it.
    const std::unique_ptr<TMPVBasePlayer> *player = nullptr;
    // The icons of the page's buttons; they must outlive the page.
    TImageList *images = nullptr;
};

// The player page: a video area above a dark bar with an Open button that hands a media file to the
// outside player, transport buttons, a position bar, a volume bar and a clock, which act on the main
// window's player when there is one and do nothing otherwise.
class TPlayerPage : public QWidget {
    Q_OBJECT
public:
    TPlayerPage(PlayerPageContext context, QWidget *parent);

    QWidget *pn_player = nullptr;
    QWidget *pn_player1 = nullptr;
    QLabel *Player_lb_CurrentTime = nullptr;
    QLabel *Player_lb_TotalTime = nullptr;
    TMouseUpSlider *Player_tb_Pos = nullptr;
    TQorButton *QorButton2 = nullptr;
    TQorButton *QorButton4 = nullptr;
    TQorButton *QorButton5 = nullptr;
    TQorButton *QorButton3 = nullptr;
    TQorButton *Player_bt_Mute = nullptr;
    QSlider *TrackBar1 = nullptr;
    QTimer *Player_tm = nullptr;
    const FileDialogRequest OpenPlayerDlg;

    // Open: the chosen file plays in the outside player; its failure is shown.
    void SpeedButton5Click();
    // By the own button's Tag: 1 stop (the clock always stops), 2 pause, 3 play, 4 mute on or off.
    void SpeedButton6Click(QObject *sender);
    void TrackBar1Change();
    void Player_tb_PosMouseUp();
    // The clock: the time position and the duration as texts and on the position bar.
    void Player_tmTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildBar();
    TQorButton *AddButton(const char *name, int tag, QRect geometry, int image);
    // Keeps the position bar stretched and the total time at the right edge as the bar widens.
    void PlaceAnchoredControls();
    TMPVBasePlayer *Player() const { return context_.player->get(); }

    PlayerPageContext context_;
};

// The Open button's dialog: "All Files" and "Supported Formats", the second one chosen.
FileDialogRequest OpenPlayerDlgRequest();
// Seconds as the time of day in "hh:nn:ss".
QString PlayerClockText(double seconds);
