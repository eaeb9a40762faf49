#pragma once

#include <QWidget>

class QPainter;

// Draws a single line of text in the painter's font and pen with the top-left of its cell at `topLeft`.
void DrawTextAt(QPainter &painter, QPoint topLeft, const QString &text);

// What the own flat controls share. The owner is the parent. Background and text colour live in the
// palette, so a colour never set follows the parent's. A click is a press and a release of the left
// button inside the control; the controls take no focus, so a click first finishes the typing in the field
// that has it (FinishTyping). The screen resolution can be fixed, which tests use.
class QorControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)

public:
    explicit QorControl(QWidget *owner);

    QColor Color() const;
    void SetColor(const QColor &color);
    QColor FontColor() const;
    void SetFontColor(const QColor &color);

    // 0 means the screen's own value.
    int PixelsPerInch() const;
    void SetPixelsPerInch(int pixelsPerInch);

signals:
    void OnClick();

protected:
    // Runs the click handlers; a control that acts on a click does so after them.
    virtual void Click();

    // A length given for 96 pixels per inch, scaled to this control's screen and rounded.
    int ScaleToScreen(double length) const;

    template <typename T> void StoreAndRepaint(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        repaint();
    }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetPaletteColor(QPalette::ColorRole role, const QColor &color);

    int pixelsPerInch_ = 0;
    bool leftButtonDown_ = false;
};
