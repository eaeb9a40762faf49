/*
 * Paints popup menu items in a fixed dark scheme. OwnerDrawnMenuStyle is a proxy style set on a
 * menu: it turns each QStyleOptionMenuItem into a MenuItemLook and passes it, with its stored
 * MenuItemPaint, to TV_popupDrawItem. Every other element keeps the base style's drawing.
 */
#include "OwnerDrawnMenu.h"

#include "QorControl.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {
const QColor MenuBackground(29, 29, 32);
const QColor HighlightBackground(40, 106, 141);
const QColor EnabledText(255, 255, 255);
const QColor DisabledText(128, 128, 128);
} // namespace

void TV_popupDrawItem(QPainter &painter, const QRect &rect, const MenuItemLook &item, const MenuItemPaint &paint)
{
    // save and restore keep the font, pen, brush and opacity set here from reaching the painter's
    // later use.
    painter.save();
    painter.setFont(paint.font);
    painter.setPen(MenuBackground);
    painter.setBrush(item.highlighted ? HighlightBackground : MenuBackground);
    // The pen is the background colour, so the rectangle shows no border. The -1 adjustment keeps
    // the outline inside rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));

    if (item.caption == "-") {
        // The middle is rounded down: a rect from 10 to 29 gives (10 + 29 + 1) / 2 = 20.
        const int middle = (rect.top() + rect.bottom() + 1) / 2;
        painter.setPen(EnabledText);
        painter.drawLine(rect.left(), middle, rect.right(), middle);
    } else {
        painter.setPen(item.enabled ? EnabledText : DisabledText);
        const int textHeight = painter.fontMetrics().height();
        // The caption starts captionIndent + 10 pixels in, and its text height is centred
        // vertically by the same rounding as the separator.
        DrawTextAt(painter,
                   QPoint(rect.left() + paint.captionIndent + 10, (rect.top() + rect.bottom() + 1 - textHeight) / 2),
                   item.caption);
        if (item.checked && !paint.checkMark.isNull()) {
            const int y = (rect.top() + rect.bottom() + 1 - paint.checkMark.height()) / 2;
            if (!item.enabled)
                painter.setOpacity(0.5);
            painter.drawImage(QPoint(rect.left() + paint.checkMarkX, y), paint.checkMark);
        }
    }
    painter.restore();
}

OwnerDrawnMenuStyle::OwnerDrawnMenuStyle(MenuItemPaint paint) : paint_(std::move(paint))
{
}

void OwnerDrawnMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget) const
{
    const auto *menuItem = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuItem || !menuItem)
        return QProxyStyle::drawControl(element, option, painter, widget);
    MenuItemLook item;
    // Only the text before a tab is the caption, so the shortcut part is dropped, and ampersands
    // are removed: "&Open\tCtrl+O" gives "Open".
    item.caption = menuItem->menuItemType == QStyleOptionMenuItem::Separator ? QStringLiteral("-")
                                                                             : menuItem->text.section(u'\t', 0, 0);
    item.caption.remove(u'&');
    item.enabled = menuItem->state & State_Enabled;
    item.highlighted = menuItem->state & (State_Selected | State_HasFocus);
    // A checked flag counts only on a checkable item.
    item.checked = menuItem->checkType != QStyleOptionMenuItem::NotCheckable && menuItem->checked;
    TV_popupDrawItem(*painter, menuItem->rect, item, paint_);
}
