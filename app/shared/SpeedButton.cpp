#include "SpeedButton.h"

#include "FinishTyping.h"

TSpeedButton::TSpeedButton(const QString &caption, int tag, QWidget *parent) : QPushButton(parent), tag_(tag)
{
    setText(caption);
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    WatchCompositions();
    // Before any handler of the click, which comes with the release.
    connect(this, &QAbstractButton::pressed, this, [this] { FinishTyping(this); });
}
