#include "TitleBar.h"

#include "WindowPlacement.h"

#include <QMouseEvent>
#include <QWindow>

TTitleBar::TTitleBar(QWidget *parent) : QWidget(parent)
{
}

// Where the window system offers a move of its own, it follows the pointer across monitors of any scale
// and keeps the window where its own rules allow.
void TTitleBar::mousePressEvent(QMouseEvent *event)
{
    dragAnchor_ = event->position().toPoint();
    grabOffset_ = event->globalPosition().toPoint() - window()->pos();
    dragged_ = false;
    QWindow *handle = window()->windowHandle();
    systemMove_ = event->button() == Qt::LeftButton && handle && handle->startSystemMove();
}

// The window is put under the pointer by desktop positions: a step in the bar's own pixels changes size
// where monitors of different scales meet, and the window would jump back and forth there.
void TTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || systemMove_)
        return;
    window()->move(event->globalPosition().toPoint() - grabOffset_);
    dragged_ = true;
}

void TTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragged_)
        return;
    dragged_ = false;
    QWidget *frame = window();
    frame->move(DroppedWindowTopLeft(frame->frameGeometry(), event->globalPosition().toPoint(), MonitorWorkAreas()));
}

// A double click neither moves the window nor sets the anchor again.
void TTitleBar::mouseDoubleClickEvent(QMouseEvent *)
{
}
