#pragma once

#include "QorControl.h"

// An on/off switch: a rounded track with a round knob, and a caption after or before it. A click runs
// the click handlers first and flips `Checked` after them, so a handler sees the state from before the
// click; setting `Checked` from code never runs them. The track turns grey while disabled.
class TQorToogleButton : public QorControl {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool TextBeforeButton READ TextBeforeButton WRITE SetTextBeforeButton)
    Q_PROPERTY(QColor ButtonColor READ ButtonColor WRITE SetButtonColor)
    Q_PROPERTY(QColor ButtonCheckedColor READ ButtonCheckedColor WRITE SetButtonCheckedColor)
    Q_PROPERTY(QColor ButtonUnCheckedColor READ ButtonUnCheckedColor WRITE SetButtonUnCheckedColor)

public:
    explicit TQorToogleButton(QWidget *owner = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption) { StoreAndRepaint(caption_, caption); }
    bool Checked() const { return checked_; }
    // Repaints even when the value is the same.
    void SetChecked(bool checked);
    bool TextBeforeButton() const { return textBeforeButton_; }
    void SetTextBeforeButton(bool before) { StoreAndRepaint(textBeforeButton_, before); }
    QColor ButtonColor() const { return buttonColor_; }
    void SetButtonColor(const QColor &color) { StoreAndRepaint(buttonColor_, color); }
    QColor ButtonCheckedColor() const { return buttonCheckedColor_; }
    void SetButtonCheckedColor(const QColor &color) { StoreAndRepaint(buttonCheckedColor_, color); }
    QColor ButtonUnCheckedColor() const { return buttonUnCheckedColor_; }
    void SetButtonUnCheckedColor(const QColor &color) { StoreAndRepaint(buttonUnCheckedColor_, color); }

protected:
    void Click() override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString caption_;
    bool checked_ = false;
    bool textBeforeButton_ = false;
    QColor buttonColor_;
    QColor buttonCheckedColor_;
    QColor buttonUnCheckedColor_;
};
