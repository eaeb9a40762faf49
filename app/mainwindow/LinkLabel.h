#pragma once

#include <QLabel>

// A label that acts as a link: a left click on it reaches the main window's shared click handler,
// which reads the Tag.
class TLinkLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    TLinkLabel(const QString &text, int tag, QWidget *parent);

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int tag_;
};
