#pragma once

#include <QPoint>
#include <QWidget>

// The bar under the window manager's title: dragging it with the left button moves the window as well.
class TTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TTitleBar(QWidget *parent);

    QPoint DragAnchor() const { return dragAnchor_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Where the mouse was pressed last, in the bar's own coordinates; any button sets it.
    QPoint dragAnchor_;
    // Where the mouse was pressed last, from the window's top-left corner on the desktop.
    QPoint grabOffset_;
    // The window system moves the window itself for this press.
    bool systemMove_ = false;
    // The window has followed the pointer since the last press.
    bool dragged_ = false;
};
