#pragma once

#include <QImage>
#include <map>
#include <vector>

class QPainter;

// The pictures of one icon size, one per image index.
class TImageListResolution {
public:
    TImageListResolution(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }
    const QImage &Image(int index) const;

    // Draws image `index` with its top-left corner at (x, y); an index outside the list draws nothing.
    void Draw(QPainter &painter, int x, int y, int index) const;

private:
    friend class TImageList;
    int width_;
    int height_;
    std::vector<QImage> images_;
};

// A list of icons kept in one picture set per icon width, so that each screen resolution gets pictures
// drawn for its size when the list has them, and scaled ones otherwise. Every set holds every image.
class TImageList {
public:
    // The list's own icon size, the one it has at 96 pixels per inch.
    TImageList(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const;

    // Adds one image given in one or more sizes and returns its index. A width the list has no set for
    // starts a new set; a set without a picture of its own width gets the nearest given one, scaled.
    // Raises std::invalid_argument when no picture or an empty one is given.
    int Add(const std::vector<QImage> &pictures);

    // The set whose pictures are `width` pixels wide (at least 1). A width the list has no set for is
    // made once, by scaling the narrowest wider set or, when none is wider, the widest one.
    const TImageListResolution &Resolution(int width);

private:
    int HeightForWidth(int width) const;
    TImageListResolution &MakeResolution(int width);

    int width_;
    int height_;
    std::map<int, TImageListResolution> resolutions_;
};
