#include "WmfRenderer.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "Streams.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr int MaxPageSide = 4096;
// Metafiles are small; a bigger file is not read into memory at all.
constexpr int64_t MaxFileSize = int64_t{64} << 20;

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

struct Shape {
    QPainterPath path;
    QPen pen;
    QBrush brush;
};

// The metafile read into shapes in its own logical coordinates.
class MetafileReader {
public:
    explicit MetafileReader(std::span<const uint8_t> bytes) : file_(bytes, "Metafile cut short") {}

    void Read()
    {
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

    std::vector<Shape> shapes;
    // Logical coordinates of the page; its size may be negative when an axis runs the other way.
    std::optional<QRectF> frame;
    // Logical units per inch of the placeable header, 0 without one.
    int unitsPerInch = 0;

private:
    using Object = std::variant<std::monostate, QPen, QBrush>;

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
        objects_.resize(file_.readU16LE());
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
            return AddObject(ReadPen(record));
        case META_CREATEBRUSHINDIRECT:
            return AddObject(ReadBrush(record));
        case META_SELECTOBJECT:
            return SelectObject(record.readU16LE());
        case META_DELETEOBJECT:
            return DeleteObject(record.readU16LE());
        case META_MOVETO:
            position_ = ReadPointYX(record);
            return;
        case META_LINETO: {
            QPainterPath line(position_);
            position_ = ReadPointYX(record);
            line.lineTo(position_);
            return Add(line, false);
        }
        case META_RECTANGLE: {
            QPainterPath box;
            box.addRect(ReadBox(record));
            return Add(box, true);
        }
        case META_ROUNDRECT: {
            const QPointF corner = ReadPointYX(record);
            QPainterPath box;
            box.addRoundedRect(ReadBox(record), std::abs(corner.x()) / 2, std::abs(corner.y()) / 2);
            return Add(box, true);
        }
        case META_ELLIPSE: {
            QPainterPath ellipse;
            ellipse.addEllipse(ReadBox(record));
            return Add(ellipse, true);
        }
        case META_POLYLINE:
        case META_POLYGON: {
            QPainterPath poly;
            poly.addPolygon(ReadPoints(record, ReadCount(record)));
            if (function == META_POLYGON)
                poly.closeSubpath();
            return Add(poly, function == META_POLYGON);
        }
        case META_POLYPOLYGON:
            return Add(ReadPolyPolygon(record), true);
        default:
            if (CreatesOtherObject(function))
                AddObject(std::monostate());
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

    // A new object takes the lowest free slot; with none free it is dropped.
    void AddObject(Object object)
    {
        const auto free = std::find_if(objects_.begin(), objects_.end(), [](const auto &slot) { return !slot; });
        if (free != objects_.end())
            *free = std::move(object);
    }

    void SelectObject(uint16_t index)
    {
        if (index >= objects_.size() || !objects_[index])
            return;
        if (const auto *pen = std::get_if<QPen>(&*objects_[index]))
            pen_ = *pen;
        else if (const auto *brush = std::get_if<QBrush>(&*objects_[index]))
            brush_ = *brush;
    }

    void DeleteObject(uint16_t index)
    {
        if (index < objects_.size())
            objects_[index].reset();
    }

    void Add(QPainterPath path, bool filled)
    {
        path.setFillRule(fillRule_);
        shapes.push_back({std::move(path), pen_, filled ? brush_ : Qt::NoBrush});
    }

    ByteReader file_;
    bool placeable_ = false;
    std::vector<std::optional<Object>> objects_;
    QPen pen_{QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)};
    QBrush brush_{Qt::white};
    Qt::FillRule fillRule_ = Qt::OddEvenFill;
    QPointF windowOrigin_;
    QPointF windowExtent_{1, 1};
    QPointF position_;
};

// The page's size in pixels, before any scaling down.
QSizeF PageSize(const MetafileReader &metafile, const QRectF &frame)
{
    const QSizeF units(std::abs(frame.width()), std::abs(frame.height()));
    if (metafile.unitsPerInch > 0)
        return units * (96.0 / metafile.unitsPerInch);
    return units;
}

QRectF ContentBounds(const std::vector<Shape> &shapes)
{
    QRectF bounds;
    for (const Shape &shape : shapes)
        bounds |= shape.path.boundingRect();
    return bounds;
}

} // namespace

std::optional<TBGRABitmap> RenderWmf(std::span<const uint8_t> bytes)
{
    MetafileReader metafile(bytes);
    try {
        metafile.Read();
    } catch (const Exception &) {
        return std::nullopt;
    }
    const QRectF frame = metafile.frame.value_or(ContentBounds(metafile.shapes));
    QSizeF size = PageSize(metafile, frame);
    if (size.width() > MaxPageSide || size.height() > MaxPageSide)
        size.scale(MaxPageSide, MaxPageSide, Qt::KeepAspectRatio);
    const int width = static_cast<int>(std::nearbyint(size.width()));
    const int height = static_cast<int>(std::nearbyint(size.height()));
    if (width <= 0 || height <= 0)
        return std::nullopt;

    QImage page(width, height, QImage::Format_RGBA8888);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width / frame.width(), height / frame.height());
    painter.translate(-frame.topLeft());
    for (const Shape &shape : metafile.shapes) {
        painter.setPen(shape.pen);
        painter.setBrush(shape.brush);
        painter.drawPath(shape.path);
    }
    painter.end();
    return TBGRABitmap::FromQImage(page);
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
