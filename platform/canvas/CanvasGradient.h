#pragma once

#include "AffineMatrix.h"
#include "BGRABitmap.h"

#include <QBrush>
#include <memory>
#include <optional>
#include <vector>

enum class TBGRAGradientRepetition { grPad, grRepeat, grReflect, grSine };

// A gradient of the 2-D canvas. It is fixed in the transform that was current when the canvas
// created it, so a caller may create it under a bounding-box scale and paint after restoring.
class CanvasGradient {
public:
    static std::shared_ptr<CanvasGradient> Linear(TPointF p0, TPointF p1, const TAffineMatrix &creationMatrix);
    // Offset 0 lies on the first circle, or on the second one with `flip`.
    static std::shared_ptr<CanvasGradient> Radial(TPointF c0, float r0, TPointF c1, float r1, bool flip,
                                                  const TAffineMatrix &creationMatrix);

    // Offsets are clamped to 0..1; stops at one offset keep the order added and make a hard edge.
    void addColorStop(float offset, TBGRAPixel color);

    TBGRAGradientRepetition repetition() const { return repetition_; }
    void setRepetition(TBGRAGradientRepetition repetition) { repetition_ = repetition; }
    // Off by default: colours are interpolated on their stored sRGB values.
    bool linearRGB() const { return linearRGB_; }
    void setLinearRGB(bool on) { linearRGB_ = on; }

    // The brush that paints the gradient in device space, or nothing when the gradient paints
    // nothing (no stops, a negative radius, a creation transform that cannot be inverted).
    std::optional<QBrush> DeviceBrush() const;

private:
    struct Stop {
        float offset;
        TBGRAPixel color;
    };
    enum class Kind { Linear, Radial };

    CanvasGradient(Kind kind, const TAffineMatrix &creationMatrix) : kind_(kind), matrix_(creationMatrix) {}
    bool Degenerate() const;
    std::vector<Stop> SortedStops() const;

    Kind kind_;
    TAffineMatrix matrix_;
    TPointF start_, end_;
    float startRadius_ = 0, endRadius_ = 0;
    std::vector<Stop> stops_;
    TBGRAGradientRepetition repetition_ = TBGRAGradientRepetition::grPad;
    bool linearRGB_ = false;
};

using CanvasGradientPtr = std::shared_ptr<CanvasGradient>;
