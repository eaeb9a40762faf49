#include "Canvas2D.h"

#include "CanvasText.h"
#include "CurveFlattening.h"
#include "PathRowBands.h"
#include "RasterPool.h"
#include "StrokeSections.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace {

// Control-point distance of a quarter ellipse drawn as one cubic Bezier, in radii.
constexpr float QuarterArcKappa = 0.5522847498f;

// Intermediate pictures made for drawImage are kept to a few screens; anything larger is
// enlarged further by the painter's own bilinear filter.
constexpr int MaxResampledLength = 4096;

bool Finite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// The dash list the stroker is given: an odd list repeated once; nothing when the list
// strokes solid.
QList<qreal> EffectiveDashes(const std::vector<float> &dashes)
{
    QList<qreal> result;
    if (dashes.empty())
        return result;
    bool anyPositive = false;
    for (float d : dashes) {
        if (!std::isfinite(d) || d < 0)
            return result;
        anyPositive = anyPositive || d > 0;
    }
    if (!anyPositive)
        return result;
    for (int repeat = 0; repeat < (dashes.size() % 2 ? 2 : 1); ++repeat)
        for (float d : dashes)
            result.append(d);
    return result;
}

// The side of the intermediate picture for a side drawn `deviceLength` pixels long.
int ResampledLength(double deviceLength, int sourceLength)
{
    if (deviceLength >= sourceLength)
        return std::clamp(static_cast<int>(std::lround(std::min(deviceLength, double(MaxResampledLength)))),
                          sourceLength, std::max(sourceLength, MaxResampledLength));
    return std::max(1, static_cast<int>(std::lround(deviceLength)));
}

// Filled paths are held this far around what can be seen: far enough that the lines crossing into
// it are cut only where the painter's rounding cannot tell.
constexpr double GuardPixels = 1024;

// A solid stroke along a path of this many elements is outlined in sections.
constexpr int StrokedInSectionsFrom = 2048;
// Room set aside for a stroke's outline: a miter join makes six points, a round one a few more.
constexpr size_t OutlinePointsPerElement = 8;

} // namespace

Canvas2D::Canvas2D(TBGRABitmap &bitmap) : clipMasks_(QRect(0, 0, bitmap.Width(), bitmap.Height()))
{
    state_.fontFamilies = std::make_shared<const FontFamilies>(FontFamilies{"sans-serif", fontSerials_++, {}});
    if (bitmap.Empty())
        return;
    // A writable view: painting goes straight into the bitmap's pixels.
    image_ = QImage(reinterpret_cast<uchar *>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
                    static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGBA8888);
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(Qt::NoPen);
}

Canvas2D::~Canvas2D()
{
    try {
        PaintQueued();
    } catch (...) {
        // A destructor cannot report it; what could not be painted is left out.
    }
    if (painter_.isActive())
        painter_.end();
}

void Canvas2D::finishDeferredPainting()
{
    if (deferrals_ > 0 && --deferrals_ == 0)
        PaintQueued();
}

void Canvas2D::PaintQueued()
{
    if (queued_.empty())
        return;
    std::vector<std::function<void()>> paintings;
    paintings.swap(queued_);
    queuedElements_ = 0;
    RunWithInlineFills([&] {
        for (const std::function<void()> &painting : paintings)
            painting();
    });
}

void Canvas2D::save()
{
    saved_.push_back(state_);
}

void Canvas2D::restore()
{
    if (saved_.empty())
        return;
    state_ = std::move(saved_.back());
    saved_.pop_back();
}

void Canvas2D::fillStyle(const CanvasGradientPtr &gradient)
{
    if (gradient)
        state_.fillStyle = gradient;
}

void Canvas2D::strokeStyle(const CanvasGradientPtr &gradient)
{
    if (gradient)
        state_.strokeStyle = gradient;
}

void Canvas2D::lineWidth(float width)
{
    // Kept even when it is not a usable width: SVG's stroke-width 0 or an unreadable one
    // must stroke nothing rather than keep an earlier width.
    state_.lineWidth = width;
}

std::string Canvas2D::lineCap() const
{
    switch (state_.cap) {
    case Qt::RoundCap:
        return "round";
    case Qt::SquareCap:
        return "square";
    default:
        return "butt";
    }
}

void Canvas2D::lineCap(std::string_view cap)
{
    if (cap == "butt")
        state_.cap = Qt::FlatCap;
    else if (cap == "round")
        state_.cap = Qt::RoundCap;
    else if (cap == "square")
        state_.cap = Qt::SquareCap;
}

std::string Canvas2D::lineJoin() const
{
    switch (state_.join) {
    case Qt::RoundJoin:
        return "round";
    case Qt::BevelJoin:
        return "bevel";
    default:
        return "miter";
    }
}

void Canvas2D::lineJoin(std::string_view join)
{
    // Qt's MiterJoin cuts a long miter off at the limit; SVG and HTML bevel it instead.
    if (join == "miter")
        state_.join = Qt::SvgMiterJoin;
    else if (join == "round")
        state_.join = Qt::RoundJoin;
    else if (join == "bevel")
        state_.join = Qt::BevelJoin;
}

void Canvas2D::miterLimit(float limit)
{
    if (Finite({limit}) && limit > 0)
        state_.miterLimit = limit;
}

void Canvas2D::setLineDash(const std::vector<float> &dashes)
{
    state_.lineDash = dashes;
}

void Canvas2D::setTransform(const TAffineMatrix &matrix)
{
    if (Finite({matrix.m11, matrix.m12, matrix.m13, matrix.m21, matrix.m22, matrix.m23}))
        state_.matrix = matrix;
}

void Canvas2D::transform(const TAffineMatrix &matrix)
{
    if (Finite({matrix.m11, matrix.m12, matrix.m13, matrix.m21, matrix.m22, matrix.m23}))
        state_.matrix = state_.matrix * matrix;
}

void Canvas2D::translate(float x, float y)
{
    if (Finite({x, y}))
        state_.matrix = state_.matrix * AffineMatrixTranslation(x, y);
}

void Canvas2D::scale(float x, float y)
{
    if (Finite({x, y}))
        state_.matrix = state_.matrix * AffineMatrixScale(x, y);
}

void Canvas2D::rotate(float angle)
{
    if (Finite({angle}))
        state_.matrix = state_.matrix * AffineMatrixRotation(angle);
}

void Canvas2D::beginPath()
{
    path_ = QPainterPath();
    pendingText_.clear();
    hasCurrentPoint_ = false;
}

bool Canvas2D::CanAddPoints() const
{
    return IsAffineMatrixInversible(state_.matrix);
}

bool Canvas2D::MapPoint(float x, float y, QPointF &device) const
{
    // Every point of a path passes here: no list of values to check.
    if (!std::isfinite(x) || !std::isfinite(y) || !CanAddPoints())
        return false;
    const TAffineMatrix &m = state_.matrix;
    device = QPointF(double(m.m11) * x + double(m.m12) * y + m.m13, double(m.m21) * x + double(m.m22) * y + m.m23);
    return std::isfinite(device.x()) && std::isfinite(device.y());
}

void Canvas2D::moveTo(float x, float y)
{
    QPointF p;
    if (!MapPoint(x, y, p))
        return;
    path_.moveTo(p);
    hasCurrentPoint_ = true;
}

void Canvas2D::lineTo(float x, float y)
{
    QPointF p;
    if (!MapPoint(x, y, p))
        return;
    if (hasCurrentPoint_)
        path_.lineTo(p);
    else
        path_.moveTo(p);
    hasCurrentPoint_ = true;
}

void Canvas2D::bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y)
{
    QPointF c1, c2, p;
    if (!MapPoint(cp1x, cp1y, c1) || !MapPoint(cp2x, cp2y, c2) || !MapPoint(x, y, p))
        return;
    if (!hasCurrentPoint_)
        path_.moveTo(c1);
    path_.cubicTo(c1, c2, p);
    hasCurrentPoint_ = true;
}

void Canvas2D::closePath()
{
    // Qt starts the next sub-path at the closed one's start, as HTML does.
    if (hasCurrentPoint_)
        path_.closeSubpath();
}

void Canvas2D::arc(float x, float y, float radius)
{
    ellipse(x, y, radius, radius);
}

void Canvas2D::ellipse(float x, float y, float radiusX, float radiusY)
{
    if (!Finite({x, y, radiusX, radiusY}) || radiusX < 0 || radiusY < 0 || !CanAddPoints())
        return;
    moveTo(x + radiusX, y);
    if (radiusX == 0 && radiusY == 0)
        return;
    const float kx = radiusX * QuarterArcKappa, ky = radiusY * QuarterArcKappa;
    // Clockwise on screen (y down): right, bottom, left, top.
    bezierCurveTo(x + radiusX, y + ky, x + kx, y + radiusY, x, y + radiusY);
    bezierCurveTo(x - kx, y + radiusY, x - radiusX, y + ky, x - radiusX, y);
    bezierCurveTo(x - radiusX, y - ky, x - kx, y - radiusY, x, y - radiusY);
    bezierCurveTo(x + kx, y - radiusY, x + radiusX, y - ky, x + radiusX, y);
    closePath();
}

void Canvas2D::roundRect(float x, float y, float width, float height, float rx, float ry)
{
    if (!Finite({x, y, width, height, rx, ry}) || width <= 0 || height <= 0)
        return;
    rx = std::max(rx, 0.0f);
    ry = std::max(ry, 0.0f);
    if (rx == 0 && ry == 0) {
        moveTo(x, y);
        lineTo(x + width, y);
        lineTo(x + width, y + height);
        lineTo(x, y + height);
        closePath();
        return;
    }
    rx = std::min(rx, width / 2);
    ry = std::min(ry, height / 2);
    const float kx = rx * QuarterArcKappa, ky = ry * QuarterArcKappa;
    const float right = x + width, bottom = y + height;
    moveTo(x + rx, y);
    lineTo(right - rx, y);
    bezierCurveTo(right - rx + kx, y, right, y + ry - ky, right, y + ry);
    lineTo(right, bottom - ry);
    bezierCurveTo(right, bottom - ry + ky, right - rx + kx, bottom, right - rx, bottom);
    lineTo(x + rx, bottom);
    bezierCurveTo(x + rx - kx, bottom, x, bottom - ry + ky, x, bottom - ry);
    lineTo(x, y + ry);
    bezierCurveTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
    closePath();
}

void Canvas2D::addPath(const VectorPath &path)
{
    // Most paths hold nothing to convert: their commands are used as they are, not copied.
    const bool asTheyAre = path.HoldsOnlyCubicsAndLines();
    std::vector<VectorPath::Command> converted;
    if (!asTheyAre)
        converted = path.ToCubics();
    const std::vector<VectorPath::Command> &commands = asTheyAre ? path.Commands() : converted;
    // Enough for a path of lines at once: a long one would otherwise be copied at every growth.
    path_.reserve(
        static_cast<int>(std::min<int64_t>(int64_t(path_.elementCount()) + int64_t(commands.size()), INT_MAX)));
    for (const VectorPath::Command &c : commands) {
        switch (c.kind) {
        case VectorPath::Kind::MoveTo:
            moveTo(c.v[0], c.v[1]);
            break;
        case VectorPath::Kind::LineTo:
            lineTo(c.v[0], c.v[1]);
            break;
        case VectorPath::Kind::CubicTo:
            bezierCurveTo(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
            break;
        case VectorPath::Kind::Close:
            closePath();
            break;
        case VectorPath::Kind::QuadTo:
        case VectorPath::Kind::ArcTo:
            break; // ToCubics leaves none
        }
    }
}

void Canvas2D::PaintDevicePath(const QPainterPath &path, const CanvasStyle &style)
{
    if (path.isEmpty())
        return;
    const std::optional<QBrush> brush = BrushFor(style);
    if (!brush)
        return;
    const QPainterPath lines = HeldWithin(flattener_.Flatten(path, VisibleArea(0)), VisibleArea(GuardPixels));
    FillDevice(
        lines.controlPointRect(), *brush,
        [lines, rows = height()](QPainter &painter) { FillLinePath(painter, lines, rows); },
        static_cast<size_t>(lines.elementCount()));
}

std::optional<QBrush> Canvas2D::BrushFor(const CanvasStyle &style) const
{
    if (!painter_.isActive())
        return std::nullopt;
    if (const TBGRAPixel *color = std::get_if<TBGRAPixel>(&style)) {
        if (color->alpha == 0)
            return std::nullopt;
        return QBrush(QColor(color->red, color->green, color->blue, color->alpha));
    }
    const auto deviceBrush = std::get<CanvasGradientPtr>(style)->DeviceBrush();
    if (!deviceBrush)
        return std::nullopt;
    return *deviceBrush;
}

void Canvas2D::FillDevice(const QRectF &extent, const QBrush &brush, std::function<void(QPainter &)> fill,
                          size_t elements)
{
    DrawClipped(
        extent,
        [brush, fill = std::move(fill)](QPainter &painter, const QTransform &deviceToPainter) {
            painter.setWorldTransform(deviceToPainter);
            painter.setPen(Qt::NoPen);
            painter.setBrush(brush);
            fill(painter);
        },
        elements);
}

void Canvas2D::DrawClipped(const QRectF &extent, DevicePainting draw, size_t elements)
{
    if (deferrals_ == 0) {
        PaintClipped(state_.clip, extent, draw, elements);
        return;
    }
    // Batches of a few hundred paintings, or of a few megabytes of points, each cost one hand-over.
    constexpr size_t MaxQueuedPaintings = 256;
    constexpr size_t MaxQueuedElements = size_t{1} << 18;
    queued_.push_back([this, clip = state_.clip, extent, draw = std::move(draw), elements] {
        PaintClipped(clip, extent, draw, elements);
    });
    queuedElements_ += elements;
    if (queued_.size() >= MaxQueuedPaintings || queuedElements_ >= MaxQueuedElements)
        PaintQueued();
}

void Canvas2D::PaintClipped(const CanvasClipChainPtr &chain, const QRectF &extent, const DevicePainting &draw,
                            size_t elements)
{
    if (!chain) {
        draw(painter_, QTransform());
        return;
    }
    const CanvasClipChain &clip = *chain;
    // A pixel more on each side for antialiasing.
    const QRect area = PixelsReached(extent.adjusted(-1, -1, 1, 1)) & clip.bounds;
    if (area.isEmpty())
        return;
    if (!clip.masked) {
        painter_.resetTransform();
        painter_.setClipRect(clip.bounds);
        draw(painter_, QTransform());
        painter_.setClipping(false);
        return;
    }
    const int rows = CanvasClipLayers::BandRows(area, elements);
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        const QRect band(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top));
        QImage layer = clipLayers_.Layer(band.size());
        {
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::Antialiasing, true);
            draw(painter, QTransform::fromTranslate(-band.left(), -band.top()));
        }
        clipMasks_.Apply(chain, layer, band.topLeft(), area);
        LayOverPicture(image_, layer, band.topLeft());
    }
}

void Canvas2D::fill()
{
    // Set on the canvas's own path: a copy given its own rule would copy every element.
    path_.setFillRule(state_.fillMode == TFillMode::fmAlternate ? Qt::OddEvenFill : Qt::WindingFill);
    // A pixel of antialiasing beyond a glyph's box.
    PaintDevicePath(PathWithText(1), state_.fillStyle);
}

void Canvas2D::stroke()
{
    const float width = state_.lineWidth;
    if (!std::isfinite(width) || width <= 0 || !CanAddPoints())
        return;
    const TAffineMatrix &m = state_.matrix;
    const double largestScale = std::hypot(std::hypot(m.m11, m.m12), std::hypot(m.m21, m.m22));
    const double reach = width / 2.0 * std::max(double(state_.miterLimit), M_SQRT2) * largestScale + 1;
    const QPainterPath path = PathWithText(reach);
    if (path.isEmpty())
        return;
    const std::optional<QBrush> brush = BrushFor(state_.strokeStyle);
    if (!brush)
        return;
    // The pen lives in the user space current now: the device path is taken back there,
    // outlined, and the outline brought forward again, so a non-uniform scale gives an
    // elliptical pen. Filling the outline also gives thin lines true area coverage, which the
    // painter's own pen does not for lines a pixel wide or less.
    const QTransform toDevice = AffineMatrixToQTransform(state_.matrix);
    const QTransform toUser = toDevice.inverted();
    // The stroker's offsets of curves stray further than the painter's own cutting; offsets
    // of lines are exact, so curves become lines first.
    const QList<qreal> dashes = EffectiveDashes(state_.lineDash);
    const QPainterPath userLines = toUser.map(flattener_.Flatten(path, VisibleArea(reach), !dashes.isEmpty()));
    const StrokePen pen{width, state_.cap, state_.join, state_.miterLimit};
    if (dashes.isEmpty() && userLines.elementCount() >= StrokedInSectionsFrom) {
        auto outline = std::make_shared<GridOutline>();
        outline->Reserve(OutlinePointsPerElement * static_cast<size_t>(userLines.elementCount()));
        StrokeInSections(userLines, pen, [&](const QPainterPath &section) {
            // Only round joins and ends give curves: the others are taken as they are.
            const QPainterPath device =
                HeldWithin(flattener_.Flatten(toDevice.map(section), VisibleArea(0)), VisibleArea(GuardPixels));
            outline->Append(device);
        });
        FillDevice(
            outline->Bounds(), *brush,
            [outline, rows = height()](QPainter &painter) {
                FillGridOutline(painter, *outline, Qt::WindingFill, rows);
            },
            outline->PointCount());
        return;
    }
    QPainterPathStroker stroker;
    pen.ApplyTo(stroker);
    if (!dashes.isEmpty())
        stroker.setDashPattern(dashes);
    QPainterPath outline = toDevice.map(stroker.createStroke(userLines));
    outline.setFillRule(Qt::WindingFill);
    PaintDevicePath(outline, state_.strokeStyle);
}

QRectF Canvas2D::VisibleArea(double reach) const
{
    const QRect seen = state_.clip ? state_.clip->bounds : QRect(0, 0, width(), height());
    // A pixel more for antialiasing.
    const double margin = reach + 1;
    return QRectF(seen).adjusted(-margin, -margin, margin, margin);
}

CanvasClipOutlinePtr Canvas2D::ClipOutline(const QPainterPath &device) const
{
    // A prepared clip may serve under other clips later: only the canvas bounds what it shows.
    const QRectF canvas = QRectF(0, 0, width(), height()).adjusted(-1, -1, 1, 1);
    auto outline = std::make_shared<const CanvasClipOutline>(flattener_.Flatten(device, canvas));
    // A rectangle clips without a mask, however far it reaches.
    if (outline->isPixelRectangle())
        return outline;
    return std::make_shared<const CanvasClipOutline>(
        HeldWithin(outline->path(), canvas.adjusted(-GuardPixels, -GuardPixels, GuardPixels, GuardPixels)));
}

void Canvas2D::clip()
{
    clipTo(ClipOutline(PathWithText(1)));
}

CanvasClipOutlinePtr Canvas2D::preparedClip(const QPainterPath &recorded) const
{
    if (recorded.isEmpty() || !CanAddPoints())
        return ClipOutline({});
    return ClipOutline(AffineMatrixToQTransform(state_.matrix).map(recorded));
}

void Canvas2D::clipTo(const CanvasClipOutlinePtr &prepared)
{
    auto chain = std::make_shared<CanvasClipChain>();
    chain->outline = prepared ? prepared : ClipOutline({});
    const QRect before = state_.clip ? state_.clip->bounds : QRect(0, 0, width(), height());
    chain->bounds = before & chain->outline->bounds();
    chain->masked = (state_.clip && state_.clip->masked) || !chain->outline->isPixelRectangle();
    chain->parent = std::move(state_.clip);
    state_.clip = std::move(chain);
}

CanvasGradientPtr Canvas2D::createLinearGradient(TPointF p0, TPointF p1) const
{
    return CanvasGradient::Linear(p0, p1, state_.matrix);
}

CanvasGradientPtr Canvas2D::createRadialGradient(TPointF c0, float r0, TPointF c1, float r1, bool flip) const
{
    return CanvasGradient::Radial(c0, r0, c1, r1, flip, state_.matrix);
}

void Canvas2D::drawImage(const TBGRABitmap &image, float x, float y, float w, float h, TResampleFilter filter,
                         float opacity)
{
    if (!painter_.isActive() || image.Empty() || !Finite({x, y, w, h}) || w <= 0 || h <= 0 || !CanAddPoints() ||
        !(opacity > 0))
        return;
    const QTransform toDevice = AffineMatrixToQTransform(state_.matrix);
    const QTransform placement = QTransform::fromTranslate(x, y) * toDevice;
    const double deviceWidth = std::hypot(placement.m11(), placement.m12()) * w;
    const double deviceHeight = std::hypot(placement.m21(), placement.m22()) * h;

    // The painter's filters sample two pixels at most; shrinking averages the covered area
    // and the half-cosine weights are our own, so the picture is first resampled to about
    // its size on the device: only the part that can be seen, as a picture enlarged many times
    // would cost its whole enlarged size for a few pixels on the canvas.
    TBGRABitmap resampled;
    const TBGRABitmap *source = &image;
    QRect part(0, 0, image.Width(), image.Height());
    QSizeF drawnSize(image.Width(), image.Height());
    if (filter != TResampleFilter::rfBox) {
        const int rw = ResampledLength(deviceWidth, image.Width());
        const int rh = ResampledLength(deviceHeight, image.Height());
        const bool halfCosine = filter == TResampleFilter::rfHalfCosine;
        if (rw != image.Width() || rh != image.Height() || halfCosine) {
            const QTransform resampledToDevice = QTransform::fromScale(w / rw, h / rh) * placement;
            part = SeenPart(resampledToDevice, QSize(rw, rh));
            if (part.isEmpty())
                return;
            resampled = halfCosine ? HalfCosineResample(image, rw, rh, part) : FineResample(image, rw, rh, part);
            resampledPixels_ += static_cast<uint64_t>(part.width()) * static_cast<uint64_t>(part.height());
            source = &resampled;
            drawnSize = QSizeF(rw, rh);
        }
    }
    const QImage view = source->AsQImage();
    const QTransform imageToDevice = QTransform::fromTranslate(part.left(), part.top()) *
                                     QTransform::fromScale(w / drawnSize.width(), h / drawnSize.height()) * placement;
    // The picture is only lent: it is painted at once, after what is queued.
    PaintQueued();
    PaintClipped(
        state_.clip, imageToDevice.mapRect(QRectF(view.rect())),
        [&](QPainter &painter, const QTransform &deviceToPainter) {
            painter.setWorldTransform(imageToDevice * deviceToPainter);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, filter != TResampleFilter::rfBox);
            painter.setOpacity(std::min(opacity, 1.0f));
            painter.drawImage(QPointF(0, 0), view);
            painter.setOpacity(1);
            painter.resetTransform();
        },
        // Drawn once over its whole layer: the painter's filter is not known to sample a
        // transformed picture alike when it is drawn band by band.
        SIZE_MAX);
}

QRect Canvas2D::SeenPart(const QTransform &pictureToDevice, QSize pictureSize) const
{
    const QRect whole(QPoint(0, 0), pictureSize);
    bool invertible = false;
    const QTransform deviceToPicture = pictureToDevice.inverted(&invertible);
    if (!invertible)
        return whole;
    // The painter's filter reads the pixel beside the one it falls in; two more on each side keep
    // every pixel it reads for the area seen, whose edge pixels are antialiased.
    const QRectF seen = deviceToPicture.mapRect(VisibleArea(0)).adjusted(-2, -2, 2, 2);
    return PixelsReached(seen) & whole;
}

void Canvas2D::fontName(std::string_view families)
{
    if (families != state_.fontFamilies->text)
        state_.fontFamilies =
            std::make_shared<const FontFamilies>(FontFamilies{std::string(families), fontSerials_++, {}});
}

const FontSet &Canvas2D::Fonts() const
{
    const TFontStyle style = state_.fontStyle;
    std::shared_ptr<const FontSet> &fonts =
        state_.fontFamilies->fonts[(style.Contains(fsBold) ? 1 : 0) + (style.Contains(fsItalic) ? 2 : 0)];
    if (!fonts)
        fonts = ResolveFonts(state_.fontFamilies->text, style);
    return *fonts;
}

bool Canvas2D::TextUsable() const
{
    const float em = state_.fontEmHeight;
    return std::isfinite(em) && em > 0 && CanShapeText();
}

std::shared_ptr<const ShapedText> Canvas2D::Shaped(std::string_view utf8, bool withGlyphs) const
{
    // Text drawn glyph by glyph measures and adds the same few clusters over and over; short texts
    // are kept, long ones (each shaped once or twice) are not.
    constexpr size_t MaxKeptLength = 32;
    constexpr size_t MaxKeptTexts = 512;
    const bool keep = utf8.size() <= MaxKeptLength;
    std::string key;
    if (keep) {
        const uint64_t serial = state_.fontFamilies->serial;
        key.reserve(utf8.size() + sizeof serial + 3);
        key.append(utf8).append(1, '\0').append(reinterpret_cast<const char *>(&serial), sizeof serial);
        key += static_cast<char>(state_.fontStyle.bits);
        key += static_cast<char>(state_.direction);
        if (auto found = shapedTexts_.find(key); found != shapedTexts_.end())
            return found->second;
    }
    auto shaped = std::make_shared<const ShapedText>(
        ShapeText(utf8, Fonts(), state_.fontStyle, state_.direction, keep || withGlyphs));
    if (keep) {
        if (shapedTexts_.size() >= MaxKeptTexts)
            shapedTexts_.clear();
        shapedTexts_.emplace(std::move(key), shaped);
    }
    return shaped;
}

TCanvasTextMetrics Canvas2D::measureText(std::string_view utf8) const
{
    if (!TextUsable())
        return {};
    const std::shared_ptr<const ShapedText> shaped = Shaped(utf8, false);
    const double em = state_.fontEmHeight;
    return {shaped->width * em, shaped->ascent * em, shaped->descent * em};
}

void Canvas2D::addText(std::string_view utf8, float x, float y)
{
    if (!TextUsable() || !Finite({x, y}) || !CanAddPoints())
        return;
    const std::shared_ptr<const ShapedText> shaped = Shaped(utf8, true);
    const double em = state_.fontEmHeight;
    for (const QRectF &bar : shaped->bars) {
        const float left = static_cast<float>(x + bar.left() * em), right = static_cast<float>(x + bar.right() * em);
        const float top = static_cast<float>(y + bar.top() * em), bottom = static_cast<float>(y + bar.bottom() * em);
        moveTo(left, top);
        if (shaped->barsClockwise) {
            lineTo(right, top);
            lineTo(right, bottom);
            lineTo(left, bottom);
        } else {
            lineTo(left, bottom);
            lineTo(right, bottom);
            lineTo(right, top);
        }
        closePath();
    }
    if (shaped->runs.empty())
        return;
    const QTransform emToUser(em, 0, 0, em, x, y);
    pendingText_.push_back({std::move(shaped), emToUser * AffineMatrixToQTransform(state_.matrix)});
}

QPainterPath Canvas2D::PathWithText(double reach) const
{
    if (pendingText_.empty())
        return path_;
    const QRectF target = QRectF(0, 0, width(), height()).adjusted(-reach, -reach, reach, reach);
    // Glyphs that can reach the picture, in the order they were added.
    const auto forEachSeenGlyph = [&](const auto &use) {
        for (const PendingText &pending : pendingText_) {
            for (const ShapedGlyphRun &run : pending.text->runs) {
                // x' = x - shear y: the tops of upright glyphs lean to the right, y growing downwards.
                const QTransform slant = run.slanted ? QTransform(1, 0, -SyntheticObliqueShear, 1, 0, 0) : QTransform();
                const double pixelScale = 1 / run.pixelsPerEm;
                for (size_t i = 0; i < run.glyphs.size(); ++i) {
                    const quint32 glyph = run.glyphs[i];
                    const QTransform glyphToDevice =
                        QTransform(pixelScale, 0, 0, pixelScale, run.positions[i].x(), run.positions[i].y()) * slant *
                        pending.emToDevice;
                    if (glyphToDevice.mapRect(GlyphBox(run.font, glyph)).intersects(target))
                        use(run.font, glyph, glyphToDevice);
                }
            }
        }
    };
    // Counted first: many glyphs drawn at one place would otherwise grow the path without bound.
    size_t elements = 0;
    forEachSeenGlyph([&](const QRawFont &font, quint32 glyph, const QTransform &) {
        elements += static_cast<size_t>(GlyphOutline(font, glyph).elementCount());
        if (elements > CurveFlattener::MaxLinesPerPath)
            flattener_.Charge(elements);
    });
    flattener_.Charge(elements);
    QPainterPath path = path_;
    path.reserve(static_cast<int>(std::min<size_t>(size_t(path_.elementCount()) + elements, INT_MAX)));
    forEachSeenGlyph([&](const QRawFont &font, quint32 glyph, const QTransform &glyphToDevice) {
        path.addPath(glyphToDevice.map(GlyphOutline(font, glyph)));
    });
    return path;
}
