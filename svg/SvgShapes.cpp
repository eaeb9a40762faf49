/*
 * Draws and traces the basic SVG shapes on a 2D canvas, and appends new shapes to a content list.
 * Rectangle, circle and ellipse resolve their lengths into the requested unit in Geometry, which
 * both DrawContent and TracePath use to skip sizes that are invalid or out of float range.
 * DrawContent builds a fresh path, prepares gradients over the shape's box, fills and strokes,
 * then drops the gradients. Polygons, polylines and paths keep their coordinates in user units and
 * draw through TSVGUserUnitShape, which scales the canvas for other units. Their bounding boxes
 * are cached until SetPoints or SetD clears the cache.
 */
#include "SvgShapes.h"

#include "SvgParser.h"

#include <cmath>

namespace {

// Every coordinate of the path within the single range: relative commands add up.
bool PathIsFinite(const VectorPath &path)
{
    for (const VectorPath::Command &command : path.Commands()) {
        for (float v : command.v) {
            if (!std::isfinite(v))
                return false;
        }
    }
    return true;
}

// The coordinates taken in pairs; an odd last one is dropped.
std::vector<TPointF> PointsFromCoordinates(const std::vector<float> &coordinates)
{
    std::vector<TPointF> points;
    points.reserve(coordinates.size() / 2);
    // Testing i + 1 < size avoids underflow on an empty list. For example, 5 numbers give 2
    // points.
    for (size_t i = 0; i + 1 < coordinates.size(); i += 2)
        points.push_back({coordinates[i], coordinates[i + 1]});
    return points;
}

} // namespace

// --- TSVGRectangle ---

bool TSVGRectangle::Geometry(TCSSUnit unit, float &x, float &y, float &w, float &h, float &rx, float &ry) const
{
    const TCSSUnitConverter &units = Units();
    x = units.ConvertWidth(GetX(), unit).value;
    y = units.ConvertHeight(GetY(), unit).value;
    w = units.ConvertWidth(GetWidth(), unit).value;
    h = units.ConvertHeight(GetHeight(), unit).value;
    // SVG's rule, which optimised files rely on: a missing radius equals the given one, taken
    // once that one is resolved against its own axis (a percentage of the width is not one of the height).
    const bool hasRx = HasAttribute("rx"), hasRy = HasAttribute("ry");
    rx = units.ConvertWidth(GetRX(), unit).value;
    ry = units.ConvertHeight(GetRY(), unit).value;
    if (hasRx && !hasRy)
        ry = rx;
    else if (hasRy && !hasRx)
        rx = ry;
    // The far corner is summed in double, so that x = 3e38 with w = 1e38 reaches FitInSingles
    // instead of overflowing float first. A zero or negative width or height draws nothing.
    return w > 0 && h > 0 && FitInSingles({double(x) + w, double(y) + h});
}

void TSVGRectangle::DrawContent(Canvas2D &canvas, TCSSUnit unit)
{
    float x, y, w, h, rx, ry;
    // A shape with neither fill nor stroke returns before any geometry is computed.
    if ((IsFillNone() && IsStrokeNone()) || !Geometry(unit, x, y, w, h, rx, ry))
        return;
    canvas.beginPath();
    canvas.roundRect(x, y, w, h, rx, ry);
    // Gradients are prepared over the rectangle's own box, x and y with sizes w and h, after the
    // path is built.
    PrepareGradients(canvas, unit, {x, y}, w, h);
    FillAndStroke(canvas, unit);
    DropCanvasGradients();
}

void TSVGRectangle::TracePath(Canvas2D &canvas, TCSSUnit unit)
{
    float x, y, w, h, rx, ry;
    // Tracing adds to the caller's current path without beginPath, so several traced shapes join
    // into one outline.
    if (Geometry(unit, x, y, w, h, rx, ry))
        canvas.roundRect(x, y, w, h, rx, ry);
}

void TSVGRectangle::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElementWithGradient::ConvertLengthsToUnit(unit);
    // The radius of a circle goes in the third list, as it does through ConvertOrtho in Geometry,
    // because a radius belongs to neither axis.
    ConvertLengthAttributes(unit, {"x", "width", "rx"}, {"y", "height", "ry"}, {});
}

// --- TSVGCircle ---

bool TSVGCircle::Geometry(TCSSUnit unit, float &cx, float &cy, float &r) const
{
    cx = Units().ConvertWidth(GetCX(), unit).value;
    cy = Units().ConvertHeight(GetCY(), unit).value;
    r = Units().ConvertOrtho(GetR(), unit).value;
    // The test r >= 0 admits a radius of 0. The reach of each edge and the diameter are computed
    // in double, so cx = 3e38 with r = 1e38 gives 4e38 and the circle is skipped.
    return r >= 0 && FitInSingles({std::abs(double(cx)) + r, std::abs(double(cy)) + r, 2.0 * r});
}

void TSVGCircle::DrawContent(Canvas2D &canvas, TCSSUnit unit)
{
    float cx, cy, r;
    if ((IsFillNone() && IsStrokeNone()) || !Geometry(unit, cx, cy, r))
        return;
    canvas.beginPath();
    canvas.arc(cx, cy, r);
    // The gradient box is the bounding square that starts at cx - r, cy - r, with side 2r.
    PrepareGradients(canvas, unit, {cx - r, cy - r}, 2 * r, 2 * r);
    FillAndStroke(canvas, unit);
    DropCanvasGradients();
}

void TSVGCircle::TracePath(Canvas2D &canvas, TCSSUnit unit)
{
    float cx, cy, r;
    if (Geometry(unit, cx, cy, r))
        canvas.arc(cx, cy, r);
}

void TSVGCircle::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElementWithGradient::ConvertLengthsToUnit(unit);
    ConvertLengthAttributes(unit, {"cx"}, {"cy"}, {"r"});
}

// --- TSVGEllipse ---

bool TSVGEllipse::Geometry(TCSSUnit unit, float &cx, float &cy, float &rx, float &ry) const
{
    cx = Units().ConvertWidth(GetCX(), unit).value;
    cy = Units().ConvertHeight(GetCY(), unit).value;
    rx = Units().ConvertWidth(GetRX(), unit).value;
    ry = Units().ConvertHeight(GetRY(), unit).value;
    return rx >= 0 && ry >= 0 &&
           FitInSingles({std::abs(double(cx)) + rx, std::abs(double(cy)) + ry, 2.0 * rx, 2.0 * ry});
}

void TSVGEllipse::DrawContent(Canvas2D &canvas, TCSSUnit unit)
{
    float cx, cy, rx, ry;
    if ((IsFillNone() && IsStrokeNone()) || !Geometry(unit, cx, cy, rx, ry))
        return;
    canvas.beginPath();
    canvas.ellipse(cx, cy, rx, ry);
    // The gradient box is the bounding rectangle that starts at cx - rx, cy - ry, with size 2rx by
    // 2ry.
    PrepareGradients(canvas, unit, {cx - rx, cy - ry}, 2 * rx, 2 * ry);
    FillAndStroke(canvas, unit);
    DropCanvasGradients();
}

void TSVGEllipse::TracePath(Canvas2D &canvas, TCSSUnit unit)
{
    float cx, cy, rx, ry;
    if (Geometry(unit, cx, cy, rx, ry))
        canvas.ellipse(cx, cy, rx, ry);
}

void TSVGEllipse::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElementWithGradient::ConvertLengthsToUnit(unit);
    ConvertLengthAttributes(unit, {"cx", "rx"}, {"cy", "ry"}, {});
}

// --- TSVGLine ---

void TSVGLine::DrawContent(Canvas2D &canvas, TCSSUnit unit)
{
    // A line has no fill step, so only a missing stroke skips it. No gradients are prepared.
    if (IsStrokeNone())
        return;
    PrepareStroke(canvas, unit);
    canvas.beginPath();
    canvas.moveTo(Units().ConvertWidth(GetX1(), unit).value, Units().ConvertHeight(GetY1(), unit).value);
    canvas.lineTo(Units().ConvertWidth(GetX2(), unit).value, Units().ConvertHeight(GetY2(), unit).value);
    canvas.stroke();
}

void TSVGLine::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElement::ConvertLengthsToUnit(unit);
    ConvertLengthAttributes(unit, {"x1", "x2"}, {"y1", "y2"}, {});
}

// --- TSVGUserUnitShape ---

void TSVGUserUnitShape::DrawContent(Canvas2D &canvas, TCSSUnit unit)
{
    if (IsFillNone() && IsStrokeNone())
        return;
    // In any other unit, the shape draws itself again in user units under a scale of one user unit
    // in that unit. For example, if one user unit were 2 units of the target, the canvas would
    // scale by 2 and the coordinates would stay as written. The restorer puts the transform back
    // when it leaves scope.
    if (unit != TCSSUnit::cuCustom) {
        CanvasTransformRestorer restorer(canvas);
        canvas.scale(Units().ConvertWidth(1, TCSSUnit::cuCustom, unit),
                     Units().ConvertHeight(1, TCSSUnit::cuCustom, unit));
        DrawContent(canvas, TCSSUnit::cuCustom);
        return;
    }
    canvas.beginPath();
    // When AddOutline finds nothing to draw (no points, or an empty or non-finite path), the
    // method returns before any paint.
    if (!AddOutline(canvas, false))
        return;
    if (NeedsBoundingBox()) {
        const TRectF box = GetBoundingBox();
        // The box sizes are taken in double and made absolute, then must fit in float before
        // gradients are prepared against them. Shapes that need no box skip this step.
        const double width = std::abs(double(box.x2) - box.x1), height = std::abs(double(box.y2) - box.y1);
        if (!FitInSingles({width, height}))
            return;
        PrepareGradients(canvas, TCSSUnit::cuCustom, {box.x1, box.y1}, float(width), float(height));
    }
    FillAndStroke(canvas, TCSSUnit::cuCustom);
    DropCanvasGradients();
}

void TSVGUserUnitShape::TracePath(Canvas2D &canvas, TCSSUnit unit)
{
    CanvasTransformRestorer restorer(canvas);
    // Unlike DrawContent, tracing scales in place rather than calling itself again.
    if (unit != TCSSUnit::cuCustom)
        canvas.scale(Units().ConvertWidth(1, TCSSUnit::cuCustom, unit),
                     Units().ConvertHeight(1, TCSSUnit::cuCustom, unit));
    AddOutline(canvas, true);
}

// --- TSVGPolypoints ---

std::unique_ptr<TSVGPolypoints> TSVGPolypoints::Create(XmlDocument &document, TCSSUnitConverter *units, bool closed,
                                                       TSVGDataLink *dataLink)
{
    // The tag chosen here is what IsClosed reads back later, so whether the shape is closed
    // depends only on the element name.
    return CreateForNode<TSVGPolypoints>(document.CreateElement(closed ? "polygon" : "polyline"), units, dataLink);
}

bool TSVGPolypoints::IsClosed() const
{
    return XmlElement().name() == std::string_view("polygon");
}

std::vector<TPointF> TSVGPolypoints::GetPoints() const
{
    TSVGParser parser(GetAttribute("points"));
    std::vector<float> numbers;
    // Stops at the first unreadable token rather than skipping it. For example, "1 2 x 3 4" gives
    // only the point (1,2).
    while (!parser.Done()) {
        const float value = parser.ParseFloat();
        if (parser.NumberError())
            break;
        numbers.push_back(value);
    }
    return PointsFromCoordinates(numbers);
}

void TSVGPolypoints::SetPoints(const std::vector<TPointF> &points)
{
    std::string text;
    for (const TPointF &p : points) {
        // Writes x and y as separate numbers, each joined to the last by a single space, so two
        // points give four numbers.
        for (float v : {p.x, p.y}) {
            if (!text.empty())
                text += ' ';
            text += TCSSUnitConverter::FormatFloat(v);
        }
    }
    WriteAttribute("points", text);
    // Clears the cached box and at once recomputes it from the text just written, so it matches
    // what GetPoints will read.
    boxValid_ = false;
    GetBoundingBox();
}

TRectF TSVGPolypoints::GetBoundingBox()
{
    if (boxValid_)
        return box_;
    const std::vector<TPointF> points = GetPoints();
    box_ = {};
    // With fewer than two points the box stays empty. From two points on, it starts at the first
    // point and widens to take in every point.
    if (points.size() >= 2) {
        box_ = {points[0].x, points[0].y, points[0].x, points[0].y};
        for (const TPointF &p : points) {
            box_.x1 = std::min(box_.x1, p.x);
            box_.y1 = std::min(box_.y1, p.y);
            box_.x2 = std::max(box_.x2, p.x);
            box_.y2 = std::max(box_.y2, p.y);
        }
    }
    boxValid_ = true;
    return box_;
}

bool TSVGPolypoints::AddOutline(Canvas2D &canvas, bool traced)
{
    const std::vector<TPointF> points = GetPoints();
    if (points.empty())
        return false;
    // When tracing, moveTo starts a new subpath at the first point. When drawing, the lineTo calls
    // go onto the path that DrawContent has just begun. Only the drawn outline of a polygon is
    // closed.
    if (traced)
        canvas.moveTo(points.front());
    for (const TPointF &p : points)
        canvas.lineTo(p);
    if (!traced && IsClosed())
        canvas.closePath();
    return true;
}

// --- TSVGPath ---

void TSVGPath::StoreInXml()
{
    // Rewrites "d" only once the path object exists, adding the attribute if it is absent.
    if (path_) {
        pugi::xml_node node = XmlElement();
        pugi::xml_attribute d = node.attribute("d");
        if (!d)
            d = node.append_attribute("d");
        d.set_value(path_->SvgString().c_str());
    }
}

VectorPath &TSVGPath::GetPath()
{
    // Parsed from "d" on first use. After that, the object rather than the attribute holds the
    // data.
    if (!path_)
        path_ = std::make_unique<VectorPath>(GetAttribute("d"));
    return *path_;
}

std::string TSVGPath::GetD() const
{
    // Reads from whichever holds the data: the object once it exists, otherwise the attribute.
    return path_ ? path_->SvgString() : GetAttribute("d");
}

void TSVGPath::SetD(std::string_view data)
{
    if (path_)
        path_->SetSvgString(data);
    else
        WriteAttribute("d", data);
    // Either way, the cached box no longer matches the data.
    boxValid_ = false;
}

TRectF TSVGPath::GetBoundingBox()
{
    if (!boxValid_) {
        box_ = GetPath().GetBounds(0.1f);
        boxValid_ = true;
    }
    return box_;
}

bool TSVGPath::AddOutline(Canvas2D &canvas, bool)
{
    const VectorPath &path = GetPath();
    // An empty path, or one with any non-finite coordinate, draws nothing.
    if (path.Empty() || !PathIsFinite(path))
        return false;
    canvas.addPath(path);
    return true;
}

// --- Appenders of the content list ---

TSVGLine &TSVGContent::AppendLine(float x1, float y1, float x2, float y2, TCSSUnit unit)
{
    // Each appender creates the element and then writes its lengths together with the given unit.
    TSVGLine &line = AppendElement<TSVGLine>();
    line.SetX1({x1, unit});
    line.SetY1({y1, unit});
    line.SetX2({x2, unit});
    line.SetY2({y2, unit});
    return line;
}

TSVGLine &TSVGContent::AppendLine(TPointF p1, TPointF p2, TCSSUnit unit)
{
    return AppendLine(p1.x, p1.y, p2.x, p2.y, unit);
}

TSVGCircle &TSVGContent::AppendCircle(float cx, float cy, float r, TCSSUnit unit)
{
    TSVGCircle &circle = AppendElement<TSVGCircle>();
    circle.SetCX({cx, unit});
    circle.SetCY({cy, unit});
    circle.SetR({r, unit});
    return circle;
}

TSVGCircle &TSVGContent::AppendCircle(TPointF centre, float r, TCSSUnit unit)
{
    return AppendCircle(centre.x, centre.y, r, unit);
}

TSVGEllipse &TSVGContent::AppendEllipse(float cx, float cy, float rx, float ry, TCSSUnit unit)
{
    TSVGEllipse &ellipse = AppendElement<TSVGEllipse>();
    ellipse.SetCX({cx, unit});
    ellipse.SetCY({cy, unit});
    ellipse.SetRX({rx, unit});
    ellipse.SetRY({ry, unit});
    return ellipse;
}

TSVGEllipse &TSVGContent::AppendEllipse(TPointF centre, TPointF radius, TCSSUnit unit)
{
    return AppendEllipse(centre.x, centre.y, radius.x, radius.y, unit);
}

TSVGRectangle &TSVGContent::AppendRect(float x, float y, float width, float height, TCSSUnit unit)
{
    TSVGRectangle &rect = AppendElement<TSVGRectangle>();
    rect.SetX({x, unit});
    rect.SetY({y, unit});
    rect.SetWidth({width, unit});
    rect.SetHeight({height, unit});
    return rect;
}

TSVGRectangle &TSVGContent::AppendRect(TPointF origin, TPointF size, TCSSUnit unit)
{
    return AppendRect(origin.x, origin.y, size.x, size.y, unit);
}

TSVGRectangle &TSVGContent::AppendRoundRect(float x, float y, float width, float height, float rx, float ry,
                                            TCSSUnit unit)
{
    TSVGRectangle &rect = AppendRect(x, y, width, height, unit);
    rect.SetRX({rx, unit});
    rect.SetRY({ry, unit});
    return rect;
}

TSVGRectangle &TSVGContent::AppendRoundRect(TPointF origin, TPointF size, TPointF radius, TCSSUnit unit)
{
    return AppendRoundRect(origin.x, origin.y, size.x, size.y, radius.x, radius.y, unit);
}

TSVGPath &TSVGContent::AppendPath(std::string_view data, TCSSUnit unit)
{
    // Data in any other unit is parsed into a path and passed to the overload that scales. Only
    // data already in user units is stored as text.
    if (unit != TCSSUnit::cuCustom)
        return AppendPath(VectorPath(data), unit);
    TSVGPath &path = AppendElement<TSVGPath>();
    path.SetD(data);
    return path;
}

TSVGPath &TSVGContent::AppendPath(const VectorPath &source, TCSSUnit unit)
{
    TSVGPath &path = AppendElement<TSVGPath>();
    VectorPath &own = path.GetPath();
    // The scale from the given unit to user units is set before AppendPath. Only the horizontal
    // factor is computed, and it is used for both axes.
    own.SetScale(units_->ConvertWidth(1, unit, TCSSUnit::cuCustom));
    own.AppendPath(source);
    return path;
}

TSVGPolypoints &TSVGContent::AppendPolygon(const std::vector<float> &coordinates, TCSSUnit unit)
{
    return AppendPolygon(PointsFromCoordinates(coordinates), unit);
}

TSVGPolypoints &TSVGContent::AppendPolygon(const std::vector<TPointF> &points, TCSSUnit unit)
{
    auto polygon = TSVGPolypoints::Create(Document(), units_, true, dataLink_);
    // The points are converted to user units before SetPoints, because "points" is written without
    // units.
    std::vector<TPointF> converted;
    converted.reserve(points.size());
    for (const TPointF &p : points)
        converted.push_back(units_->ConvertCoord(p, unit, TCSSUnit::cuCustom));
    polygon->SetPoints(converted);
    // The reference is taken before ownership of the polygon moves into the list.
    TSVGPolypoints &appended = *polygon;
    AppendItem({std::move(polygon), {}});
    return appended;
}
