/*
 * A label that emits Clicked on a left-button release inside it; a press dragged off the label
 * emits nothing.
 */
#include "LinkLabel.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(const QString &text, int tag, QWidget *parent) : QLabel(text, parent), tag_(tag)
{
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}
