/*
 * Keeps one picture set per icon width in a map ordered by width, with the list's own width
 * present from construction, and keeps every set at the same image indices. Add first creates a
 * set for each new picture width by scaling the images already held, then appends to every set the
 * given picture best suited to its width, fitted to its size. Resolution makes a missing width on
 * demand in the same way, and every stored picture is premultiplied ARGB32.
 */
#include "ImageList.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

QImage FittedTo(const QImage &picture, int width, int height)
{
    const QImage converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An exact size is only converted; any other is stretched to the set's size, ignoring aspect
    // ratio.
    if (converted.width() == width && converted.height() == height)
        return converted;
    return converted.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Scaling down loses less than scaling up: the narrowest picture at least `width` wide is best, else the widest.
const QImage &BestSource(const std::vector<QImage> &pictures, int width)
{
    const QImage *best = &pictures.front();
    for (const QImage &picture : pictures) {
        const bool pictureFits = picture.width() >= width;
        const bool bestFits = best->width() >= width;
        // Widths 16, 32 and 48 give 32 for a set 24 wide, and 48 for one 64 wide.
        if (pictureFits != bestFits ? pictureFits
                                    : (pictureFits ? picture.width() < best->width() : picture.width() > best->width()))
            best = &picture;
    }
    return *best;
}

} // namespace

TImageListResolution::TImageListResolution(int width, int height) : width_(width), height_(height)
{
}

const QImage &TImageListResolution::Image(int index) const
{
    // at throws std::out_of_range for an index outside the list, where Draw draws nothing.
    return images_.at(static_cast<size_t>(index));
}

void TImageListResolution::Draw(QPainter &painter, int x, int y, int index) const
{
    if (index < 0 || index >= Count())
        return;
    painter.drawImage(QPoint(x, y), images_[static_cast<size_t>(index)]);
}

TImageList::TImageList(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1))
{
    resolutions_.emplace(width_, TImageListResolution(width_, height_));
}

int TImageList::Count() const
{
    // The own-width set exists from construction and holds every image, so its count is the
    // list's.
    return resolutions_.at(width_).Count();
}

int TImageList::Add(const std::vector<QImage> &pictures)
{
    if (pictures.empty() || std::any_of(pictures.begin(), pictures.end(), [](const QImage &p) { return p.isNull(); }))
        throw std::invalid_argument("An image list needs at least one non-empty picture per image");
    // New sets are made before the push below so they first receive the earlier images, keeping
    // indices aligned.
    for (const QImage &picture : pictures)
        if (!resolutions_.contains(picture.width()))
            MakeResolution(picture.width());
    for (auto &[width, resolution] : resolutions_) {
        const QImage &source = BestSource(pictures, width);
        resolution.images_.push_back(FittedTo(source, resolution.width_, resolution.height_));
    }
    return Count() - 1;
}

const TImageListResolution &TImageList::Resolution(int width)
{
    width = std::max(width, 1);
    const auto found = resolutions_.find(width);
    return found != resolutions_.end() ? found->second : MakeResolution(width);
}

int TImageList::HeightForWidth(int width) const
{
    // Keeps the list's own proportions: a 16 by 12 list gives height 18 for width 24.
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * height_ / width_)));
}

TImageListResolution &TImageList::MakeResolution(int width)
{
    // The same preference as for added pictures: the narrowest wider set, else the widest.
    const auto wider = resolutions_.lower_bound(width);
    // Callers make only absent widths, so lower_bound yields a strictly wider set.
    const TImageListResolution &source = wider != resolutions_.end() ? wider->second : resolutions_.rbegin()->second;
    TImageListResolution made(width, HeightForWidth(width));
    for (const QImage &image : source.images_)
        made.images_.push_back(FittedTo(image, made.width_, made.height_));
    return resolutions_.emplace(width, std::move(made)).first->second;
}
