#pragma once

#include <QFont>
#include <QImage>
#include <QProxyStyle>
#include <QRect>

// How one item of an owner-drawn menu is to look.
struct MenuItemLook {
    QString caption; // "-" makes the item a separator
    bool enabled = true;
    bool highlighted = false; // selected or focused
    bool checked = false;
};

// What every item of one menu is drawn with.
struct MenuItemPaint {
    QFont font;
    // Captions start this far right of the item's left edge.
    int captionIndent = 0;
    // Drawn at checkMarkX for checked items; a null image when the menu has no image list.
    QImage checkMark;
    int checkMarkX = 0;
};

// The dark look of the folder tree's context menu.
void TV_popupDrawItem(QPainter &painter, const QRect &rect, const MenuItemLook &item, const MenuItemPaint &paint);

// Hands the drawing of every item of the menus it is set on to TV_popupDrawItem.
class OwnerDrawnMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit OwnerDrawnMenuStyle(MenuItemPaint paint);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

private:
    MenuItemPaint paint_;
};
