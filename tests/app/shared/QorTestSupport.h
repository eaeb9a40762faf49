#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <string>

namespace qortest {

// Shows a top-level widget on the offscreen screen and waits until it is exposed, so that repaints run at once.
void ShowExposed(QWidget &widget);

// What the screen shows of a shown top-level widget: what its paints so far left there. Unlike a grab,
// taking it does not paint the widget again.
QImage ScreenImage(QWidget &widget);

// The widget painted afresh.
QImage Grab(QWidget &widget);

// "#rrggbb" of one pixel, so that failures read well.
std::string PixelName(const QImage &image, int x, int y);

// Whether a pixel is within `tolerance` of `color` in every channel (antialiased edges).
bool PixelNear(const QImage &image, int x, int y, const QColor &color, int tolerance = 24);

// Bounds of the pixels of `area` that differ clearly from `background`: the ink of text or a mark.
QRect InkBounds(const QImage &image, const QRect &area, const QColor &background);

// A control that counts how often it paints.
template <typename Control> class PaintCounting : public Control {
public:
    using Control::Control;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        Control::paintEvent(event);
    }
};

// Shows `window` (the control or its parent), then sets a property twice to the same new value through
// `set` and returns how often the control painted meanwhile.
template <typename Control, typename Setter>
int PaintsWhenSetTwice(QWidget &window, PaintCounting<Control> &control, const Setter &set)
{
    ShowExposed(window);
    const int before = control.paints;
    set(control);
    set(control);
    return control.paints - before;
}

} // namespace qortest
