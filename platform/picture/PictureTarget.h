#pragma once

#include "BGRABitmap.h"

// Hands a decoded picture to a reader's target: a platform bitmap takes it whole (size, pixels,
// resolution); any other image is resized and filled with 16-bit channels (byte x 257).
void AssignPictureToTarget(TBGRABitmap &&picture, TFPCustomImage &target);
