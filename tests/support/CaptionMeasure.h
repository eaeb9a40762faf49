#pragma once

#include <QImage>
#include <QRect>

// The WCAG 2 contrast ratio of two colours, from 1 (equal) to 21 (black and white).
double ContrastRatio(QRgb a, QRgb b);

// How a caption drawn in an area of a picture stands out. The background is the area's commonest colour;
// the text's colour is the one that stands out most from it: antialiased glyphs reach their full colour in
// their stems, or come close to it in the pixels of a dot.
struct CaptionMeasure {
    QRgb background = 0;
    QRgb text = 0;
    double ratio = 0;
    // False when the area holds a single colour: no caption to measure.
    bool found = false;
};

CaptionMeasure MeasureCaption(const QImage &picture, QRect area);
