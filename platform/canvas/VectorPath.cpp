/*
 * Keeps a path as a flat list of commands, each a kind and up to seven floats, and builds it only
 * through the adders, which all go through Add: there lengths are multiplied by scale_, and a
 * command with any value that is not finite is dropped. SetSvgString reads SVG path data with
 * PathDataReader, turning relative, implicit and shorthand commands into absolute ones before
 * adding them, and SvgString writes the stored commands back as absolute data. ToCubics turns
 * quadratics and arcs into cubics, and GetBounds measures those cubics, so the box holds each
 * curve's true extremes and not just its control points.
 */
#include "VectorPath.h"

#include "AsciiBlanks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Kind = VectorPath::Kind;
using Command = VectorPath::Command;

// Reads SVG path data by the grammar of the SVG standard.
class PathDataReader {
public:
    // The reader keeps a view of the text, not a copy, so the text must outlive it.
    explicit PathDataReader(std::string_view text) : text_(text) {}

    void SkipBlanks()
    {
        while (pos_ < text_.size() && IsCssWhitespace(text_[pos_]))
            ++pos_;
    }
    // Blanks, at most one comma, blanks: what may stand between two arguments.
    void SkipSeparator()
    {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == ',') {
            ++pos_;
            SkipBlanks();
        }
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    size_t Position() const { return pos_; }
    char Peek() const { return text_[pos_]; }
    void Take() { ++pos_; }
    // True on a lone sign or point too, so this only says a number may start here; Number can
    // still fail after it.
    bool AtNumberStart() const
    {
        if (AtEnd())
            return false;
        const char c = text_[pos_];
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
    }

    // sign? (digits ("." digits?)? | "." digits) (("e" | "E") sign? digits)?, within the
    // single-precision range.
    bool Number(float &value)
    {
        // A comma before the first number is taken as well, so "M,1 2" reads like "M1 2". On
        // failure the blanks stay skipped, but pos_ never moves past a number that was not read.
        SkipSeparator();
        // Scanned through pointers: path data can hold tens of millions of characters, and a
        // sanitizer build checks every indexed read.
        const char *const start = text_.data() + pos_, *const end = text_.data() + text_.size();
        const char *p = start;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const char *const integerStart = p;
        while (p < end && IsDigit(*p))
            ++p;
        // Digits on either side of the point are enough: ".5" and "5." are numbers, while ".", "-"
        // and "-." are not.
        bool digits = p > integerStart;
        if (p < end && *p == '.') {
            const char *const fractionStart = ++p;
            while (p < end && IsDigit(*p))
                ++p;
            digits = digits || p > fractionStart;
        }
        if (!digits)
            return false;
        // The exponent is taken only when digits follow it: "2e5" reads as 200000, while "3e"
        // reads as 3 and leaves the "e" to be read next.
        if (p < end && (*p == 'e' || *p == 'E')) {
            const char *exponent = p + 1;
            if (exponent < end && (*exponent == '+' || *exponent == '-'))
                ++exponent;
            const char *const exponentStart = exponent;
            while (exponent < end && IsDigit(*exponent))
                ++exponent;
            if (exponent > exponentStart)
                p = exponent;
        }
        // from_chars takes no "+".
        const char *const parseStart = *start == '+' ? start + 1 : start;
        double parsed = 0;
        const auto [parsedEnd, error] = std::from_chars(parseStart, p, parsed);
        // The value is parsed in double and then checked against the float range: "1e39" parses,
        // but is larger than the largest float, so it fails.
        if (error != std::errc() || parsedEnd != p || !std::isfinite(parsed) ||
            std::abs(parsed) > std::numeric_limits<float>::max())
            return false;
        value = static_cast<float>(parsed);
        pos_ = static_cast<size_t>(p - text_.data());
        return true;
    }

    // Arc flags are one character, "0" or "1", and need no separator after them.
    bool Flag(bool &value)
    {
        // Flags may run straight into what follows: in "A5 5 0 1110 10" the flags are 1 and 1 and
        // the end point is (10, 10).
        SkipSeparator();
        if (AtEnd() || (text_[pos_] != '0' && text_[pos_] != '1'))
            return false;
        value = text_[pos_++] == '1';
        return true;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text_;
    size_t pos_ = 0;
};

// The commands to make room for when `read` commands came from the first `position` characters
// of `length`. Data of millions of commands is regular enough that, once a part of it is read,
// the rest holds about as many commands per character: room for all of them at once spares
// copying the commands at every doubling, which a sanitizer build pays again in fresh pages.
size_t ExpectedCommands(size_t read, size_t position, size_t length)
{
    // Until a sixty-fourth of the text is read, the room only doubles, from at least 16. For
    // example, with 1000 commands read from 20000 of 1,000,000 characters, the projection is 1000
    // / 20000 × 1,000,000 × 1.125 = 56250, so room for 56266 is made instead of 2000.
    const size_t doubled = std::max<size_t>(2 * read, 16);
    if (position == 0 || position < length / 64)
        return doubled;
    const double projected = double(read) / double(position) * double(length) * 1.125;
    return std::max(doubled, static_cast<size_t>(projected) + 16);
}

// A plain loop: it runs for every command of paths of millions, where each call counts in a
// sanitizer build.
bool Finite(const Command &c)
{
    // The slots a kind leaves unused are zero, as Add sets them, so they never reject a command.
    for (const float v : c.v)
        if (!std::isfinite(v))
            return false;
    return true;
}

void AppendNumber(std::string &out, float value)
{
    char buffer[32];
    // to_chars with no format writes the shortest text that reads back as the same float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

struct PointD {
    double x, y;
};

// The cubics of an SVG arc from `from`, after the standard's implementation notes: radii
// scaled up when too small, each cubic at most a quarter turn. Computed in double, so huge
// radii and very close end points stay finite.
void ArcToCubics(PointD from, const Command &arc, std::vector<Command> &out)
{
    double rx = std::abs(double(arc.v[0])), ry = std::abs(double(arc.v[1]));
    const double phi = double(arc.v[2]) * std::numbers::pi / 180;
    const bool largeArc = arc.v[3] != 0, sweep = arc.v[4] != 0;
    const PointD to{arc.v[5], arc.v[6]};
    // An arc that ends where it starts adds nothing, and one with a zero radius adds a straight
    // line to its end.
    if (from.x == to.x && from.y == to.y)
        return;
    if (rx == 0 || ry == 0) {
        out.push_back({Kind::LineTo, {arc.v[5], arc.v[6]}});
        return;
    }
    const double c = std::cos(phi), s = std::sin(phi);
    // The half difference of the end points is turned by -phi, into the frame where the ellipse's
    // axes lie along x and y.
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // A lambda above 1 means the radii cannot reach both points, so both are scaled by
    // sqrt(lambda) until they just do. For example, rx = ry = 1 from (0, 0) to (4, 0) gives x1 =
    // -2 and lambda = 4, so the radii become 2: a half circle.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    // Written with ratios so that radii near the single range do not overflow when squared.
    const double ax = x1 / rx, ay = y1 / ry;
    const double denominator = ax * ax + ay * ay;
    // When the radii were just scaled, the denominator is 1 and the coefficient is 0, so the
    // centre is the midpoint. In the example above that is (2, 0).
    double coefficient = denominator > 0 ? std::sqrt(std::max(0.0, (1 - denominator) / denominator)) : 0;
    // Of the two centres an ellipse through both points can have, the sign picks the one that
    // gives the flagged large-arc and sweep.
    if (largeArc == sweep)
        coefficient = -coefficient;
    const double cxp = coefficient * rx * ay, cyp = -coefficient * ry * ax;
    const double cx = c * cxp - s * cyp + (from.x + to.x) / 2, cy = s * cxp + c * cyp + (from.y + to.y) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry, vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const double start = angle(1, 0, ux, uy);
    double delta = angle(ux, uy, vx, vy);
    // The turn is set to the sweep's direction, taking the long way round when needed, so its sign
    // follows the sweep flag.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    // A centre or turn that did not come out finite falls back to a straight line to the end
    // point.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(delta)) {
        out.push_back({Kind::LineTo, {arc.v[5], arc.v[6]}});
        return;
    }
    // One cubic per quarter turn or part of one. The small subtraction keeps an exact quarter turn
    // at one cubic, not two, and a half circle (delta = pi) gives two.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    // k is the length of each control arm on the unit circle for an arc of angle step; map then
    // stretches the unit circle by the radii, turns it by phi and moves it to the centre.
    const double step = delta / segments, k = 4.0 / 3 * std::tan(step / 4);
    auto map = [&](double x, double y) {
        return std::array<float, 2>{static_cast<float>(cx + rx * c * x - ry * s * y),
                                    static_cast<float>(cy + rx * s * x + ry * c * y)};
    };
    for (int i = 0; i < segments; ++i) {
        const double a = start + i * step, b = a + step;
        const auto p1 = map(std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a));
        const auto p2 = map(std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b));
        auto p3 = map(std::cos(b), std::sin(b));
        // The last cubic ends exactly on the arc's given end point, not on the recomputed one, so
        // the next command starts where this one stops.
        if (i == segments - 1)
            p3 = {arc.v[5], arc.v[6]};
        out.push_back({Kind::CubicTo, {p1[0], p1[1], p2[0], p2[1], p3[0], p3[1]}});
    }
}

// Extends the box by the extremes of one cubic coordinate, found where its derivative is 0.
void CubicExtremes(double p0, double p1, double p2, double p3, float &low, float &high)
{
    // a, b and c are the coefficients of the derivative divided by 3. For example, p = 0, 1, 1, 0
    // gives a = 0, b = -2 and c = 1, so t = 0.5 and the curve reaches 0.75 there.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    auto include = [&](double t) {
        // Only points strictly inside the curve count here; GetBounds adds the end point itself.
        if (t > 0 && t < 1) {
            const double u = 1 - t;
            const auto v =
                static_cast<float>(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    // A near-zero a leaves a linear derivative with one root, or none when b is near zero as well.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12)
            include(-c / b);
        return;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return;
    const double root = std::sqrt(discriminant);
    include((-b + root) / (2 * a));
    include((-b - root) / (2 * a));
}

} // namespace

// The values fill the command's slots in order, and the rest stay zero. For example, with scale_
// 2, arcTo(5, 5, 30, 1, 0, 10, 10) stores 10, 10, 30, 1, 0, 20, 20.
void VectorPath::Add(Kind kind, std::initializer_list<float> values)
{
    Command c{kind, {}};
    float *v = c.v.data();
    const float *value = values.begin();
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i) {
        v[i] = value[i];
        // An arc's rotation and flags are no lengths.
        if (kind != Kind::ArcTo || i < 2 || i > 4)
            v[i] *= scale_;
    }
    // A value that is infinite, or that overflows once scaled, drops the whole command, and later
    // commands are still added.
    if (!Finite(c))
        return;
    commands_.push_back(c);
    arcsAndQuadratics_ += kind == Kind::ArcTo || kind == Kind::QuadTo;
}

void VectorPath::moveTo(float x, float y)
{
    Add(Kind::MoveTo, {x, y});
}

void VectorPath::lineTo(float x, float y)
{
    Add(Kind::LineTo, {x, y});
}

void VectorPath::cubicTo(float x1, float y1, float x2, float y2, float x, float y)
{
    Add(Kind::CubicTo, {x1, y1, x2, y2, x, y});
}

void VectorPath::quadTo(float x1, float y1, float x, float y)
{
    Add(Kind::QuadTo, {x1, y1, x, y});
}

void VectorPath::arcTo(float rx, float ry, float rotationDegrees, bool largeArc, bool sweep, float x, float y)
{
    Add(Kind::ArcTo, {rx, ry, rotationDegrees, largeArc ? 1.0f : 0.0f, sweep ? 1.0f : 0.0f, x, y});
}

void VectorPath::closePath()
{
    Add(Kind::Close, {});
}

// Each command is added again through the adders, so this path's scale_ multiplies the other
// path's stored values once more.
void VectorPath::AppendPath(const VectorPath &other)
{
    // Copied first: the other path may be this one.
    const std::vector<Command> source = other.commands_;
    for (const Command &c : source) {
        const auto &v = c.v;
        switch (c.kind) {
        case Kind::MoveTo:
            moveTo(v[0], v[1]);
            break;
        case Kind::LineTo:
            lineTo(v[0], v[1]);
            break;
        case Kind::CubicTo:
            cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case Kind::QuadTo:
            quadTo(v[0], v[1], v[2], v[3]);
            break;
        case Kind::ArcTo:
            arcTo(v[0], v[1], v[2], v[3] != 0, v[4] != 0, v[5], v[6]);
            break;
        case Kind::Close:
            closePath();
            break;
        }
    }
}

void VectorPath::SetSvgString(std::string_view svgPathData)
{
    // Parsing stops at the first error and keeps every command read before it.
    Clear();
    PathDataReader in(svgPathData);
    float cx = 0, cy = 0;         // current point
    float startX = 0, startY = 0; // start of the sub-path
    float lastCx = 0, lastCy = 0; // last control point, for S and T
    char previous = 0;
    in.SkipBlanks();
    // Data that does not start with a move makes an empty path.
    if (in.AtEnd() || (in.Peek() != 'M' && in.Peek() != 'm'))
        return;
    for (;;) {
        in.SkipBlanks();
        if (in.AtEnd())
            return;
        if (commands_.size() == commands_.capacity())
            commands_.reserve(ExpectedCommands(commands_.size(), in.Position(), svgPathData.size()));
        char command = in.Peek();
        // After Z, or at the start, a number cannot repeat a command; it ends the parse.
        const bool repeatable = previous != 0 && previous != 'Z' && previous != 'z';
        // A comma may stand between two argument groups of one command, as between any two numbers.
        if (repeatable && command == ',') {
            in.Take();
            in.SkipBlanks();
        }
        if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(command) != std::string_view::npos) {
            in.Take();
        } else if (repeatable && in.AtNumberStart()) {
            // Further argument groups repeat the command; after a move they are lines.
            command = previous == 'M' ? 'L' : previous == 'm' ? 'l' : previous;
        } else {
            return;
        }
        // Lowercase letters are relative: their coordinates are offsets from the current point, ox
        // and oy.
        const bool relative = command >= 'a';
        const float ox = relative ? cx : 0, oy = relative ? cy : 0;
        const char upper = static_cast<char>(relative ? command - 'a' + 'A' : command);
        float a[7];
        auto numbers = [&](int count) {
            for (int i = 0; i < count; ++i)
                if (!in.Number(a[i]))
                    return false;
            return true;
        };
        // Where the next S or T reflects from: its own control point after the matching
        // kind of curve, else the current point.
        float reflectX = cx, reflectY = cy;
        const bool afterCubic = previous == 'C' || previous == 'c' || previous == 'S' || previous == 's';
        const bool afterQuad = previous == 'Q' || previous == 'q' || previous == 'T' || previous == 't';
        switch (upper) {
        case 'M':
            if (!numbers(2))
                return;
            cx = startX = a[0] + ox;
            cy = startY = a[1] + oy;
            moveTo(cx, cy);
            break;
        case 'L':
            if (!numbers(2))
                return;
            cx = a[0] + ox;
            cy = a[1] + oy;
            lineTo(cx, cy);
            break;
        case 'H':
            if (!numbers(1))
                return;
            cx = a[0] + ox;
            lineTo(cx, cy);
            break;
        case 'V':
            if (!numbers(1))
                return;
            cy = a[0] + (relative ? cy : 0);
            lineTo(cx, cy);
            break;
        case 'C':
            if (!numbers(6))
                return;
            lastCx = a[2] + ox;
            lastCy = a[3] + oy;
            cubicTo(a[0] + ox, a[1] + oy, lastCx, lastCy, a[4] + ox, a[5] + oy);
            cx = a[4] + ox;
            cy = a[5] + oy;
            break;
        case 'S':
            if (!numbers(4))
                return;
            // For example, after a C ending at (10, 0) with its second control at (8, 2), the S
            // starts with the control point (12, -2). After any other command, it starts with the
            // current point.
            if (afterCubic) {
                reflectX = 2 * cx - lastCx;
                reflectY = 2 * cy - lastCy;
            }
            lastCx = a[0] + ox;
            lastCy = a[1] + oy;
            cubicTo(reflectX, reflectY, lastCx, lastCy, a[2] + ox, a[3] + oy);
            cx = a[2] + ox;
            cy = a[3] + oy;
            break;
        case 'Q':
            if (!numbers(4))
                return;
            lastCx = a[0] + ox;
            lastCy = a[1] + oy;
            quadTo(lastCx, lastCy, a[2] + ox, a[3] + oy);
            cx = a[2] + ox;
            cy = a[3] + oy;
            break;
        case 'T':
            if (!numbers(2))
                return;
            if (afterQuad) {
                reflectX = 2 * cx - lastCx;
                reflectY = 2 * cy - lastCy;
            }
            // The reflected point is kept as the last control, so a run of T commands keeps
            // reflecting the previous one.
            lastCx = reflectX;
            lastCy = reflectY;
            quadTo(lastCx, lastCy, a[0] + ox, a[1] + oy);
            cx = a[0] + ox;
            cy = a[1] + oy;
            break;
        case 'A': {
            bool largeArc = false, sweep = false;
            // After the three numbers and two flags, a[3] and a[4] are reused for the end point,
            // and Flag lets it follow the flags with no separator.
            if (!numbers(3) || !in.Flag(largeArc) || !in.Flag(sweep) || !in.Number(a[3]) || !in.Number(a[4]))
                return;
            arcTo(a[0], a[1], a[2], largeArc, sweep, a[3] + ox, a[4] + oy);
            cx = a[3] + ox;
            cy = a[4] + oy;
            break;
        }
        case 'Z':
            closePath();
            // Z sends the current point back to the start of the sub-path, which the next relative
            // command measures from.
            cx = startX;
            cy = startY;
            break;
        }
        // The letter is kept as read, lowercase included, so numbers after an "m" repeat as an
        // "l".
        previous = command;
    }
}

// Every command is written absolute, with an uppercase letter and its stored, already scaled
// values, all separated by single spaces. Arc flags come out as "0" or "1", which Flag reads back.
std::string VectorPath::SvgString() const
{
    std::string out;
    for (const Command &c : commands_) {
        if (!out.empty())
            out += ' ';
        int count = 0;
        switch (c.kind) {
        case Kind::MoveTo:
            out += 'M';
            count = 2;
            break;
        case Kind::LineTo:
            out += 'L';
            count = 2;
            break;
        case Kind::CubicTo:
            out += 'C';
            count = 6;
            break;
        case Kind::QuadTo:
            out += 'Q';
            count = 4;
            break;
        case Kind::ArcTo:
            out += 'A';
            count = 7;
            break;
        case Kind::Close:
            out += 'Z';
            break;
        }
        for (int i = 0; i < count; ++i) {
            out += ' ';
            AppendNumber(out, c.v[static_cast<size_t>(i)]);
        }
    }
    return out;
}

std::vector<Command> VectorPath::ToCubics() const
{
    std::vector<Command> out;
    out.reserve(commands_.size());
    PointD current{0, 0}, start{0, 0};
    for (const Command &c : commands_) {
        switch (c.kind) {
        case Kind::MoveTo:
            start = {c.v[0], c.v[1]};
            out.push_back(c);
            break;
        case Kind::LineTo:
        case Kind::CubicTo:
            out.push_back(c);
            break;
        // For example, from (0, 0) with control (3, 3) and end (6, 0), the cubic's controls are
        // (2, 2) and (4, 2).
        case Kind::QuadTo: {
            // Raised to a cubic: control points two thirds of the way to the quadratic's one.
            const double qx = c.v[0], qy = c.v[1], x = c.v[2], y = c.v[3];
            out.push_back({Kind::CubicTo,
                           {static_cast<float>(current.x + 2.0 / 3 * (qx - current.x)),
                            static_cast<float>(current.y + 2.0 / 3 * (qy - current.y)),
                            static_cast<float>(x + 2.0 / 3 * (qx - x)), static_cast<float>(y + 2.0 / 3 * (qy - y)),
                            c.v[2], c.v[3]}});
            break;
        }
        case Kind::ArcTo:
            ArcToCubics(current, c, out);
            break;
        case Kind::Close:
            out.push_back(c);
            current = start;
            // Close skips the second switch below, as it has already moved the current point to
            // the start of the sub-path.
            continue;
        }
        // The current point is taken from the command as stored, not from the cubics made from it,
        // so an arc's last cubic and the next command share its exact end.
        switch (c.kind) {
        case Kind::MoveTo:
        case Kind::LineTo:
            current = {c.v[0], c.v[1]};
            break;
        case Kind::CubicTo:
            current = {c.v[4], c.v[5]};
            break;
        case Kind::QuadTo:
            current = {c.v[2], c.v[3]};
            break;
        case Kind::ArcTo:
            current = {c.v[5], c.v[6]};
            break;
        case Kind::Close:
            break;
        }
    }
    return out;
}

// The box is inverted at first, so the first point included sets all four sides.
TRectF VectorPath::GetBounds(float /*deviation*/) const
{
    // Curve extremes are found exactly, which is within any deviation.
    const std::vector<Command> cubics = ToCubics();
    if (cubics.empty())
        return {};
    TRectF box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
               std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    auto include = [&](float x, float y) {
        box.x1 = std::min(box.x1, x);
        box.y1 = std::min(box.y1, y);
        box.x2 = std::max(box.x2, x);
        box.y2 = std::max(box.y2, y);
    };
    float cx = 0, cy = 0, startX = 0, startY = 0;
    bool any = false;
    // Moves and lines add their point and cubics add their extremes and end point. A lone move
    // therefore widens the box too.
    for (const Command &c : cubics) {
        if (c.kind == Kind::Close) {
            cx = startX;
            cy = startY;
            continue;
        }
        if (c.kind == Kind::MoveTo) {
            startX = c.v[0];
            startY = c.v[1];
        }
        if (c.kind == Kind::CubicTo) {
            CubicExtremes(cx, c.v[0], c.v[2], c.v[4], box.x1, box.x2);
            CubicExtremes(cy, c.v[1], c.v[3], c.v[5], box.y1, box.y2);
            cx = c.v[4];
            cy = c.v[5];
        } else {
            cx = c.v[0];
            cy = c.v[1];
        }
        include(cx, cy);
        any = true;
    }
    // A path of only Close commands adds no point and gets the empty box.
    return any ? box : TRectF{};
}
