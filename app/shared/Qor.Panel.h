#pragma once

#include "QorControl.h"

// A group panel whose caption sits in its top border line. Children laid out by a layout stay inside
// the frame and below the caption line. The panel paints no background of its own: the parent's shows.
class TQorPanel : public QorControl {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(bool ShowBorder READ ShowBorder WRITE SetShowBorder)

public:
    explicit TQorPanel(QWidget *owner = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption) { StoreAndRepaint(caption_, caption); }
    QColor BorderColor() const { return borderColor_; }
    void SetBorderColor(const QColor &color) { StoreAndRepaint(borderColor_, color); }
    bool ShowBorder() const { return showBorder_; }
    void SetShowBorder(bool show) { StoreAndRepaint(showBorder_, show); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void AdjustInnerRect();
    void PaintCaptionedFrame(QPainter &painter) const;
    void PaintRoundedFrame(QPainter &painter) const;

    QString caption_;
    QColor borderColor_;
    bool showBorder_ = false;
};
