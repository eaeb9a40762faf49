#pragma once

#include "BGRABitmap.h"

#include <QRect>
#include <QWidget>
#include <memory>

class QPainter;

// Where a picture is drawn in a box: centred, its aspect ratio kept, shrunk when larger than the box and,
// only when `enlarge` is set, grown when smaller; never thinner than one pixel.
QRect FittedPictureRect(const QSize &picture, const QSize &box, bool enlarge);
// Draws the picture fitted into the box whose top-left corner is the painter's origin. The box is given in
// the painter's units but fitted in the device's own pixels, so that under screen scaling a picture that fits
// shows one picture pixel per screen pixel, as it does unscaled.
void DrawFitted(QPainter &painter, const TBGRABitmap &picture, const QSize &box, bool enlarge);
// The screen pixels a widget's area holds whole wherever it lies: the box DrawFitted fits into for it.
QSize DevicePixelSize(const QWidget &widget);

// A picture control: draws the picture it was given fitted into its area.
class TPictureView : public QWidget {
    Q_OBJECT
public:
    TPictureView(bool enlarge, QWidget *parent);

    const TBGRABitmap &Picture() const { return *picture_; }
    // Shows the picture without copying it. Whoever changes it afterwards hands it over again.
    void SetPicture(std::shared_ptr<const TBGRABitmap> picture);
    // Shows a copy of the picture.
    void SetPicture(const TBGRABitmap &picture);
    void ClearPicture();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool enlarge_;
    std::shared_ptr<const TBGRABitmap> picture_;
};
