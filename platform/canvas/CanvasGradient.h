#pragma once

#include "AffineMatrix.h"
#include "BGRABitmap.h"

#include <QBrush>
#include <QGradient>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

enum class TBGRAGradientRepetition { grPad, grRepeat, grReflect, grSine };

// The colour stops of a gradient, which any number of canvas gradients may share: the stop list
// Qt paints them with is made on first painting and kept, so a drawing whose shapes all paint
// with one gradient of many stops makes that list once.
class CanvasColorStops {
public:
    CanvasColorStops() = default;
    CanvasColorStops(const CanvasColorStops &other) : stops_(other.stops_), last_(other.last_) {}
    CanvasColorStops &operator=(const CanvasColorStops &) = delete;

    // Offsets are clamped to 0..1; stops at one offset keep the order added and make a hard edge.
    void Add(float offset, TBGRAPixel color);
    bool empty() const { return stops_.empty(); }
    // The colour at the greatest offset, the last one added there.
    TBGRAPixel LastColor() const { return last_.color; }

    // Qt gradients painting the stops, their offsets strictly ascending from 0 to 1, colours mixed
    // in linear light by stops placed between them when `linearRGB`, met from the other end when
    // `reversed`. Copies placed by the caller share the stop list, which Qt checks whenever it is
    // given one.
    QLinearGradient QtLinear(bool linearRGB) const;
    QRadialGradient QtRadial(bool linearRGB, bool reversed) const;

    // Qt stop lists made, for tests that check that shared stops are made into one once.
    static uint64_t QtStopListsMade();

private:
    struct Stop {
        float offset;
        TBGRAPixel color;
    };
    struct QtGradients {
        QLinearGradient linear;
        QRadialGradient radial;
    };
    const QtGradients &Made(bool linearRGB, bool reversed) const;
    QGradientStops MakeQtStops(bool linearRGB) const;

    std::vector<Stop> stops_;
    Stop last_{};
    // By linearRGB * 2 + reversed; shapes sharing the stops may be painted on several threads.
    mutable std::array<std::optional<QtGradients>, 4> qtGradients_;
    mutable std::mutex qtGradientsMutex_;
};

// A gradient of the 2-D canvas. It is fixed in the transform that was current when the canvas
// created it, so a caller may create it under a bounding-box scale and paint after restoring.
class CanvasGradient {
public:
    static std::shared_ptr<CanvasGradient> Linear(TPointF p0, TPointF p1, const TAffineMatrix &creationMatrix);
    // Offset 0 lies on the first circle, or on the second one with `flip`.
    static std::shared_ptr<CanvasGradient> Radial(TPointF c0, float r0, TPointF c1, float r1, bool flip,
                                                  const TAffineMatrix &creationMatrix);

    // As CanvasColorStops::Add, to stops of the gradient's own.
    void addColorStop(float offset, TBGRAPixel color);
    // Paints with stops other gradients may share, in place of any added before.
    void setColorStops(std::shared_ptr<const CanvasColorStops> stops);

    TBGRAGradientRepetition repetition() const { return repetition_; }
    void setRepetition(TBGRAGradientRepetition repetition) { repetition_ = repetition; }
    // Off by default: colours are interpolated on their stored sRGB values.
    bool linearRGB() const { return linearRGB_; }
    void setLinearRGB(bool on) { linearRGB_ = on; }

    // The brush that paints the gradient in device space, or nothing when the gradient paints
    // nothing (no stops, a negative radius, a creation transform that cannot be inverted).
    std::optional<QBrush> DeviceBrush() const;

private:
    enum class Kind { Linear, Radial };

    CanvasGradient(Kind kind, const TAffineMatrix &creationMatrix);
    bool Degenerate() const;

    Kind kind_;
    TAffineMatrix matrix_;
    TPointF start_, end_;
    float startRadius_ = 0, endRadius_ = 0;
    std::shared_ptr<const CanvasColorStops> stops_;
    // The same stops as stops_ once the gradient added stops of its own; none while they are shared.
    std::shared_ptr<CanvasColorStops> ownStops_;
    TBGRAGradientRepetition repetition_ = TBGRAGradientRepetition::grPad;
    bool linearRGB_ = false;
};

using CanvasGradientPtr = std::shared_ptr<CanvasGradient>;
