#pragma once

#include "BGRABitmap.h"

// The image view's turns of the picture on display. The rotations make a new bitmap of swapped size;
// the flips work in place.

// Pixel (x, y) goes to (y, width - 1 - x).
TBGRABitmap RotateCounterClockwise(const TBGRABitmap &source);
// Pixel (x, y) goes to (height - 1 - y, x).
TBGRABitmap RotateClockwise(const TBGRABitmap &source);
// Each row reversed.
void FlipHorizontally(TBGRABitmap &bitmap);
// Rows swapped top to bottom.
void FlipVertically(TBGRABitmap &bitmap);
