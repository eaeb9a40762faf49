#pragma once

#include "AffineMatrix.h"
#include "BGRABitmap.h"
#include "BGRAResample.h"
#include "CanvasClip.h"
#include "CanvasGradient.h"
#include "CurveFlattening.h"
#include "GraphicsTypes.h"
#include "VectorPath.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

enum class TFillMode { fmAlternate, fmWinding };

struct ShapedText;
struct FontSet;

// What measureText tells of a text, in user units; in double, as a long text's width is.
struct TCanvasTextMetrics {
    double width = 0;
    double fontBoundingBoxAscent = 0;
    double fontBoundingBoxDescent = 0;
    // A box this high, its top the ascent above the baseline, holds the font's glyphs.
    double height() const { return fontBoundingBoxAscent + fontBoundingBoxDescent; }
};

// A fill or stroke style: a plain colour or a shared gradient.
using CanvasStyle = std::variant<TBGRAPixel, CanvasGradientPtr>;

// An HTML-style 2-D canvas drawing antialiased into a bitmap, which keeps its size while the
// canvas lives. Calls with non-finite numbers and unknown texts are ignored, as HTML does.
//
// Where HTML and SVG drawing differ, the canvas follows what the SVG drawing code needs:
// points are fixed in the transform current when they are added; arcs and rounded rectangles
// start their own sub-path and run clockwise; strokes of width 0 draw nothing; gradients are
// fixed in the transform current at their creation; dashes are in multiples of the line width.
class Canvas2D {
public:
    explicit Canvas2D(TBGRABitmap &bitmap);
    Canvas2D(const Canvas2D &) = delete;
    Canvas2D &operator=(const Canvas2D &) = delete;
    ~Canvas2D();

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    void save();
    // Does nothing when nothing was saved.
    void restore();

    const CanvasStyle &fillStyle() const { return state_.fillStyle; }
    void fillStyle(TBGRAPixel color) { state_.fillStyle = color; }
    void fillStyle(const CanvasGradientPtr &gradient);
    const CanvasStyle &strokeStyle() const { return state_.strokeStyle; }
    void strokeStyle(TBGRAPixel color) { state_.strokeStyle = color; }
    void strokeStyle(const CanvasGradientPtr &gradient);
    TFillMode fillMode() const { return state_.fillMode; }
    void fillMode(TFillMode mode) { state_.fillMode = mode; }

    float lineWidth() const { return state_.lineWidth; }
    // A width of 0, below 0 or not finite strokes nothing.
    void lineWidth(float width);
    // "butt", "round" or "square".
    std::string lineCap() const;
    void lineCap(std::string_view cap);
    // "miter", "round" or "bevel".
    std::string lineJoin() const;
    void lineJoin(std::string_view join);
    float miterLimit() const { return state_.miterLimit; }
    void miterLimit(float limit);
    // Dash and gap lengths in multiples of the line width; an odd list is repeated once. An
    // empty or all-zero list, or one with a negative or non-finite entry, strokes solid.
    const std::vector<float> &getLineDash() const { return state_.lineDash; }
    void setLineDash(const std::vector<float> &dashes);

    TAffineMatrix getTransform() const { return state_.matrix; }
    void setTransform(const TAffineMatrix &matrix);
    // Multiplies `matrix` onto the current transform: current x matrix.
    void transform(const TAffineMatrix &matrix);
    void translate(float x, float y);
    void scale(float x, float y);
    // Radians, clockwise on screen.
    void rotate(float angle);

    void beginPath();
    void moveTo(float x, float y);
    void moveTo(TPointF p) { moveTo(p.x, p.y); }
    // Without a current point, lineTo and bezierCurveTo start a sub-path at their first point.
    void lineTo(float x, float y);
    void lineTo(TPointF p) { lineTo(p.x, p.y); }
    void bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y);
    void closePath();
    // A whole circle or ellipse as its own clockwise sub-path; a zero radius adds the centre
    // point and a negative one adds nothing.
    void arc(float x, float y, float radius);
    void ellipse(float x, float y, float radiusX, float radiusY);
    // A rectangle with elliptical corners, as its own sub-path.
    void roundRect(float x, float y, float width, float height, float rx, float ry);
    // Adds every command of the path through moveTo, lineTo, bezierCurveTo and closePath.
    void addPath(const VectorPath &path);
    // The outlines added since beginPath, text left out, as they were fixed when added. Recorded
    // under the identity transform, they can clip under any other through preparedClip, which
    // maps every point as moveTo and the others would have.
    QPainterPath recordedPath() const { return path_; }

    void fill();
    void stroke();
    // Intersects the clip region with the current path under the non-zero rule.
    void clip();
    // A recorded path mapped by the current transform and made ready for clipTo, which then
    // clips as if the path had been drawn anew and clip called: a path clipping many elements
    // under one transform is prepared once, and the canvas rasterises its mask once.
    CanvasClipOutlinePtr preparedClip(const QPainterPath &recorded) const;
    void clipTo(const CanvasClipOutlinePtr &prepared);

    CanvasGradientPtr createLinearGradient(TPointF p0, TPointF p1) const;
    CanvasGradientPtr createRadialGradient(TPointF c0, float r0, TPointF c1, float r1, bool flip = false) const;

    // The font: em height in user units, a CSS font-family list, bold, italic and the bars.
    float fontEmHeight() const { return state_.fontEmHeight; }
    void fontEmHeight(float height) { state_.fontEmHeight = height; }
    const std::string &fontName() const { return state_.fontFamilies->text; }
    void fontName(std::string_view families);
    TFontStyle fontStyle() const { return state_.fontStyle; }
    void fontStyle(TFontStyle style) { state_.fontStyle = style; }
    // The base direction of texts; it governs their bidirectional order and mirrored brackets.
    TFontBidiMode direction() const { return state_.direction; }
    void direction(TFontBidiMode mode) { state_.direction = mode; }
    // Only "alphabetic" exists: texts stand on their baseline.
    std::string textBaseline() const { return "alphabetic"; }
    void textBaseline(std::string_view) {}

    // An em height that is 0, negative or not finite measures 0 and adds nothing; so does
    // every text when no QGuiApplication runs.
    TCanvasTextMetrics measureText(std::string_view utf8) const;
    // Adds the outline of the text to the path, the left end of its baseline at (x, y)
    // whatever the direction. Underline and strike-out bars are part of the outline.
    void addText(std::string_view utf8, float x, float y);

    // Draws `image` into the rectangle (x, y, w, h) of the current user space, its alpha
    // multiplied by the opacity (0 to 1).
    void drawImage(const TBGRABitmap &image, float x, float y, float w, float h, TResampleFilter filter,
                   float opacity = 1);

    // Until as many calls of finishDeferredPainting, fills and strokes are queued and painted in
    // batches on a thread of Qt's pool, where its raster engine fills inline (see RasterPool.h): for
    // drawings that stay on the caller's thread, as those with text must. Pictures are painted at
    // once, after what is queued; what is queued is painted before the canvas ends.
    void deferPainting() { ++deferrals_; }
    void finishDeferredPainting();

    // Changes nothing: drawing always blends the stored values (source over), as browsers do. The
    // switch is kept because SVG documents turn it on around their drawing and restore it after.
    bool linearBlend() const { return linearBlend_; }
    void linearBlend(bool on) { linearBlend_ = on; }

    // Lines made from curves and glyph outlines so far: what the drawing cost, for tests.
    uint64_t flattenedLineCount() const { return flattener_.LinesMade(); }
    // Pixels made by resampling pictures for drawImage so far, for tests.
    uint64_t resampledPixelCount() const { return resampledPixels_; }
    // Pixels of layers allocated for one clipped painting alone so far, for tests.
    uint64_t clipLayerPixelsAllocated() const { return clipLayers_.PixelsAllocated(); }

private:
    // A font-family text, shared by the states saved while it is set: a state is saved for each
    // glyph drawn alone, and the text may be long. Its faces are resolved once per style.
    struct FontFamilies {
        std::string text;
        // Tells the texts this canvas shaped in it from those shaped in others.
        uint64_t serial = 0;
        mutable std::array<std::shared_ptr<const FontSet>, 4> fonts;
    };

    struct State {
        CanvasStyle fillStyle = TBGRAPixel{0, 0, 0, 255};
        CanvasStyle strokeStyle = TBGRAPixel{0, 0, 0, 255};
        TFillMode fillMode = TFillMode::fmWinding;
        float lineWidth = 1;
        Qt::PenCapStyle cap = Qt::FlatCap;
        Qt::PenJoinStyle join = Qt::SvgMiterJoin;
        float miterLimit = 10;
        std::vector<float> lineDash;
        TAffineMatrix matrix;
        CanvasClipChainPtr clip;
        float fontEmHeight = 10;
        std::shared_ptr<const FontFamilies> fontFamilies;
        TFontStyle fontStyle;
        TFontBidiMode direction = TFontBidiMode::fbmLeftToRight;
    };

    // Text added to the path, kept as glyphs until the path is used: only glyphs that can
    // reach the picture are turned into outlines.
    struct PendingText {
        std::shared_ptr<const ShapedText> text;
        QTransform emToDevice;
    };

    bool CanAddPoints() const;
    // The device area what is painted now can change, widened by `reach` device pixels.
    QRectF VisibleArea(double reach) const;
    CanvasClipOutlinePtr ClipOutline(const QPainterPath &device) const;
    // The pixels of a picture drawn through `pictureToDevice` that reach the visible area.
    QRect SeenPart(const QTransform &pictureToDevice, QSize pictureSize) const;
    bool MapPoint(float x, float y, QPointF &device) const;
    void AddClosedOutline(const QPainterPath &userOutline);
    void PaintDevicePath(const QPainterPath &path, const CanvasStyle &style);
    // The brush a style paints with; none when it paints nothing or the picture cannot be drawn.
    std::optional<QBrush> BrushFor(const CanvasStyle &style) const;
    using DevicePainting = std::function<void(QPainter &painter, const QTransform &deviceToPainter)>;
    // Runs `fill` on a painter whose brush and transform are set for device coordinates, for
    // what it paints within `extent` under the clip; `elements` tells the size of what it fills.
    void FillDevice(const QRectF &extent, const QBrush &brush, std::function<void(QPainter &)> fill, size_t elements);
    // Runs `draw` under the current clip now, or queues it while painting is deferred.
    void DrawClipped(const QRectF &extent, DevicePainting draw, size_t elements);
    // Runs `draw` for what it paints within `extent` (device pixels) under `clip`: on the
    // picture's painter, or on layers', which map device pixels to their own through
    // `deviceToPainter`, multiplied by the clip's masks and laid onto the picture. A painting of
    // few `elements` may run once for each band of a large layer.
    void PaintClipped(const CanvasClipChainPtr &clip, const QRectF &extent, const DevicePainting &draw,
                      size_t elements);
    void PaintQueued();
    bool TextUsable() const;
    const FontSet &Fonts() const;
    // The text shaped in the current font; short texts always with their glyphs, as they are kept.
    std::shared_ptr<const ShapedText> Shaped(std::string_view utf8, bool withGlyphs) const;
    // The path with the outlines of added glyphs whose box, widened by `reach` device pixels,
    // meets the picture.
    QPainterPath PathWithText(double reach) const;

    QImage image_;
    QPainter painter_;
    CanvasClipMasks clipMasks_;
    CanvasClipLayers clipLayers_;
    // Clips are prepared by const calls, which cut their curves too.
    mutable CurveFlattener flattener_;
    State state_;
    std::vector<State> saved_;
    // The device path; points are fixed in the transform current when they are added.
    QPainterPath path_;
    std::vector<PendingText> pendingText_;
    // Short texts shaped by this canvas, by text, font and direction.
    mutable std::unordered_map<std::string, std::shared_ptr<const ShapedText>> shapedTexts_;
    uint64_t fontSerials_ = 0;
    bool hasCurrentPoint_ = false;
    bool linearBlend_ = false;
    int deferrals_ = 0;
    uint64_t resampledPixels_ = 0;
    std::vector<std::function<void()>> queued_;
    size_t queuedElements_ = 0;
};
