#include "CanvasGradient.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<uint64_t> qtStopListsMade{0};

// The smallest step between two stops that Qt keeps apart; its colour table has 1024 entries,
// so the step still draws as a hard edge.
constexpr double HardEdgeStep = 1e-6;

// Stops added in linear light are placed until the straight line between two of them stays
// within this many levels of the true curve.
constexpr double LinearLightTolerance = 0.4;
constexpr int LinearLightMaxDepth = 10;

QColor ToQColor(TBGRAPixel c)
{
    return QColor(c.red, c.green, c.blue, c.alpha);
}

double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

struct LinearColor {
    double r, g, b, a;
};

LinearColor ToLinear(TBGRAPixel c)
{
    return {SrgbToLinear(c.red / 255.0), SrgbToLinear(c.green / 255.0), SrgbToLinear(c.blue / 255.0), c.alpha / 255.0};
}

// The sRGB colour, in levels 0..255, at fraction t between two colours mixed in linear light.
std::array<double, 4> MixInLinearLight(const LinearColor &a, const LinearColor &b, double t)
{
    auto mix = [t](double u, double v) { return u + (v - u) * t; };
    return {255 * LinearToSrgb(mix(a.r, b.r)), 255 * LinearToSrgb(mix(a.g, b.g)), 255 * LinearToSrgb(mix(a.b, b.b)),
            255 * mix(a.a, b.a)};
}

QColor ToQColor(const std::array<double, 4> &levels)
{
    auto level = [](double v) { return static_cast<int>(std::clamp(std::lround(v), 0L, 255L)); };
    return QColor(level(levels[0]), level(levels[1]), level(levels[2]), level(levels[3]));
}

// Qt interpolates stops on their stored values only; linear light is approached by stops
// placed where the sRGB curve bends, until straight pieces stay within the tolerance.
void AddLinearLightStops(QGradientStops &out, double offset0, double offset1, const LinearColor &c0,
                         const LinearColor &c1, double t0, double t1, int depth)
{
    const double tm = (t0 + t1) / 2;
    const auto left = MixInLinearLight(c0, c1, t0), right = MixInLinearLight(c0, c1, t1),
               middle = MixInLinearLight(c0, c1, tm);
    double error = 0;
    for (size_t i = 0; i < 4; ++i)
        error = std::max(error, std::abs(middle[i] - (left[i] + right[i]) / 2));
    if (error <= LinearLightTolerance || depth >= LinearLightMaxDepth) {
        out.append({offset0 + (offset1 - offset0) * t1, ToQColor(right)});
        return;
    }
    AddLinearLightStops(out, offset0, offset1, c0, c1, t0, tm, depth + 1);
    AddLinearLightStops(out, offset0, offset1, c0, c1, tm, t1, depth + 1);
}

QGradient::Spread SpreadOf(TBGRAGradientRepetition repetition)
{
    switch (repetition) {
    case TBGRAGradientRepetition::grRepeat:
        return QGradient::RepeatSpread;
    case TBGRAGradientRepetition::grReflect:
    case TBGRAGradientRepetition::grSine:
        return QGradient::ReflectSpread;
    case TBGRAGradientRepetition::grPad:
        break;
    }
    return QGradient::PadSpread;
}

// The same colours met from the other end: offset t becomes 1 - t.
QGradientStops Reversed(const QGradientStops &stops)
{
    QGradientStops reversed;
    reversed.reserve(stops.size());
    for (auto stop = stops.crbegin(); stop != stops.crend(); ++stop)
        reversed.append({1 - stop->first, stop->second});
    return reversed;
}

// Whether the first circle holds the second one inside it, touching it nowhere.
bool StrictlyHolds(TPointF outerCentre, double outerRadius, TPointF innerCentre, double innerRadius)
{
    const double distance = std::hypot(double(innerCentre.x) - outerCentre.x, double(innerCentre.y) - outerCentre.y);
    return distance < outerRadius - innerRadius;
}

} // namespace

// --- CanvasColorStops ---

void CanvasColorStops::Add(float offset, TBGRAPixel color)
{
    if (!std::isfinite(offset))
        return;
    offset = std::clamp(offset, 0.0f, 1.0f);
    if (stops_.empty() || offset >= last_.offset)
        last_ = {offset, color};
    stops_.push_back({offset, color});
    const std::lock_guard lock(qtGradientsMutex_);
    qtGradients_ = {};
}

QLinearGradient CanvasColorStops::QtLinear(bool linearRGB) const
{
    const std::lock_guard lock(qtGradientsMutex_);
    return Made(linearRGB, false).linear;
}

QRadialGradient CanvasColorStops::QtRadial(bool linearRGB, bool reversed) const
{
    const std::lock_guard lock(qtGradientsMutex_);
    return Made(linearRGB, reversed).radial;
}

const CanvasColorStops::QtGradients &CanvasColorStops::Made(bool linearRGB, bool reversed) const
{
    std::optional<QtGradients> &made = qtGradients_[linearRGB * 2 + reversed];
    if (!made) {
        const QGradientStops stops =
            reversed ? Reversed(Made(linearRGB, false).linear.stops()) : MakeQtStops(linearRGB);
        made.emplace();
        made->linear.setStops(stops);
        made->radial.setStops(stops);
    }
    return *made;
}

QGradientStops CanvasColorStops::MakeQtStops(bool linearRGB) const
{
    ++qtStopListsMade;
    std::vector<Stop> sorted = stops_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Stop &a, const Stop &b) { return a.offset < b.offset; });

    // A run of stops at one offset keeps only its first and last colour, the last one a step
    // further, as Qt keeps one colour per offset.
    std::vector<Stop> stops;
    for (size_t i = 0; i < sorted.size(); ++i) {
        size_t last = i;
        while (last + 1 < sorted.size() && sorted[last + 1].offset == sorted[i].offset)
            ++last;
        stops.push_back(sorted[i]);
        if (last != i)
            stops.push_back(sorted[last]);
        i = last;
    }
    QGradientStops qstops;
    double previous = -1;
    for (size_t i = 0; i < stops.size(); ++i) {
        double offset = stops[i].offset;
        if (offset <= previous)
            offset = previous + HardEdgeStep;
        if (offset > 1) {
            // A hard edge at 1 moves its first colour back instead.
            qstops.back().first = 1 - HardEdgeStep;
            offset = 1;
        }
        if (linearRGB && i > 0 && offset - previous > HardEdgeStep)
            AddLinearLightStops(qstops, previous, offset, ToLinear(stops[i - 1].color), ToLinear(stops[i].color), 0, 1,
                                0);
        else
            qstops.append({offset, ToQColor(stops[i].color)});
        previous = offset;
    }
    return qstops;
}

uint64_t CanvasColorStops::QtStopListsMade()
{
    return qtStopListsMade.load(std::memory_order_relaxed);
}

// --- CanvasGradient ---

CanvasGradient::CanvasGradient(Kind kind, const TAffineMatrix &creationMatrix) : kind_(kind), matrix_(creationMatrix)
{
    // Gradients are made for each shape, most of them given shared stops at once.
    static const auto none = std::make_shared<const CanvasColorStops>();
    stops_ = none;
}

std::shared_ptr<CanvasGradient> CanvasGradient::Linear(TPointF p0, TPointF p1, const TAffineMatrix &creationMatrix)
{
    std::shared_ptr<CanvasGradient> g(new CanvasGradient(Kind::Linear, creationMatrix));
    g->start_ = p0;
    g->end_ = p1;
    return g;
}

std::shared_ptr<CanvasGradient> CanvasGradient::Radial(TPointF c0, float r0, TPointF c1, float r1, bool flip,
                                                       const TAffineMatrix &creationMatrix)
{
    std::shared_ptr<CanvasGradient> g(new CanvasGradient(Kind::Radial, creationMatrix));
    if (flip) {
        std::swap(c0, c1);
        std::swap(r0, r1);
    }
    g->start_ = c0;
    g->end_ = c1;
    g->startRadius_ = r0;
    g->endRadius_ = r1;
    return g;
}

void CanvasGradient::addColorStop(float offset, TBGRAPixel color)
{
    if (!ownStops_) {
        ownStops_ = std::make_shared<CanvasColorStops>(*stops_);
        stops_ = ownStops_;
    }
    ownStops_->Add(offset, color);
}

void CanvasGradient::setColorStops(std::shared_ptr<const CanvasColorStops> stops)
{
    stops_ = std::move(stops);
    ownStops_.reset();
}

bool CanvasGradient::Degenerate() const
{
    if (kind_ == Kind::Linear)
        return start_ == end_;
    return endRadius_ == 0 || (start_ == end_ && startRadius_ == endRadius_);
}

std::optional<QBrush> CanvasGradient::DeviceBrush() const
{
    if (stops_->empty() || !IsAffineMatrixInversible(matrix_))
        return std::nullopt;
    const bool finite = std::isfinite(start_.x) && std::isfinite(start_.y) && std::isfinite(end_.x) &&
                        std::isfinite(end_.y) && std::isfinite(startRadius_) && std::isfinite(endRadius_);
    if (!finite || startRadius_ < 0 || endRadius_ < 0)
        return std::nullopt;
    // SVG paints a gradient without extent in its last colour.
    if (Degenerate())
        return QBrush(ToQColor(stops_->LastColor()));

    QGradient gradient;
    if (kind_ == Kind::Linear) {
        QLinearGradient linear = stops_->QtLinear(linearRGB_);
        linear.setStart(start_.x, start_.y);
        linear.setFinalStop(end_.x, end_.y);
        gradient = linear;
    } else {
        // Qt paints nothing when the circle of offset 0 holds the other one. Every point then lies
        // on just one circle between the two and beyond, as the HTML canvas draws them, so the
        // circles given the other way round with the stops reversed paint the same.
        const bool reversed = StrictlyHolds(start_, startRadius_, end_, endRadius_);
        const TPointF centre = reversed ? start_ : end_, focal = reversed ? end_ : start_;
        QRadialGradient radial = stops_->QtRadial(linearRGB_, reversed);
        radial.setCenter(centre.x, centre.y);
        radial.setCenterRadius(reversed ? startRadius_ : endRadius_);
        radial.setFocalPoint(focal.x, focal.y);
        radial.setFocalRadius(reversed ? endRadius_ : startRadius_);
        gradient = radial;
    }
    gradient.setSpread(SpreadOf(repetition_));
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    QBrush brush(gradient);
    brush.setTransform(AffineMatrixToQTransform(matrix_));
    return brush;
}
