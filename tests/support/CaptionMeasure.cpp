/*
 * Measures how a caption stands out. MeasureCaption counts the colours in an area of a picture as
 * opaque, takes the commonest one as the background, and picks the colour with the highest
 * contrast against it. The contrast comes from ContrastRatio and the sRGB luminance below.
 */
#include "CaptionMeasure.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The relative luminance of an sRGB colour.
double Luminance(QRgb colour)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        // This turns an sRGB channel into linear light, with a straight segment below 0.04045.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

} // namespace

double ContrastRatio(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

CaptionMeasure MeasureCaption(const QImage &picture, QRect area)
{
    std::map<QRgb, int> counts;
    // Parts of the area outside the picture are ignored, and an area wholly outside it is reported
    // as not found.
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    CaptionMeasure measure;
    if (counts.empty())
        return measure;
    measure.background =
        std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    for (const auto &entry : counts) {
        const QRgb colour = entry.first;
        const double ratio = ContrastRatio(colour, measure.background);
        if (colour != measure.background && ratio > measure.ratio) {
            measure.text = colour;
            measure.ratio = ratio;
            measure.found = true;
        }
    }
    return measure;
}
