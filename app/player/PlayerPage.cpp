/*
 * Builds the player page: a video area above a fixed-height control bar with two clocks, a
 * position slider, open, play, pause, stop and mute buttons, and a volume slider, all wired to the
 * TMPVBasePlayer returned by Player(). Every button except open shares one click handler, which
 * dispatches on the button's tag. A one-second timer refreshes the clocks and the position slider
 * from the player, while seeking happens only when that slider is released. Resizing the bar
 * re-anchors the position slider and the total-time clock to the right edge, measured from their
 * places at the design width.
 */
#include "PlayerPage.h"

#include "AppIcons.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "ImageLoader.h"
#include "MPVBasePlayer.h"
#include "Qor.Button.h"
#include "WidgetLook.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cmath>

namespace {

const QColor BarColor(53, 53, 53);
const QColor ButtonColor(42, 42, 42);
const QColor ButtonHoverColor(20, 20, 20);
constexpr int BarHeight = 67;
// The design width of the bar, from which the anchored controls keep their distance to the right edge.
constexpr int DesignWidth = 942;
// These are their places when the bar is DesignWidth wide; PlaceAnchoredControls shifts them by
// the difference in width.
constexpr QRect PositionBarAtDesignWidth(80, 6, 784, 25);
constexpr QPoint TotalTimeAtDesignWidth(888, 8);

// The tags let SpeedButton6Click tell the buttons that share it apart; the open button keeps tag
// 0.
enum PlayerButtonTag { StopTag = 1, PauseTag = 2, PlayTag = 3, MuteTag = 4 };

// The bar's value for a number of seconds, rounded half to even; never below the bar's minimum of 0,
// which a duration of -1 (not known) would otherwise lower for good.
int BarSeconds(double seconds)
{
    // For example, 90.4 gives 90, -1 gives 0, and any value past the int range is held at
    // 2147483647.
    return seconds > 0 ? static_cast<int>(std::nearbyint(std::min(seconds, 2147483647.0))) : 0;
}

} // namespace

void TMouseUpSlider::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, so the slider's value is final when OnMouseUp reads it.
    QSlider::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp();
}

FileDialogRequest OpenPlayerDlgRequest()
{
    FileDialogRequest request;
    request.filter = "All Files (*);;Supported Formats (*.wav *.mid *.mp3 *.avi *.dat *.flv *.mp4 *.mkv *.mov *.mpg "
                     "*.swf *.webm *.wmv *.vob)";
    request.filterIndex = 2;
    return request;
}

QString PlayerClockText(double seconds)
{
    // Seconds are divided by the 86400 seconds of a day, the unit passed to FormatDateTime here,
    // so 3725 seconds become about 0.0431.
    return QString::fromStdString(FormatDateTime("hh:nn:ss", seconds / 86400));
}

TPlayerPage::TPlayerPage(PlayerPageContext context, QWidget *parent)
    : QWidget(parent), OpenPlayerDlg(OpenPlayerDlgRequest()), context_(std::move(context))
{
    auto *column = TightColumn(this);
    pn_player = NamedWidget(this, "pn_player");
    pn_player1 = NamedWidget(this, "pn_player1");
    pn_player1->setFixedHeight(BarHeight);
    SetBackgroundColor(pn_player1, BarColor);
    // The video panel gets stretch 1 and so takes all the height that the bar's fixed 67 pixels
    // leave.
    column->addWidget(pn_player, 1);
    column->addWidget(pn_player1);
    BuildBar();

    // The timer ticks once a second but is created stopped; the stop button stops it again.
    Player_tm = Named(new QTimer(this), "Player_tm");
    Player_tm->setInterval(1000);
    connect(Player_tm, &QTimer::timeout, this, &TPlayerPage::Player_tmTimer);
}

void TPlayerPage::BuildBar()
{
    const auto addClock = [this](const char *name, QPoint at) {
        auto *label = Named(new QLabel("00:00:00", pn_player1), name);
        SetTextColor(label, Qt::white);
        label->move(at);
        label->adjustSize();
        return label;
    };
    Player_lb_CurrentTime = addClock("Player_lb_CurrentTime", {16, 8});
    Player_lb_TotalTime = addClock("Player_lb_TotalTime", TotalTimeAtDesignWidth);

    Player_tb_Pos = Named(new TMouseUpSlider(Qt::Horizontal, pn_player1), "Player_tb_Pos");
    Player_tb_Pos->setTickPosition(QSlider::NoTicks);
    Player_tb_Pos->setGeometry(PositionBarAtDesignWidth);
    // Seeking is tied to the mouse release, not to valueChanged, because Player_tmTimer sets this
    // slider's value on every tick.
    Player_tb_Pos->OnMouseUp = [this] { Player_tb_PosMouseUp(); };

    // The open button has tag 0 and its own handler.
    QorButton2 = AddButton("QorButton2", 0, {8, 32, 42, 32}, IconPlayerOpen);
    connect(QorButton2, &TQorButton::OnClick, this, &TPlayerPage::SpeedButton5Click);
    QorButton4 = AddButton("QorButton4", PlayTag, {72, 32, 39, 32}, IconPlay);
    QorButton5 = AddButton("QorButton5", PauseTag, {120, 32, 39, 32}, IconPause);
    QorButton3 = AddButton("QorButton3", StopTag, {168, 32, 39, 32}, IconStop);
    Player_bt_Mute = AddButton("Player_bt_Mute", MuteTag, {216, 32, 39, 32}, IconSoundOn);
    // Each lambda captures its button and passes it as the sender, so the shared handler can read
    // the tag.
    for (TQorButton *button : {QorButton4, QorButton5, QorButton3, Player_bt_Mute})
        connect(button, &TQorButton::OnClick, this, [this, button] { SpeedButton6Click(button); });

    TrackBar1 = Named(new QSlider(Qt::Horizontal, pn_player1), "TrackBar1");
    TrackBar1->setRange(0, 100);
    TrackBar1->setTickPosition(QSlider::NoTicks);
    TrackBar1->setGeometry(256, 37, 100, 25);
    connect(TrackBar1, &QSlider::valueChanged, this, &TPlayerPage::TrackBar1Change);

    // The filter catches the bar's resize events so the right-anchored controls can be placed
    // again.
    pn_player1->installEventFilter(this);
}

TQorButton *TPlayerPage::AddButton(const char *name, int tag, QRect geometry, int image)
{
    auto *button = new TQorButton(pn_player1);
    button->setObjectName(name);
    button->SetTag(tag);
    button->setGeometry(geometry);
    button->SetColor(BarColor);
    button->SetColorNormal(ButtonColor);
    button->SetColorHover(ButtonHoverColor);
    button->SetImages(context_.images);
    button->SetImageIndex(image);
    button->SetShowDescription(false);
    button->SetShowBorder(false);
    button->SetBorderColor(Qt::black);
    button->SetRoundedCorners(true);
    button->SetTitleOnCenter(false);
    button->SetShowArrow(false);
    return button;
}

bool TPlayerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pn_player1 && event->type() == QEvent::Resize)
        PlaceAnchoredControls();
    // The event is passed on rather than consumed, so the bar still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void TPlayerPage::PlaceAnchoredControls()
{
    // Example: a bar 1042 wide gives a growth of 100, a position slider 884 wide and the
    // total-time clock at (988, 8); below 158 pixels the slider's width stays at 0.
    const int growth = pn_player1->width() - DesignWidth;
    QRect position = PositionBarAtDesignWidth;
    position.setWidth(std::max(0, position.width() + growth));
    Player_tb_Pos->setGeometry(position);
    Player_lb_TotalTime->move(TotalTimeAtDesignWidth + QPoint(growth, 0));
}

void TPlayerPage::SpeedButton5Click()
{
    // An empty file name ends the click without playing anything.
    const QString file = Prompts().OpenFileName(OpenPlayerDlg);
    if (file.isEmpty())
        return;
    // An error from the external player is shown as a message instead of leaving the handler.
    try {
        PlayWithExternalPlayer(file);
    } catch (const Exception &error) {
        Prompts().ShowMessage(QString::fromStdString(error.Message()));
    }
}

void TPlayerPage::SpeedButton6Click(QObject *sender)
{
    const auto *button = qobject_cast<TQorButton *>(sender);
    if (button == nullptr)
        return;
    TMPVBasePlayer *player = Player();
    // Stop is handled before the player check, so the timer stops even when there is no player.
    if (button->Tag() == StopTag) {
        if (player != nullptr)
            player->Stop();
        Player_tm->stop();
        return;
    }
    if (player == nullptr)
        return;
    switch (button->Tag()) {
    case PauseTag:
        player->Pause();
        break;
    case PlayTag:
        player->Resume();
        break;
    case MuteTag: {
        // The new state is the player's current mute state inverted, so the icon follows the
        // player rather than the button.
        const bool mute = !player->GetMute();
        player->SetMute(mute);
        Player_bt_Mute->SetImageIndex(mute ? IconSoundOff : IconSoundOn);
        Player_bt_Mute->update();
        break;
    }
    default:
        break;
    }
}

void TPlayerPage::TrackBar1Change()
{
    // The volume slider's value, from 0 to 100, is passed on unchanged.
    if (TMPVBasePlayer *player = Player())
        player->SetVolume(TrackBar1->value());
}

void TPlayerPage::Player_tb_PosMouseUp()
{
    // The slider's value is in whole seconds, because Player_tmTimer sets it through BarSeconds.
    if (TMPVBasePlayer *player = Player())
        player->SeekTo(Player_tb_Pos->value());
}

void TPlayerPage::Player_tmTimer()
{
    const TMPVBasePlayer *player = Player();
    if (player == nullptr)
        return;
    // The event thread writes these; the locking readers keep the clock off its toes.
    const double position = player->GetTimePos();
    const double duration = player->GetDuration();
    Player_lb_CurrentTime->setText(PlayerClockText(position));
    Player_lb_TotalTime->setText(PlayerClockText(duration));
    Player_lb_CurrentTime->adjustSize();
    Player_lb_TotalTime->adjustSize();
    // The maximum is set before the value so that an old maximum does not clamp it; with QSlider's
    // default maximum of 99, a position of 150 would otherwise be held at 99.
    Player_tb_Pos->setMaximum(BarSeconds(duration));
    Player_tb_Pos->setValue(BarSeconds(position));
}
