#pragma once

#include "BGRABitmap.h"

#include <QRect>
#include <QWidget>

class QPainter;

// Where a picture is drawn in a box: centred, its aspect ratio kept, shrunk when larger than the box and,
// only when `enlarge` is set, grown when smaller.
QRect FittedPictureRect(const QSize &picture, const QSize &box, bool enlarge);
// Draws the picture fitted into the box whose top-left corner is the painter's origin.
void DrawFitted(QPainter &painter, const TBGRABitmap &picture, const QSize &box, bool enlarge);

// A picture control: holds a copy of the picture it was given and draws it fitted into its area.
class TPictureView : public QWidget {
    Q_OBJECT
public:
    TPictureView(bool enlarge, QWidget *parent);

    const TBGRABitmap &Picture() const { return picture_; }
    void SetPicture(const TBGRABitmap &picture);
    void ClearPicture();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool enlarge_;
    TBGRABitmap picture_;
};
