/*
 * Moves a decoded bitmap into a reader's target: a bitmap target takes it by move assignment, and
 * any other image is resized and set pixel by pixel.
 */
#include "PictureTarget.h"

void AssignPictureToTarget(TBGRABitmap &&picture, TFPCustomImage &target)
{
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&target)) {
        *bitmap = std::move(picture);
        return;
    }
    target.SetSize(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        const TBGRAPixel *row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x)
            target.SetColor(x, y, BGRAToFPColor(row[x]));
    }
}
