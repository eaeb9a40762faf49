#include "WmfRenderer.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "Streams.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <variant>
#include <vector>

namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr int MaxPageSide = 4096;
// Metafiles are small; a bigger file is not read into memory at all.
constexpr int64_t MaxFileSize = int64_t{64} << 20;
// What the painter may spend on one page, a fraction of a second, in units of about a pixel filled (about a
// nanosecond). A few bytes of record can cover the whole page, so a file of many such records is drawn
// smaller instead.
constexpr double DrawingBudget = double(1 << 28);
// The painter's costs in those units, as measured on Qt's raster engine. Every fill starts at a fixed cost
// whatever its size, the cost of a record that does not shrink with the page. It then blends spans: a row's
// run of the inside, and along a slanting edge, where the pixels are partly covered, each pixel may be a span
// of its own. A fill of about a hundred spans or more is handed to Qt's fill threads in batches, which costs
// every span many times more than blending it at once.
constexpr double FillStart = 1024;
constexpr double SpanCost = 32;
constexpr double HandedSpans = 96;
constexpr double HandedSpanCost = 512;

enum WmfFunction : uint16_t {
    META_EOF = 0x0000,
    META_SETPOLYFILLMODE = 0x0106,
    META_SELECTOBJECT = 0x012D,
    META_DELETEOBJECT = 0x01F0,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
};

// Records that take a slot of the object table although they are not drawn with.
bool CreatesOtherObject(uint16_t function)
{
    constexpr uint16_t palette = 0x00F7, patternBrush = 0x01F9, font = 0x02FB, region = 0x06FF,
                       dibPatternBrush = 0x0142;
    return function == palette || function == patternBrush || function == font || function == region ||
           function == dibPatternBrush;
}

QColor ColorRef(uint32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QPen ReadPen(ByteReader &record)
{
    const uint16_t style = record.readU16LE();
    const int16_t width = record.readI16LE();
    record.Skip(2);
    QPen pen(ColorRef(record.readU32LE()));
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    pen.setStyle(styles[std::min<size_t>(style & 0x0F, std::size(styles) - 1)]);
    // Width 0 is the thinnest line the device draws, whatever the scale.
    pen.setCosmetic(width <= 0);
    pen.setWidthF(width <= 0 ? 1 : width);
    return pen;
}

QBrush ReadBrush(ByteReader &record)
{
    const uint16_t style = record.readU16LE();
    const QColor color = ColorRef(record.readU32LE());
    const uint16_t hatch = record.readU16LE();
    constexpr uint16_t solid = 0, hollow = 1, hatched = 2;
    static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    if (style == solid)
        return QBrush(color);
    if (style == hatched && hatch < std::size(hatches))
        return QBrush(color, hatches[hatch]);
    if (style == hollow)
        return Qt::NoBrush;
    // Pattern brushes are not drawn; grey stands in for their picture.
    return QBrush(Qt::gray);
}

QPointF ReadPointYX(ByteReader &record)
{
    const int16_t y = record.readI16LE();
    const int16_t x = record.readI16LE();
    return QPointF(x, y);
}

// Rectangle records list their edges bottom, right, top, left.
QRectF ReadBox(ByteReader &record)
{
    const QPointF bottomRight = ReadPointYX(record);
    const QPointF topLeft = ReadPointYX(record);
    return QRectF(topLeft, bottomRight).normalized();
}

QPolygonF ReadPoints(ByteReader &record, int count)
{
    QPolygonF points;
    for (int i = 0; i < count; ++i) {
        const int16_t x = record.readI16LE();
        const int16_t y = record.readI16LE();
        points.append(QPointF(x, y));
    }
    return points;
}

int ReadCount(ByteReader &record)
{
    const int16_t count = record.readI16LE();
    CheckedSize::RequireAvailable(uint64_t(std::max<int16_t>(count, 0)) * 4, record.Remaining(),
                                  "Metafile record too short");
    return std::max<int16_t>(count, 0);
}

using ShapeSink = std::function<void(const QPainterPath &, const QPen &, const QBrush &)>;

// The object table: a new object takes the lowest free slot, with none free it is dropped.
class ObjectTable {
public:
    using Object = std::variant<std::monostate, QPen, QBrush>;

    explicit ObjectTable(uint16_t size) : slots_(size)
    {
        std::vector<uint16_t> all(size);
        for (uint16_t i = 0; i < size; ++i)
            all[i] = i;
        free_ = FreeSlots(std::greater<>(), std::move(all));
    }

    void Add(Object object)
    {
        if (free_.empty())
            return;
        slots_[free_.top()] = std::move(object);
        free_.pop();
    }

    void Delete(uint16_t index)
    {
        if (index < slots_.size() && slots_[index]) {
            slots_[index].reset();
            free_.push(index);
        }
    }

    const Object *Find(uint16_t index) const
    {
        return index < slots_.size() && slots_[index] ? &*slots_[index] : nullptr;
    }

private:
    using FreeSlots = std::priority_queue<uint16_t, std::vector<uint16_t>, std::greater<>>;
    std::vector<std::optional<Object>> slots_;
    FreeSlots free_;
};

// Plays the metafile's records once, handing every shape in its own logical coordinates to a sink
// instead of keeping it, so a page costs the file's bytes and not a painter path per record.
class MetafilePlayer {
public:
    explicit MetafilePlayer(std::span<const uint8_t> bytes) : file_(bytes, "Metafile cut short") {}

    void Play(const ShapeSink &sink)
    {
        sink_ = &sink;
        ReadPlaceableHeader();
        ReadHeader();
        while (file_.Remaining() >= 6) {
            const uint32_t words = file_.readU32LE();
            const uint16_t function = file_.readU16LE();
            if (function == META_EOF || words < 3)
                break;
            ByteReader record(file_.readBytes(CheckedSize::Multiply(words - 3, 2)), "Metafile record too short");
            Play(function, record);
        }
    }

    // Logical coordinates of the page; its size may be negative when an axis runs the other way.
    std::optional<QRectF> frame;
    // Logical units per inch of the placeable header, 0 without one.
    int unitsPerInch = 0;

private:
    void ReadPlaceableHeader()
    {
        if (file_.Remaining() < 22 || LoadU32LE(file_.readBytes(4).data()) != PlaceableKey) {
            file_.Seek(0);
            return;
        }
        file_.Skip(2);
        const int16_t left = file_.readI16LE(), top = file_.readI16LE();
        const int16_t right = file_.readI16LE(), bottom = file_.readI16LE();
        unitsPerInch = file_.readU16LE();
        file_.Skip(6);
        frame = QRectF(QPointF(left, top), QPointF(right, bottom));
        placeable_ = true;
    }

    void ReadHeader()
    {
        const uint16_t type = file_.readU16LE();
        const uint16_t headerWords = file_.readU16LE();
        if ((type != 1 && type != 2) || headerWords != 9)
            throw Exception("Not a metafile");
        file_.Skip(6);
        objects_.emplace(file_.readU16LE());
        file_.Skip(6);
    }

    void Play(uint16_t function, ByteReader &record)
    {
        switch (function) {
        case META_SETWINDOWORG:
            windowOrigin_ = ReadPointYX(record);
            return SetWindow();
        case META_SETWINDOWEXT:
            windowExtent_ = ReadPointYX(record);
            return SetWindow();
        case META_SETPOLYFILLMODE:
            fillRule_ = record.readU16LE() == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            return;
        case META_CREATEPENINDIRECT:
            return objects_->Add(ReadPen(record));
        case META_CREATEBRUSHINDIRECT:
            return objects_->Add(ReadBrush(record));
        case META_SELECTOBJECT:
            return SelectObject(record.readU16LE());
        case META_DELETEOBJECT:
            return objects_->Delete(record.readU16LE());
        case META_MOVETO:
            position_ = ReadPointYX(record);
            return;
        case META_LINETO: {
            QPainterPath line(position_);
            position_ = ReadPointYX(record);
            line.lineTo(position_);
            return Draw(line, false);
        }
        case META_RECTANGLE: {
            QPainterPath box;
            box.addRect(ReadBox(record));
            return Draw(box, true);
        }
        case META_ROUNDRECT: {
            const QPointF corner = ReadPointYX(record);
            QPainterPath box;
            box.addRoundedRect(ReadBox(record), std::abs(corner.x()) / 2, std::abs(corner.y()) / 2);
            return Draw(box, true);
        }
        case META_ELLIPSE: {
            QPainterPath ellipse;
            ellipse.addEllipse(ReadBox(record));
            return Draw(ellipse, true);
        }
        case META_POLYLINE:
        case META_POLYGON: {
            QPainterPath poly;
            poly.addPolygon(ReadPoints(record, ReadCount(record)));
            if (function == META_POLYGON)
                poly.closeSubpath();
            return Draw(poly, function == META_POLYGON);
        }
        case META_POLYPOLYGON:
            return Draw(ReadPolyPolygon(record), true);
        default:
            if (CreatesOtherObject(function))
                objects_->Add(std::monostate());
        }
    }

    QPainterPath ReadPolyPolygon(ByteReader &record)
    {
        const int polygons = ReadCount(record) / 2;
        std::vector<int> counts;
        for (int i = 0; i < polygons; ++i)
            counts.push_back(std::max<int16_t>(record.readI16LE(), 0));
        QPainterPath path;
        for (const int count : counts) {
            CheckedSize::RequireAvailable(uint64_t(count) * 4, record.Remaining(), "Metafile record too short");
            path.addPolygon(ReadPoints(record, count));
            path.closeSubpath();
        }
        return path;
    }

    // The window sets the page unless a placeable header already did.
    void SetWindow()
    {
        if (!placeable_)
            frame = QRectF(windowOrigin_, QSizeF(windowExtent_.x(), windowExtent_.y()));
    }

    void SelectObject(uint16_t index)
    {
        const ObjectTable::Object *object = objects_->Find(index);
        if (!object)
            return;
        if (const auto *pen = std::get_if<QPen>(object))
            pen_ = *pen;
        else if (const auto *brush = std::get_if<QBrush>(object))
            brush_ = *brush;
    }

    void Draw(QPainterPath path, bool filled)
    {
        path.setFillRule(fillRule_);
        (*sink_)(path, pen_, filled ? brush_ : QBrush(Qt::NoBrush));
    }

    ByteReader file_;
    const ShapeSink *sink_ = nullptr;
    bool placeable_ = false;
    std::optional<ObjectTable> objects_;
    QPen pen_{QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)};
    QBrush brush_{Qt::white};
    Qt::FillRule fillRule_ = Qt::OddEvenFill;
    QPointF windowOrigin_;
    QPointF windowExtent_{1, 1};
    QPointF position_;
};

// What the painter spends on a shape on the device: a fill for its inside, whose spans are its rows and
// the pixels its edges pass through, over the pixels of its box, and one for its stroke, the outline along
// both sides of each segment, over the pixels the pen covers. An estimate from above, so a page within the
// budget is drawn in about the budget's time. The fills' starts are kept apart: they do not shrink with
// the page.
class DrawingCost {
public:
    DrawingCost(const QTransform &toDevice, const QSizeF &page)
        : toDevice_(toDevice), page_(QPointF(0, 0), page), diagonal_(std::hypot(page.width(), page.height())),
          penScale_(std::max(std::hypot(toDevice.m11(), toDevice.m12()), std::hypot(toDevice.m21(), toDevice.m22())))
    {
    }

    void Add(const QPainterPath &path, const QPen &pen, const QBrush &brush)
    {
        const bool filled = brush.style() != Qt::NoBrush;
        const bool stroked = pen.style() != Qt::NoPen;
        fixed_ += FillStart * (int(filled) + int(stroked));
        const double penWidth = stroked ? (pen.isCosmetic() ? 1.0 : std::max(1.0, pen.widthF() * penScale_)) : 0.0;
        const QRectF reach =
            toDevice_.mapRect(path.controlPointRect()).adjusted(-penWidth, -penWidth, penWidth, penWidth) & page_;
        if (reach.isEmpty())
            return;
        // Curves count by their control polygons, which are never shorter than they are.
        double edgeSpans = 0;
        double length = 0;
        int segments = 0;
        QPointF previous;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            const QPointF point = toDevice_.map(QPointF(element.x, element.y));
            if (!element.isMoveTo()) {
                const QLineF edge(previous, point);
                edgeSpans += EdgeSpans(edge);
                length += std::min(edge.length(), diagonal_);
                ++segments;
            }
            previous = point;
        }
        if (filled)
            AddFill(reach.height() + edgeSpans, reach.width() * reach.height());
        if (stroked)
            AddFill(reach.height() + 2 * (edgeSpans + segments * penWidth), length * penWidth);
    }

    // The fills' starts, and the rest, which shrinks at least as fast as the page's side.
    double Fixed() const { return fixed_; }
    double Scaling() const { return scaling_; }
    // The rest as it would be if no fill were handed to the threads, as on a page small enough.
    double ScalingUnhanded() const { return unhanded_; }

private:
    // A level edge covers each pixel of its row alike, one span.
    double EdgeSpans(const QLineF &edge) const
    {
        const double rows = std::min(std::abs(edge.dy()), page_.height());
        return rows > 0 ? rows + std::min(std::abs(edge.dx()), page_.width()) : 0;
    }

    void AddFill(double spans, double pixels)
    {
        scaling_ += spans * (spans < HandedSpans ? SpanCost : HandedSpanCost) + pixels;
        unhanded_ += spans * SpanCost + pixels;
    }

    QTransform toDevice_;
    QRectF page_;
    double diagonal_;
    double penScale_;
    double fixed_ = 0;
    double scaling_ = 0;
    double unhanded_ = 0;
};

// The page's size in pixels, before any scaling down.
QSizeF PageSize(int unitsPerInch, const QRectF &frame)
{
    const QSizeF units(std::abs(frame.width()), std::abs(frame.height()));
    if (unitsPerInch > 0)
        return units * (96.0 / unitsPerInch);
    return units;
}

QTransform FrameToPage(const QRectF &frame, const QSizeF &page)
{
    return QTransform::fromTranslate(-frame.left(), -frame.top()) *
           QTransform::fromScale(page.width() / frame.width(), page.height() / frame.height());
}

DrawingCost CostOfDrawing(std::span<const uint8_t> bytes, const QRectF &frame, const QSizeF &page)
{
    DrawingCost cost(FrameToPage(frame, page), page);
    MetafilePlayer(bytes).Play(
        [&](const QPainterPath &path, const QPen &pen, const QBrush &brush) { cost.Add(path, pen, brush); });
    return cost;
}

// The page as large as its frame asks, up to the largest side, and smaller where drawing its records at
// that size would cost more than the budget. What the fills' starts leave of the budget goes to the rest of
// the painter's work, which shrinks at least as fast as the page's side. The first correction takes it as
// shrinking with the page's area; the second, where it can, as if the smaller page handed no fill to the
// threads, which would otherwise make it far too small; those after it with the side, up to a few for the
// pens' least widths, which do not shrink. Records whose starts alone take the budget are drawn on the
// smallest page.
QSize DrawnPageSize(std::span<const uint8_t> bytes, const QRectF &frame, QSizeF size)
{
    constexpr int MaxCorrections = 4;
    if (size.width() > MaxPageSide || size.height() > MaxPageSide)
        size.scale(MaxPageSide, MaxPageSide, Qt::KeepAspectRatio);
    const auto rounded = [](const QSizeF &s) {
        return QSize(static_cast<int>(std::nearbyint(s.width())), static_cast<int>(std::nearbyint(s.height())));
    };
    if (rounded(size).isEmpty())
        return {};
    const QSize smallest = rounded(size.scaled(1, 1, Qt::KeepAspectRatioByExpanding));
    DrawingCost cost = CostOfDrawing(bytes, frame, size);
    const double budget = DrawingBudget - cost.Fixed();
    for (int correction = 0; cost.Scaling() > budget; ++correction) {
        if (budget <= 0 || correction == MaxCorrections)
            return smallest;
        const bool unhandedOver = correction == 1 && cost.ScalingUnhanded() > budget;
        const double ratio = budget / (unhandedOver ? cost.ScalingUnhanded() : cost.Scaling());
        size *= correction == 0 ? std::sqrt(ratio) : ratio;
        if (rounded(size).isEmpty())
            return smallest;
        cost = CostOfDrawing(bytes, frame, size);
    }
    return rounded(size);
}

} // namespace

std::optional<TBGRABitmap> RenderWmf(std::span<const uint8_t> bytes)
{
    try {
        MetafilePlayer measure(bytes);
        QRectF contentBounds;
        measure.Play(
            [&](const QPainterPath &path, const QPen &, const QBrush &) { contentBounds |= path.boundingRect(); });
        const QRectF frame = measure.frame.value_or(contentBounds);
        const QSize size = DrawnPageSize(bytes, frame, PageSize(measure.unitsPerInch, frame));
        if (size.isEmpty())
            return std::nullopt;

        QImage page(size, QImage::Format_RGBA8888);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(FrameToPage(frame, size));
        MetafilePlayer(bytes).Play([&](const QPainterPath &path, const QPen &pen, const QBrush &brush) {
            painter.setPen(pen);
            painter.setBrush(brush);
            painter.drawPath(path);
        });
        painter.end();
        return TBGRABitmap::FromQImage(page);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

std::optional<TBGRABitmap> RenderWmfFile(const std::string &fileName)
{
    std::vector<uint8_t> bytes;
    try {
        TFileStream file(fileName, TFileMode::fmOpenRead);
        if (file.Size() > MaxFileSize)
            return std::nullopt;
        bytes.resize(static_cast<size_t>(file.Size()));
        file.ReadBuffer(bytes.data(), file.Size());
    } catch (const Exception &) {
        return std::nullopt;
    }
    return RenderWmf(bytes);
}
