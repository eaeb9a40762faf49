// Clipping by coverage masks. The painter's own path clip rasterises the clip again over the whole
// device for every element it clips; here a clip outline is rasterised once into a mask of the
// pixels it covers, and each clipped element is drawn into a layer of its own extent, multiplied by
// the mask and laid onto the picture.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// The whole pixels that something drawn within `extent` may touch; empty for an empty or non-finite
// extent, and held far within int's range.
QRect PixelsReached(const QRectF &extent);

// Lays `layer` (premultiplied ARGB) over `picture` (RGBA, not premultiplied), its top left at
// `origin`: source over, as the painter would.
void LayOverPicture(QImage &picture, const QImage &layer, QPoint origin);

// The layers that clipped paintings are drawn into. A painting over many pixels is drawn again for
// each band of rows of its area, into one buffer kept for the canvas, when drawing it that often
// costs less than its pixels: each band is then cleared, drawn, multiplied by the masks and laid
// onto the picture while it is still in the processor's cache, and no painting allocates (and has
// the system clear) a layer of its whole area. A painting of more elements is drawn once, into a
// layer of its own.
class CanvasClipLayers {
public:
    // Four megabytes of layer.
    static constexpr size_t BandPixels = size_t(1) << 20;

    // The rows of each band for a painting of `elements` elements over `area`.
    static int BandRows(const QRect &area, size_t elements);
    // A transparent layer of `size`, in the kept buffer when it fits there.
    QImage Layer(QSize size);
    // Pixels of layers allocated for one painting alone: for tests, which show by it what clipped
    // paintings cost.
    uint64_t PixelsAllocated() const { return pixelsAllocated_; }

private:
    std::unique_ptr<uint32_t[]> band_;
    uint64_t pixelsAllocated_ = 0;
};

// A clip outline in device pixels, curves cut into lines, filled under the non-zero rule.
class CanvasClipOutline {
public:
    explicit CanvasClipOutline(QPainterPath devicePath);

    const QPainterPath &path() const { return path_; }
    // The whole pixels the outline may cover; empty when it covers none.
    const QRect &bounds() const { return bounds_; }
    // A rectangle on whole pixels covers exactly its bounds, so it clips without a mask.
    bool isPixelRectangle() const { return pixelRectangle_; }

private:
    QPainterPath path_;
    QRect bounds_;
    bool pixelRectangle_ = false;
};

using CanvasClipOutlinePtr = std::shared_ptr<const CanvasClipOutline>;

// The clips in force: the last one added, on top of those in force before it.
struct CanvasClipChain {
    std::shared_ptr<const CanvasClipChain> parent;
    CanvasClipOutlinePtr outline;
    // The pixels of the canvas that every clip of the chain may let through.
    QRect bounds;
    // Some clip of the chain is not a pixel rectangle.
    bool masked = false;
};

using CanvasClipChainPtr = std::shared_ptr<const CanvasClipChain>;

// The masks of one canvas. An outline's mask covers the outline's pixels on the canvas and serves
// every element it clips; a chain of several masked clips gets the product of their masks over
// the chain's bounds, so clips nested deep cost one multiplication per element. Masks are kept
// within a memory budget, the oldest dropped first. A chain whose mask is too large for the budget
// has its masks rasterised for each element over that element's layer only, until the elements
// it clipped cover as many pixels as the chain: from then on the product over the chain's bounds is
// made band by band and kept alone, so that many large elements under clips nested deep cost one
// multiplication each, and a few small ones never pay for the whole chain.
class CanvasClipMasks {
public:
    // A few dozen screens of coverage, one byte a pixel.
    static constexpr size_t DefaultBudgetBytes = size_t(32) << 20;

    explicit CanvasClipMasks(QRect canvas, size_t budgetBytes = DefaultBudgetBytes)
        : canvas_(canvas), budgetBytes_(budgetBytes)
    {
    }

    // Multiplies `layer` (premultiplied ARGB, its top left at `origin` on the canvas) by the
    // coverage of the chain; pixels outside the chain's bounds become transparent.
    // The layer lies within the chain's bounds. It may be one band of rows of a painting over
    // `painting`, which holds it; by default it is the whole painting.
    void Apply(const CanvasClipChainPtr &chain, QImage &layer, QPoint origin, const QRect &painting = {});

    // Outlines rasterised so far, whole or in part: for tests, which show by it what clipping cost.
    uint64_t Rasterisations() const { return rasterisations_; }

private:
    struct Mask {
        Mask() = default;
        Mask(QImage coverage, QRect area);

        QImage coverage; // Alpha8
        QRect area;      // where it lies on the canvas
        // For each row, the columns it covers at all, and the longest run of columns it covers
        // whole, each as a first column and a count: the part of an element lying there is kept as
        // it is, and all outside the first is cleared.
        std::vector<std::pair<int, int>> coveredRuns, wholeRuns;
    };
    struct Entry {
        std::shared_ptr<const void> owner;
        Mask mask;
    };

    // The coverage of the outline over `area`, which lies within the outline's bounds.
    Mask OutlineMask(const CanvasClipOutlinePtr &outline, const QRect &area);
    // The product of the masks of a chain whose last clip needs one, over the chain's bounds;
    // nothing when it is too large to keep.
    const Mask *ChainMask(const CanvasClipChainPtr &chain);
    const Mask *Kept(const void *owner);
    const Mask *Keep(std::shared_ptr<const void> owner, Mask mask);
    // The product mask of a chain too large for the budget, once its elements have earned it.
    // A painting counts when its first band is clipped, so that all its bands are clipped alike.
    const Mask *LargeChainMask(const CanvasClipChainPtr &chain, const QRect &layerArea, const QRect &painting);
    QImage Rasterise(const QPainterPath &path, const QRect &area);

    QRect canvas_;
    size_t budgetBytes_;
    std::list<Entry> kept_; // oldest first
    std::unordered_map<const void *, std::list<Entry>::iterator> keptByOwner_;
    size_t keptBytes_ = 0;
    // The masked outlines of the chain whose product is kept alone, outermost first, and of the
    // chain painted under last without it, with the pixels painted so: a drawing clips each element
    // anew, by a chain of its own made of the same outlines.
    std::vector<CanvasClipOutlinePtr> largeOutlines_, candidateOutlines_;
    QRect largeArea_, candidateArea_;
    uint64_t candidatePainted_ = 0;
    Mask large_;
    uint64_t rasterisations_ = 0;
};
