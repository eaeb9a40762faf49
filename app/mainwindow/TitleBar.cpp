#include "TitleBar.h"

#include <QMouseEvent>

TTitleBar::TTitleBar(QWidget *parent) : QWidget(parent)
{
}

void TTitleBar::mousePressEvent(QMouseEvent *event)
{
    dragAnchor_ = event->position().toPoint();
}

void TTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The bar moves with the window, so the mouse stays at the anchor once the window has caught up.
    const QPoint offset = event->position().toPoint() - dragAnchor_;
    QWidget *frame = window();
    frame->move(frame->pos() + offset);
}

// A double click neither moves the window nor sets the anchor again.
void TTitleBar::mouseDoubleClickEvent(QMouseEvent *)
{
}
