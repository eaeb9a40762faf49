/*
 * Clips premultiplied ARGB layers by coverage masks and lays them onto an RGBA picture. Apply
 * steps back over trailing pixel-rectangle links to the last link that needs a mask. It then
 * tries, in order, a kept product mask for that chain (ChainMask), the product kept for one large
 * chain (LargeChainMask), and finally each outline's own mask multiplied in turn. Masks are kept
 * by the address of their owner, an outline or a chain, in a list evicted oldest first.
 * LayOverPicture then converts each clipped layer into the picture's non-premultiplied pixels,
 * eight at a time where AVX2 allows.
 */
#include "CanvasClip.h"

#include "PathRowBands.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Each kept mask holds its outline, or its chain of clips, alive.
constexpr size_t MaxKeptMasks = 256;
// Pixel coordinates are held within this, far beyond any canvas, so sizes never overflow.
constexpr double PixelLimit = 1 << 28;

size_t Bytes(const QRect &area)
{
    // Coverage masks are one byte a pixel, so the pixel count is also the byte count; widening to
    // size_t before multiplying keeps large areas from overflowing int.
    return area.isEmpty() ? 0 : size_t(area.width()) * size_t(area.height());
}

// A pixel rectangle is four corners of its bounding box, each next one along one axis, the first
// repeated at the end when the outline was closed.
bool IsPixelRectangle(const QPainterPath &path)
{
    const int count = path.elementCount();
    if (count != 4 && count != 5)
        return false;
    if (!path.elementAt(0).isMoveTo())
        return false;
    for (int i = 1; i < count; ++i)
        if (!path.elementAt(i).isLineTo())
            return false;
    const QPointF first = path.elementAt(0);
    if (count == 5 && QPointF(path.elementAt(4)) != first)
        return false;
    // For an outline of lines only, the control points are its vertices, so this is its exact
    // bounding box.
    const QRectF box = path.controlPointRect();
    if (box.isEmpty() || box.left() != std::floor(box.left()) || box.top() != std::floor(box.top()) ||
        box.right() != std::floor(box.right()) || box.bottom() != std::floor(box.bottom()))
        return false;
    // Element 4, when present, was checked equal to the first above, so the wrap from 3 to 0
    // closes the shape. An edge changing both coordinates (a diagonal) or neither (a repeated
    // point) fails: (0,0),(10,0),(10,5),(0,5) passes.
    for (int i = 0; i < 4; ++i) {
        const QPointF p = path.elementAt(i), next = path.elementAt((i + 1) % 4);
        const bool corner =
            (p.x() == box.left() || p.x() == box.right()) && (p.y() == box.top() || p.y() == box.bottom());
        const bool alongOneAxis = (p.x() == next.x()) != (p.y() == next.y());
        if (!corner || !alongOneAxis)
            return false;
    }
    return true;
}

// x * a / 255 for each byte of a premultiplied pixel, rounded.
inline uint32_t MultiplyBytes(uint32_t x, uint32_t a)
{
    // Bytes 0 and 2 are multiplied in their own 16-bit lanes; adding the high byte and 0x80 before
    // shifting divides by 255 with rounding: 255 × 255 gives (65025 + 254 + 128) >> 8 = 255.
    uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    // These lanes already sit one byte up, so masking with 0xff00ff00 takes the result bytes
    // without a shift.
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

inline uint8_t MultiplyCoverage(uint8_t a, uint8_t b)
{
    // Same rounding as MultiplyBytes: 128 × 128 gives 16512, then (16512 + 64) >> 8 = 64, matching
    // 16384 / 255 rounded.
    const unsigned t = unsigned(a) * b + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

// Rows of a large chain's mask made at once: each of its outlines is rasterised over a band of
// about this many bytes, so that making it holds no second mask of its size.
constexpr size_t LargeMaskBandBytes = size_t(4) << 20;

void MultiplyInto(QImage &product, const QRect &productArea, const QImage &coverage, const QRect &coverageArea)
{
    for (int y = 0; y < coverageArea.height(); ++y) {
        // The coverage image covers only coverageArea, its row 0 being that area's top; it must
        // lie inside productArea.
        uchar *row =
            product.scanLine(coverageArea.top() - productArea.top() + y) + (coverageArea.left() - productArea.left());
        const uchar *factor = coverage.constScanLine(y);
        // Whole coverage leaves a value as it is.
        for (int x = 0; x < coverageArea.width(); ++x)
            if (factor[x] != 255)
                row[x] = MultiplyCoverage(row[x], factor[x]);
    }
}

// One premultiplied ARGB pixel laid over an RGBA pixel that is not premultiplied.
inline void LayOver(uint32_t source, uchar *rgba)
{
    const uint32_t sourceAlpha = source >> 24;
    const uint32_t red = (source >> 16) & 0xff, green = (source >> 8) & 0xff, blue = source & 0xff;
    // Over a transparent pixel, or from an opaque source, the result is the source alone,
    // un-premultiplied.
    if (sourceAlpha == 255 || rgba[3] == 0) {
        if (sourceAlpha == 255) {
            rgba[0] = uchar(red), rgba[1] = uchar(green), rgba[2] = uchar(blue);
        } else {
            // Half the divisor rounds to nearest: premultiplied red 64 at alpha 128 gives (16320 +
            // 64) / 128 = 128.
            const uint32_t half = sourceAlpha / 2;
            rgba[0] = uchar((red * 255 + half) / sourceAlpha);
            rgba[1] = uchar((green * 255 + half) / sourceAlpha);
            rgba[2] = uchar((blue * 255 + half) / sourceAlpha);
        }
        rgba[3] = uchar(sourceAlpha);
        return;
    }
    // Source over in premultiplied terms: out = source + picture × (1 − source alpha). outAlpha is
    // never zero here, since the picture's alpha is nonzero and the source's keep factor is 255
    // when its alpha is 0.
    const uint32_t alpha = rgba[3], keep = 255 - sourceAlpha;
    // The picture's premultiplied values, each kept by the part the source leaves through.
    const auto kept = [&](uint32_t channel) {
        return MultiplyCoverage(MultiplyCoverage(uchar(channel), uchar(alpha)), uchar(keep));
    };
    const uint32_t outAlpha = sourceAlpha + MultiplyCoverage(uchar(alpha), uchar(keep));
    const uint32_t half = outAlpha / 2;
    // Rounding each step can carry a value just past 255.
    rgba[0] = uchar(std::min<uint32_t>(255, ((red + kept(rgba[0])) * 255 + half) / outAlpha));
    rgba[1] = uchar(std::min<uint32_t>(255, ((green + kept(rgba[1])) * 255 + half) / outAlpha));
    rgba[2] = uchar(std::min<uint32_t>(255, ((blue + kept(rgba[2])) * 255 + half) / outAlpha));
    rgba[3] = uchar(outAlpha);
}

#if defined(__x86_64__) || defined(__i386__)
// Replaces eight pixels at a time while all eight are opaque, and passes over eight at a time
// while all eight are transparent; returns how many it went past.
__attribute__((target("avx2"))) int LayEightsOver(const uint32_t *source, uchar *rgba, int count)
{
    // Each premultiplied ARGB word is B, G, R, A in memory: red and blue change places.
    const __m256i toRgba = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4,
                                            7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(source + i));
        // All eight zero: the picture is left untouched.
        if (_mm256_testz_si256(pixels, pixels))
            continue;
        // Any pixel not fully opaque ends the fast run; the caller handles that block one pixel at
        // a time.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(pixels, alpha), alpha)) != -1)
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(rgba + 4 * i), _mm256_shuffle_epi8(pixels, toRgba));
    }
    return i;
}
#endif

// Lays the pixels over the picture's; long runs of opaque or transparent ones eight at a time
// where the processor can.
void LayRowOver(const uint32_t *source, uchar *rgba, int count)
{
#if defined(__x86_64__) || defined(__i386__)
    // Static, so the processor is queried once per process.
    static const bool wide = __builtin_cpu_supports("avx2");
#else
    constexpr bool wide = false;
#endif
    // Each pass runs the wide loop as far as it goes, then at most eight single pixels (the block
    // that stopped it, or the tail), then tries wide again; without AVX2 the single-pixel loop
    // takes the whole row.
    for (int x = 0; x < count;) {
#if defined(__x86_64__) || defined(__i386__)
        if (wide)
            x += LayEightsOver(source + x, rgba + 4 * x, count - x);
#endif
        for (const int end = wide ? std::min(count, x + 8) : count; x < end; ++x)
            if (source[x] != 0)
                LayOver(source[x], rgba + 4 * x);
    }
}

} // namespace

void LayOverPicture(QImage &picture, const QImage &layer, QPoint origin)
{
    // Only rows and columns inside the picture are laid; the picture is taken as four bytes a
    // pixel.
    const QRect area = QRect(origin, layer.size()) & picture.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Offset back by origin.x so that indexing with a picture column lands on the matching
        // layer column.
        const auto *source = reinterpret_cast<const uint32_t *>(layer.constScanLine(y - origin.y())) - origin.x();
        LayRowOver(source + area.left(), picture.scanLine(y) + 4 * area.left(), area.width());
    }
}

QRect PixelsReached(const QRectF &extent)
{
    const double left = std::floor(extent.left()), top = std::floor(extent.top());
    const double right = std::ceil(extent.right()), bottom = std::ceil(extent.bottom());
    // Also false when a bound is NaN. Example: (0.5, 0.5)–(2.2, 3.0) floors and ceils to 0..3,
    // giving pixels 0..2 on each axis.
    if (!(left < right && top < bottom))
        return {};
    const auto held = [](double v) { return static_cast<int>(std::clamp(v, -PixelLimit, PixelLimit)); };
    return QRect(QPoint(held(left), held(top)), QPoint(held(right) - 1, held(bottom) - 1));
}

int CanvasClipLayers::BandRows(const QRect &area, size_t elements)
{
    const size_t pixels = Bytes(area);
    if (pixels <= BandPixels)
        return area.height();
    // Example: 2000 × 1000 is 2M pixels, above the 1M band size; rows = 1048576 / 2000 = 524, so
    // two bands of about 1M pixels each, and a painting of more than 1M elements is drawn once at
    // full height.
    const int rows = static_cast<int>(std::max<size_t>(1, BandPixels / size_t(area.width())));
    const size_t bands = (size_t(area.height()) + size_t(rows) - 1) / size_t(rows);
    // Drawn again for each band, a long path would cost more than its pixels.
    return elements > pixels / bands ? area.height() : rows;
}

QImage CanvasClipLayers::Layer(QSize size)
{
    const size_t pixels = size_t(size.width()) * size_t(size.height());
    QImage layer;
    if (pixels <= BandPixels) {
        if (!band_)
            band_ = std::make_unique<uint32_t[]>(BandPixels);
        // The image wraps band_ without copying, so a later call that fits the band reuses and
        // clears the same memory.
        layer = QImage(reinterpret_cast<uchar *>(band_.get()), size.width(), size.height(),
                       static_cast<qsizetype>(size.width()) * 4, QImage::Format_ARGB32_Premultiplied);
    } else {
        // Only layers too large for the band buffer are counted.
        pixelsAllocated_ += pixels;
        layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    layer.fill(0);
    return layer;
}

CanvasClipOutline::CanvasClipOutline(QPainterPath devicePath) : path_(std::move(devicePath))
{
    // Winding fill is the non-zero rule; an empty path keeps empty bounds and is never a pixel
    // rectangle.
    path_.setFillRule(Qt::WindingFill);
    if (path_.isEmpty())
        return;
    bounds_ = PixelsReached(path_.controlPointRect());
    pixelRectangle_ = IsPixelRectangle(path_);
}

void CanvasClipMasks::Apply(const CanvasClipChainPtr &chain, QImage &layer, QPoint origin, const QRect &painting)
{
    const int width = layer.width(), height = layer.height();
    const auto multiply = [&](const Mask &mask) {
        // The layer's columns that the mask covers; all others are outside the clip.
        const int maskLeft = mask.area.left() - origin.x();
        // Example: mask starting 10 columns left of the layer gives maskLeft = -10, so mask
        // columns 10 onward map to layer columns from 0.
        const int from = std::clamp(maskLeft, 0, width), to = std::clamp(maskLeft + mask.area.width(), from, width);
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<uint32_t *>(layer.scanLine(y));
            const int maskY = origin.y() + y - mask.area.top();
            // Rows the mask does not reach are outside the clip and cleared whole.
            if (maskY < 0 || maskY >= mask.area.height()) {
                std::fill(row, row + width, 0u);
                continue;
            }
            // Offset so that coverage[x] is the mask byte under layer column x.
            const uchar *coverage = mask.coverage.constScanLine(maskY) - maskLeft;
            const auto multiplyColumns = [&](int first, int end) {
                for (int x = first; x < end; ++x) {
                    const uint32_t a = coverage[x];
                    if (a != 255 && row[x] != 0)
                        row[x] = MultiplyBytes(row[x], a);
                }
            };
            const auto [coveredLeft, coveredLength] = mask.coveredRuns[size_t(maskY)];
            const auto [wholeLeft, wholeLength] = mask.wholeRuns[size_t(maskY)];
            // The covered run is clamped into the mask's columns, and the whole run into the
            // covered run, so the four steps below touch disjoint ranges in order. Pixels in the
            // whole run are left as they are; only the partial stretches either side of it are
            // multiplied.
            const int coveredFrom = std::clamp(maskLeft + coveredLeft, from, to);
            const int coveredTo = std::clamp(maskLeft + coveredLeft + coveredLength, coveredFrom, to);
            const int wholeFrom = std::clamp(maskLeft + wholeLeft, coveredFrom, coveredTo);
            const int wholeTo = std::clamp(maskLeft + wholeLeft + wholeLength, wholeFrom, coveredTo);
            std::fill(row, row + coveredFrom, 0u);
            multiplyColumns(coveredFrom, wholeFrom);
            multiplyColumns(wholeTo, coveredTo);
            std::fill(row + coveredTo, row + width, 0u);
        }
    };
    if (!chain->masked)
        return;
    CanvasClipChainPtr last = chain;
    // Relies on masked meaning some link is not a pixel rectangle, which ends this walk before
    // parent runs out.
    while (last->outline->isPixelRectangle())
        last = last->parent;
    if (const Mask *product = ChainMask(last)) {
        multiply(*product);
        return;
    }
    const QRect layerArea(origin, layer.size());
    if (const Mask *large = LargeChainMask(last, layerArea, painting.isNull() ? layerArea : painting)) {
        multiply(*large);
        return;
    }
    // Fallback: each masked outline's coverage over just this layer, multiplied one after another.
    for (const CanvasClipChain *link = last.get(); link; link = link->parent.get())
        if (!link->outline->isPixelRectangle())
            multiply(OutlineMask(link->outline, layerArea & link->outline->bounds()));
}

CanvasClipMasks::Mask::Mask(QImage coverageOfArea, QRect onCanvas) : coverage(std::move(coverageOfArea)), area(onCanvas)
{
    coveredRuns.resize(size_t(coverage.height()));
    wholeRuns.resize(size_t(coverage.height()));
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar *row = coverage.constScanLine(y);
        // A row with no coverage ends as {width, 0}. Example row 0,128,255,255,0,255: covered {1,
        // 5}, longest whole run {2, 2}.
        int first = coverage.width(), end = 0;
        std::pair<int, int> longest{0, 0};
        for (int x = 0, runStart = 0; x < coverage.width(); ++x) {
            if (row[x] != 0)
                first = std::min(first, x), end = x + 1;
            if (row[x] != 255)
                runStart = x + 1;
            else if (x + 1 - runStart > longest.second)
                longest = {runStart, x + 1 - runStart};
        }
        coveredRuns[size_t(y)] = {first, std::max(0, end - first)};
        wholeRuns[size_t(y)] = longest;
    }
}

CanvasClipMasks::Mask CanvasClipMasks::OutlineMask(const CanvasClipOutlinePtr &outline, const QRect &area)
{
    const QRect whole = outline->bounds() & canvas_;
    // Only a mask over the outline's whole canvas part is kept, keyed by the outline; one over
    // budget is made for the given area alone and dropped after use.
    if (Bytes(whole) <= budgetBytes_) {
        if (const Mask *kept = Kept(outline.get()))
            return *kept;
        return *Keep(outline, {Rasterise(outline->path(), whole), whole});
    }
    return {Rasterise(outline->path(), area), area};
}

const CanvasClipMasks::Mask *CanvasClipMasks::ChainMask(const CanvasClipChainPtr &chain)
{
    CanvasClipChainPtr before = chain->parent;
    // With no masked clip before it, the chain's mask is its outline's mask, shared under the
    // outline's key with OutlineMask.
    if (!before || !before->masked) {
        const QRect whole = chain->outline->bounds() & canvas_;
        if (Bytes(whole) > budgetBytes_)
            return nullptr;
        if (const Mask *kept = Kept(chain->outline.get()))
            return kept;
        return Keep(chain->outline, {Rasterise(chain->outline->path(), whole), whole});
    }
    if (Bytes(chain->bounds) > budgetBytes_)
        return nullptr;
    if (const Mask *kept = Kept(chain.get()))
        return kept;
    // Ends because before is masked; each masked link is met once by the recursion below.
    while (before->outline->isPixelRectangle())
        before = before->parent;
    const Mask *earlier = ChainMask(before);
    if (!earlier)
        return nullptr;
    // Copied before the outline's mask is made, which may drop the earlier one.
    const Mask previous = *earlier;
    const Mask own = OutlineMask(chain->outline, chain->bounds);
    const QRect area = chain->bounds;
    QImage product(area.size(), QImage::Format_Alpha8);
    // Row and column offsets assume chain->bounds lies inside both masks' areas.
    for (int y = 0; y < area.height(); ++y) {
        uchar *row = product.scanLine(y);
        const uchar *a = previous.coverage.constScanLine(area.top() + y - previous.area.top()) +
                         (area.left() - previous.area.left());
        const uchar *b = own.coverage.constScanLine(area.top() + y - own.area.top()) + (area.left() - own.area.left());
        for (int x = 0; x < area.width(); ++x)
            row[x] = MultiplyCoverage(a[x], b[x]);
    }
    return Keep(chain, {product, area});
}

QImage CanvasClipMasks::Rasterise(const QPainterPath &path, const QRect &area)
{
    ++rasterisations_;
    // Painting opaque black with antialiasing leaves each pixel's coverage in the Alpha8 byte; the
    // translation puts the area's top left at 0,0.
    QImage coverage(area.size(), QImage::Format_Alpha8);
    coverage.fill(0);
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.translate(-area.topLeft());
    FillLinePath(painter, path, canvas_.bottom() + 1);
    return coverage;
}

const CanvasClipMasks::Mask *CanvasClipMasks::LargeChainMask(const CanvasClipChainPtr &chain, const QRect &layerArea,
                                                             const QRect &painting)
{
    const QRect area = chain->bounds & canvas_;
    // Outermost first, as the masks of a chain within the budget are multiplied.
    std::vector<CanvasClipOutlinePtr> outlines;
    for (const CanvasClipChain *link = chain.get(); link; link = link->parent.get())
        if (!link->outline->isPixelRectangle())
            outlines.push_back(link->outline);
    std::reverse(outlines.begin(), outlines.end());
    // shared_ptr equality compares addresses, so a new chain built from the same outline objects
    // reuses the product.
    if (area == largeArea_ && outlines == largeOutlines_)
        return &large_;
    if (layerArea.top() != painting.top())
        return nullptr;
    // A different chain or area starts a new tally.
    if (area != candidateArea_ || outlines != candidateOutlines_) {
        candidateOutlines_ = outlines;
        candidateArea_ = area;
        candidatePainted_ = 0;
    }
    // Until then, rasterising over each layer alone has cost less than the whole chain would.
    candidatePainted_ += Bytes(painting & area);
    // Example: a 1000 × 1000 area needs 1M pixels painted; paintings of 300 × 300 add 90000 each,
    // so the twelfth makes the product.
    if (candidatePainted_ < Bytes(area))
        return nullptr;
    candidatePainted_ = 0;
    // The old product is dropped before the new one is made, so two never exist at once.
    largeOutlines_.clear();
    large_ = {};
    QImage product(area.size(), QImage::Format_Alpha8);
    product.fill(255);
    // Example: width 4000 gives 1048 rows per band; the product starts fully covered and each
    // outline's band multiplies it down.
    const int bandRows = static_cast<int>(std::max<size_t>(1, LargeMaskBandBytes / size_t(area.width())));
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        const QRect band(area.left(), top, area.width(), std::min(bandRows, area.bottom() + 1 - top));
        for (const CanvasClipOutlinePtr &outline : outlines)
            MultiplyInto(product, area, Rasterise(outline->path(), band), band);
    }
    largeOutlines_ = std::move(outlines);
    largeArea_ = area;
    large_ = {std::move(product), area};
    return &large_;
}

const CanvasClipMasks::Mask *CanvasClipMasks::Kept(const void *owner)
{
    // Entries hold their owners, so a kept owner's address is not reused by another object while
    // its mask stays.
    const auto found = keptByOwner_.find(owner);
    return found == keptByOwner_.end() ? nullptr : &found->second->mask;
}

const CanvasClipMasks::Mask *CanvasClipMasks::Keep(std::shared_ptr<const void> owner, Mask mask)
{
    const size_t bytes = Bytes(mask.area);
    // Evicts oldest first until the new mask fits both the byte budget and the count; callers
    // check the budget first, so an emptied list never takes an oversized mask.
    while (!kept_.empty() && (keptBytes_ + bytes > budgetBytes_ || kept_.size() >= MaxKeptMasks)) {
        keptBytes_ -= Bytes(kept_.front().mask.area);
        keptByOwner_.erase(kept_.front().owner.get());
        kept_.pop_front();
    }
    const void *key = owner.get();
    kept_.push_back({std::move(owner), std::move(mask)});
    keptBytes_ += bytes;
    // std::list iterators survive other entries' insertion and removal, so the map stays valid.
    keptByOwner_[key] = std::prev(kept_.end());
    // Valid only until a later Keep evicts this entry.
    return &kept_.back().mask;
}
