#pragma once

#include "QorControl.h"

#include <QFont>
#include <optional>

class TImageList;

// The flat push button of every window: a background in a normal or a hover colour, an optional
// border, rounded corners and arrow, an optional icon, a caption and an optional description line.
// Every mouse move paints the hover look at once; it lasts until the mouse leaves or the next
// ordinary paint. Setters repaint at once when the value changes, except those that only store.
class TQorButton : public QorControl {
    Q_OBJECT
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QColor ColorNormal READ ColorNormal WRITE SetColorNormal)
    Q_PROPERTY(QColor ColorHover READ ColorHover WRITE SetColorHover)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool ShowDescription READ ShowDescription WRITE SetShowDescription)
    Q_PROPERTY(QFont FontDescription READ FontDescription WRITE SetFontDescription)
    Q_PROPERTY(QColor FontDescriptionColor READ FontDescriptionColor WRITE SetFontDescriptionColor)
    Q_PROPERTY(bool ShowBorder READ ShowBorder WRITE SetShowBorder)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(bool RoundedCorners READ RoundedCorners WRITE SetRoundedCorners)
    Q_PROPERTY(bool TitleOnCenter READ TitleOnCenter WRITE SetTitleOnCenter)
    Q_PROPERTY(bool ShowArrow READ ShowArrow WRITE SetShowArrow)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TQorButton(QWidget *owner = nullptr);

    QString Description() const { return description_; }
    void SetDescription(const QString &description) { StoreAndRepaint(description_, description); }
    QColor ColorNormal() const { return colorNormal_; }
    void SetColorNormal(const QColor &color) { StoreAndRepaint(colorNormal_, color); }
    QColor ColorHover() const { return colorHover_; }
    void SetColorHover(const QColor &color) { colorHover_ = color; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption) { StoreAndRepaint(caption_, caption); }
    // Not owned; the list must outlive the button or be taken away first.
    TImageList *Images() const { return images_; }
    void SetImages(TImageList *images) { images_ = images; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }
    bool ShowDescription() const { return showDescription_; }
    void SetShowDescription(bool show) { StoreAndRepaint(showDescription_, show); }
    // The description line's font and colour; a change shows at the next paint.
    QFont FontDescription() const { return fontDescription_; }
    void SetFontDescription(const QFont &font) { fontDescription_ = font; }
    QColor FontDescriptionColor() const { return fontDescriptionColor_; }
    void SetFontDescriptionColor(const QColor &color) { fontDescriptionColor_ = color; }
    bool ShowBorder() const { return showBorder_; }
    void SetShowBorder(bool show) { StoreAndRepaint(showBorder_, show); }
    QColor BorderColor() const { return borderColor_; }
    void SetBorderColor(const QColor &color) { StoreAndRepaint(borderColor_, color); }
    bool RoundedCorners() const { return roundedCorners_; }
    void SetRoundedCorners(bool rounded) { StoreAndRepaint(roundedCorners_, rounded); }
    bool TitleOnCenter() const { return titleOnCenter_; }
    void SetTitleOnCenter(bool centred) { StoreAndRepaint(titleOnCenter_, centred); }
    bool ShowArrow() const { return showArrow_; }
    void SetShowArrow(bool show) { StoreAndRepaint(showArrow_, show); }
    // Tells a shared click handler what this button does.
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void PaintBackground(QPainter &painter, const QColor &fill) const;
    void PaintArrow(QPainter &painter, const QColor &fill) const;
    void PaintTextAndImage(QPainter &painter, const QColor &fill) const;
    void PaintImageWithText(QPainter &painter, const QColor &fill) const;
    // `descriptionRoom`: a description at least this wide shows as "..."; none means it is never shortened.
    void PaintCaptionAndDescription(QPainter &painter, const QColor &fill, int x,
                                    std::optional<int> descriptionRoom) const;

    QString description_;
    QColor colorNormal_;
    QColor colorHover_;
    QString caption_;
    TImageList *images_ = nullptr;
    int imageIndex_ = -1;
    bool showDescription_ = false;
    QFont fontDescription_;
    QColor fontDescriptionColor_;
    bool showBorder_ = false;
    QColor borderColor_;
    bool roundedCorners_ = false;
    bool titleOnCenter_ = false;
    bool showArrow_ = false;
    bool paintHoverLookNext_ = false;
    int tag_ = 0;
};
