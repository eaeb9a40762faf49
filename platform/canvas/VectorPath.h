#pragma once

#include "AffineMatrix.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// A rectangle of single-precision corners: x1, y1 top left, x2, y2 bottom right.
struct TRectF {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const TRectF &) const = default;
};

// A drawing path kept as its commands in absolute coordinates, as SVG path data describes
// them: curves and arcs stay curves and arcs until the path is drawn.
class VectorPath {
public:
    enum class Kind { MoveTo, LineTo, CubicTo, QuadTo, ArcTo, Close };
    // Coordinates in order: lines and moves x y; cubics x1 y1 x2 y2 x y; quadratics x1 y1 x y;
    // arcs rx ry rotation-in-degrees large-arc sweep x y.
    // Plain data without member initialisers, so that vectors of millions of commands grow by
    // copying bytes; brace initialisation sets the coordinates not given to 0.
    struct Command {
        Kind kind;
        std::array<float, 7> v;
        bool operator==(const Command &) const = default;
    };

    VectorPath() = default;
    explicit VectorPath(std::string_view svgPathData) { SetSvgString(svgPathData); }

    // Replaces the commands with those of SVG path data. Reading stops at the first syntax
    // error, keeping the commands before it; data that does not start with a move gives none.
    void SetSvgString(std::string_view svgPathData);
    // Absolute commands with each number in its shortest exact text; SetSvgString reads it
    // back into the same commands.
    std::string SvgString() const;

    const std::vector<Command> &Commands() const { return commands_; }
    bool Empty() const { return commands_.empty(); }
    void Clear()
    {
        commands_.clear();
        arcsAndQuadratics_ = 0;
    }

    // Every command added from now on has its coordinates and radii multiplied by `scale`.
    float Scale() const { return scale_; }
    void SetScale(float scale) { scale_ = scale; }
    // Adds the other path's commands through this path's scale.
    void AppendPath(const VectorPath &other);

    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void cubicTo(float x1, float y1, float x2, float y2, float x, float y);
    void quadTo(float x1, float y1, float x, float y);
    void arcTo(float rx, float ry, float rotationDegrees, bool largeArc, bool sweep, float x, float y);
    void closePath();

    // The smallest rectangle holding the path, curves within `deviation`; 0, 0, 0, 0 for
    // an empty path.
    TRectF GetBounds(float deviation) const;

    // Each arc becomes cubics of at most a quarter turn, quadratics become cubics: the path
    // as moves, lines, cubics and closes, as a canvas draws it.
    std::vector<Command> ToCubics() const;
    // True when the commands hold no arc or quadratic, so that they are their own ToCubics.
    bool HoldsOnlyCubicsAndLines() const { return arcsAndQuadratics_ == 0; }

private:
    void Add(Kind kind, std::initializer_list<float> values);

    std::vector<Command> commands_;
    size_t arcsAndQuadratics_ = 0;
    float scale_ = 1;
};
