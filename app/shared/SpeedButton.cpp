#include "SpeedButton.h"

TSpeedButton::TSpeedButton(const QString &caption, int tag, QWidget *parent) : QPushButton(parent), tag_(tag)
{
    setText(caption);
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}
