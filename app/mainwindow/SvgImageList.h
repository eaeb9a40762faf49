#pragma once

#include <QObject>
#include <string>

// The main window's SVG sources, by entry number, compiled into the program. The button pictures
// are drawn from them at the window's creation, at the size each control needs.
class TBGRASVGImageList : public QObject {
    Q_OBJECT
public:
    explicit TBGRASVGImageList(QObject *parent = nullptr);

    // The source text of an entry; empty for an entry the list does not hold.
    std::string Source(int entry) const;
};
