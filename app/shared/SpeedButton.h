#pragma once

#include <QPushButton>

// A flat button of the main window's pages and panels. Its Tag tells the shared click handler what to do. It
// takes no focus; when pressed it first finishes the typing in the field that has it (FinishTyping).
class TSpeedButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    TSpeedButton(const QString &caption, int tag, QWidget *parent);

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

private:
    int tag_;
};
