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
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Where the mouse was pressed last, in the bar's own coordinates; any button sets it.
    QPoint dragAnchor_;
};
