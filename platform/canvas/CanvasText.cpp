#include "CanvasText.h"

#include "AsciiCase.h"
#include "ByteReader.h"
#include "FontFamilyList.h"
#include "GlyphIterator.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainterPath>
#include <QTextLayout>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace {

// Qt keeps layout positions in 26.6 fixed point, which wraps past 2^25 pixels; a piece of
// this many clusters stays far below that at any reference size.
constexpr int MaxClustersPerPiece = 2048;
// Near the end of a piece a blank is the preferred place to cut, so that no kerning pair or
// joined script is cut apart.
constexpr int LookForBlankAfter = MaxClustersPerPiece - 128;
// Resolved font sets kept; a document naming ever new families cannot grow the cache further.
constexpr size_t MaxCachedFontSets = 256;
// Families of one list looked up, once each whatever its spelling, and faces a list resolves to:
// every cluster of a text is tried in each face until one has it, so a long list would cost its
// length for every character. Lists written by hand name a handful.
constexpr size_t MaxFamiliesLookedUp = 32;
constexpr size_t MaxFacesPerList = 16;
// Shaping size when no face tells its own units per em.
constexpr int DefaultReferencePixels = 2048;
// Glyph boxes and outlines kept, and the outline points they may hold (24 bytes each): a few
// scripts' worth of glyphs in several faces. Past either bound the cache starts anew.
constexpr size_t MaxKeptGlyphs = 16384;
constexpr size_t MaxKeptOutlinePoints = size_t{1} << 20;

// One face a cluster can be drawn in.
struct FontChoice {
    QFont font; // no merging: a character the face lacks comes out as glyph 0
    QRawFont face;
};

std::atomic<uint64_t> facesMade{0};

} // namespace

// What a family list and a style resolve to.
struct FontSet {
    std::vector<FontChoice> choices; // listed families in order, each styled, then upright
    QFont fallback;                  // Qt's own fallback over the listed families
    QRawFont primary;                // metrics and decoration bars
    double primaryPixels = DefaultReferencePixels;
    bool outlinesClockwise = false;
};

namespace {

QFont::StyleHint HintForGeneric(const std::string &keyword)
{
    if (keyword == "serif")
        return QFont::Serif;
    if (keyword == "monospace")
        return QFont::Monospace;
    if (keyword == "cursive")
        return QFont::Cursive;
    if (keyword == "fantasy")
        return QFont::Fantasy;
    return QFont::SansSerif;
}

void PrepareForShaping(QFont &font, TFontStyle style, bool italic)
{
    font.setWeight(style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
}

// Shaping at a size of one pixel per font unit makes every advance a whole number of pixels:
// Qt cuts advances to 1/64 pixel, which at 100 pixels loses 0.00014 em per glyph.
void SetReferenceSize(QFont &font, const QRawFont &face)
{
    const double unitsPerEm = face.isValid() ? face.unitsPerEm() : DefaultReferencePixels;
    font.setPixelSize(static_cast<int>(std::clamp(unitsPerEm, 16.0, 16384.0)));
}

FontChoice MakeChoice(QFont font)
{
    ++facesMade;
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(DefaultReferencePixels);
    SetReferenceSize(font, QRawFont::fromFont(font));
    return {font, QRawFont::fromFont(font)};
}

// Whether the outer contours of the face's glyphs run clockwise on the screen (y down):
// TrueType outlines do not, PostScript ones do. Bars drawn the same way fill where they
// cross a glyph under the non-zero rule instead of cutting a hole.
bool OutlinesRunClockwise(const QRawFont &face)
{
    const QList<quint32> glyphs = face.glyphIndexesForString(QStringLiteral("l"));
    if (glyphs.isEmpty())
        return false;
    const QList<QPolygonF> contours = GlyphOutline(face, glyphs.front()).toSubpathPolygons();
    if (contours.isEmpty())
        return false;
    double twiceArea = 0;
    const QPolygonF &c = contours.front();
    for (qsizetype i = 0; i < c.size(); ++i) {
        const QPointF &a = c[i], &b = c[(i + 1) % c.size()];
        twiceArea += a.x() * b.y() - b.x() * a.y();
    }
    return twiceArea > 0;
}

// The families of a list that count: each once, the first MaxFamiliesLookedUp of them.
std::vector<TFontFamilyName> CountedFamilies(std::string_view familyList)
{
    std::vector<TFontFamilyName> counted;
    std::unordered_set<std::string> seen;
    for (TFontFamilyName &item : ParseFontFamilyList(familyList)) {
        if (counted.size() >= MaxFamiliesLookedUp)
            break;
        // Family names match whatever their case; a quoted generic keyword names a family.
        if (seen.insert((item.generic ? "g" : "n") + AsciiLowerCase(item.name)).second)
            counted.push_back(std::move(item));
    }
    return counted;
}

std::shared_ptr<const FontSet> ResolveFontSet(const std::vector<TFontFamilyName> &families, TFontStyle style)
{
    auto set = std::make_shared<FontSet>();
    const bool italic = style.Contains(fsItalic);
    QStringList existing;
    QFont::StyleHint fallbackHint = QFont::AnyStyle;
    for (const TFontFamilyName &item : families) {
        if (set->choices.size() >= MaxFacesPerList)
            break;
        const QString name = QString::fromStdString(item.name);
        QFont font;
        if (item.generic) {
            font.setFamilies({name});
            font.setStyleHint(HintForGeneric(item.name));
            if (fallbackHint == QFont::AnyStyle)
                fallbackHint = HintForGeneric(item.name);
        } else {
            if (!QFontDatabase::hasFamily(name))
                continue;
            font.setFamilies({name});
        }
        existing.append(name);
        PrepareForShaping(font, style, italic);
        set->choices.push_back(MakeChoice(font));
        const QFont::Style faceStyle = set->choices.back().face.style();
        if (italic && faceStyle != QFont::StyleNormal) {
            // The upright face, slanted when drawn, for characters only the italic face lacks.
            PrepareForShaping(font, style, false);
            set->choices.push_back(MakeChoice(font));
        }
    }
    // Without a family Qt picks a face of its own, unknown to fontconfig's aliases.
    if (existing.isEmpty())
        existing.append(QStringLiteral("sans-serif"));
    set->fallback.setFamilies(existing);
    set->fallback.setStyleHint(fallbackHint == QFont::AnyStyle ? QFont::SansSerif : fallbackHint);
    PrepareForShaping(set->fallback, style, italic);
    set->fallback.setPixelSize(DefaultReferencePixels);
    SetReferenceSize(set->fallback, QRawFont::fromFont(set->fallback));
    set->primary = set->choices.empty() ? QRawFont::fromFont(set->fallback) : set->choices.front().face;
    set->primaryPixels = set->choices.empty() ? set->fallback.pixelSize() : set->choices.front().font.pixelSize();
    set->outlinesClockwise = OutlinesRunClockwise(set->primary);
    return set;
}

// Joiners, variation selectors and other format characters decide nothing about the face.
bool DecidesFace(char32_t c)
{
    return !(QChar::category(c) == QChar::Other_Format || (c >= 0xFE00 && c <= 0xFE0F) ||
             (c >= 0xE0100 && c <= 0xE01EF));
}

// The index of the first choice whose face has every character of the cluster, the number of
// choices for the fallback, or -1 when the cluster holds no character that decides.
int ChooseFace(const FontSet &set, const QString &text, const TGlyphInfo &glyph)
{
    auto covers = [&](const QRawFont &face) {
        bool decided = false;
        for (int i = glyph.textIndex; i < glyph.textIndex + glyph.textLength; ++i) {
            char32_t c = text[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < glyph.textIndex + glyph.textLength)
                c = QChar::surrogateToUcs4(text[i], text[i + 1]), ++i;
            if (!DecidesFace(c))
                continue;
            if (!face.supportsCharacter(c))
                return 0;
            decided = true;
        }
        return decided ? 1 : -1;
    };
    for (size_t k = 0; k < set.choices.size(); ++k) {
        const int covered = covers(set.choices[k].face);
        if (covered != 0)
            return covered > 0 ? static_cast<int>(k) : -1;
    }
    return static_cast<int>(set.choices.size());
}

// Clusters shaped together: shown side by side, one level, one face, one stretch of the text.
struct Segment {
    int textStart = 0;
    int textEnd = 0;
    bool rightToLeft = false;
    int choice = 0;
};

std::vector<Segment> Segments(const FontSet &set, const GlyphIterator &glyphs)
{
    std::vector<Segment> segments;
    int previousChoice = 0, clusters = 0;
    const TGlyphInfo *previous = nullptr;
    for (const TGlyphInfo &g : glyphs) {
        int choice = ChooseFace(set, glyphs.Text(), g);
        if (choice < 0)
            choice = previousChoice;
        const bool adjacent = previous && (g.rightToLeft ? g.textIndex + g.textLength == previous->textIndex
                                                         : previous->textIndex + previous->textLength == g.textIndex);
        const bool pieceFull =
            clusters >= MaxClustersPerPiece ||
            (clusters >= LookForBlankAfter && glyphs.Text()[previous->textIndex] == QLatin1Char(' '));
        if (previous && adjacent && !pieceFull && g.bidiLevel == previous->bidiLevel && choice == previousChoice) {
            Segment &s = segments.back();
            s.textStart = std::min(s.textStart, g.textIndex);
            s.textEnd = std::max(s.textEnd, g.textIndex + g.textLength);
            ++clusters;
        } else {
            segments.push_back({g.textIndex, g.textIndex + g.textLength, g.rightToLeft, choice});
            clusters = 1;
        }
        previous = &g;
        previousChoice = choice;
    }
    return segments;
}

// Shapes one segment with its pen at `pen` em; returns its advance in em.
double ShapeSegment(const QString &text, const Segment &segment, const QFont &font, bool italic, double pen,
                    bool withGlyphs, ShapedText &result)
{
    QTextLayout layout(text.mid(segment.textStart, segment.textEnd - segment.textStart), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(segment.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return 0;
    }
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const double pixelsPerEm = font.pixelSize();
    if (withGlyphs) {
        for (const QGlyphRun &run : layout.glyphRuns()) {
            ShapedGlyphRun shaped;
            shaped.font = run.rawFont();
            shaped.pixelsPerEm = pixelsPerEm;
            shaped.slanted = italic && shaped.font.style() == QFont::StyleNormal;
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            shaped.glyphs.assign(indexes.begin(), indexes.end());
            shaped.positions.reserve(positions.size());
            for (const QPointF &p : positions)
                shaped.positions.emplace_back(pen + p.x() / pixelsPerEm, (p.y() - line.ascent()) / pixelsPerEm);
            result.runs.push_back(std::move(shaped));
        }
    }
    return line.horizontalAdvance() / pixelsPerEm;
}

// What a face gives for one of its glyphs, each part loaded when first asked for.
struct KeptGlyph {
    std::optional<QRectF> box;
    std::optional<QPainterPath> outline;
};

struct GlyphKey {
    QRawFont face; // its engine fixes size, hinting and synthetic styles
    quint32 glyph;
    bool operator==(const GlyphKey &) const = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey &key) const noexcept { return qHash(key.face, key.glyph); }
};

class GlyphCache {
public:
    template <typename Part, typename Load>
    Part Get(const QRawFont &face, quint32 glyph, std::optional<Part> KeptGlyph::*part, Load load)
    {
        {
            const std::lock_guard lock(mutex_);
            if (auto found = glyphs_.find({face, glyph}); found != glyphs_.end() && (found->second.*part))
                return *(found->second.*part);
        }
        // Loaded outside the lock: FreeType may take long, and another thread may load the same.
        Part loaded = load();
        const std::lock_guard lock(mutex_);
        if constexpr (std::is_same_v<Part, QPainterPath>)
            points_ += static_cast<size_t>(loaded.elementCount());
        if (glyphs_.size() >= MaxKeptGlyphs || points_ > MaxKeptOutlinePoints) {
            glyphs_.clear();
            points_ = 0;
        }
        glyphs_[{face, glyph}].*part = loaded;
        return loaded;
    }

private:
    std::mutex mutex_;
    std::unordered_map<GlyphKey, KeptGlyph, GlyphKeyHash> glyphs_;
    size_t points_ = 0;
};

GlyphCache &KeptGlyphs()
{
    static GlyphCache cache;
    return cache;
}

int16_t ReadInt16BE(const QByteArray &table, int offset)
{
    if (offset + 2 > table.size())
        return 0;
    return static_cast<int16_t>(LoadU16BE(reinterpret_cast<const uint8_t *>(table.constData()) + offset));
}

// The left and right ends of the glyphs' ink, in em; empty when no glyph has ink.
std::pair<double, double> InkExtent(const ShapedText &text)
{
    double left = HUGE_VAL, right = -HUGE_VAL;
    for (const ShapedGlyphRun &run : text.runs) {
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            const QRectF b = GlyphBox(run.font, run.glyphs[i]);
            if (b.isEmpty())
                continue;
            const double slant = run.slanted ? SyntheticObliqueShear : 0;
            // The slant moves the top of a glyph right and its bottom left.
            left = std::min(left, run.positions[i].x() + (b.left() - slant * b.bottom()) / run.pixelsPerEm);
            right = std::max(right, run.positions[i].x() + (b.right() - slant * b.top()) / run.pixelsPerEm);
        }
    }
    return {left, right};
}

// The bars as OpenType places them vertically: the underline's top at the "post" table's
// position with its thickness, the strike-out's top at the "OS/2" table's position with its
// size. The underline runs along the text's advance; the strike-out across the glyphs' ink,
// as Pango draws it (so blanks at either end are not struck).
void AddDecorationBars(const FontSet &set, TFontStyle style, ShapedText &result)
{
    const double unitsPerEm = set.primary.isValid() ? set.primary.unitsPerEm() : 0;
    if (unitsPerEm <= 0 || result.width <= 0)
        return;
    auto addBar = [&](double left, double right, const QByteArray &table, int positionOffset, int sizeOffset) {
        const double top = -ReadInt16BE(table, positionOffset) / unitsPerEm;
        const double size = ReadInt16BE(table, sizeOffset) / unitsPerEm;
        if (size > 0 && right > left)
            result.bars.emplace_back(left, top, right - left, size);
    };
    if (style.Contains(fsUnderline))
        addBar(0, result.width, set.primary.fontTable("post"), 8, 10);
    if (style.Contains(fsStrikeOut)) {
        const auto [left, right] = InkExtent(result);
        addBar(left, right, set.primary.fontTable("OS/2"), 28, 26);
    }
}

} // namespace

bool CanShapeText()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

std::shared_ptr<const FontSet> ResolveFonts(std::string_view familyList, TFontStyle style)
{
    // Keyed by the families that count, so that a long list is held once, in short.
    const std::vector<TFontFamilyName> families = CountedFamilies(familyList);
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, std::shared_ptr<const FontSet>> cache;
    const std::lock_guard lock(mutex);
    auto key = std::make_pair(JoinFontFamilyList(families),
                              (style.Contains(fsBold) ? 1 : 0) + (style.Contains(fsItalic) ? 2 : 0));
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    if (cache.size() >= MaxCachedFontSets)
        cache.clear();
    return cache.emplace(std::move(key), ResolveFontSet(families, style)).first->second;
}

uint64_t FontFacesMade()
{
    return facesMade;
}

ShapedText ShapeText(std::string_view utf8, const FontSet &fonts, TFontStyle style, TFontBidiMode direction,
                     bool withGlyphs)
{
    ShapedText result;
    if (!CanShapeText())
        return result;
    const FontSet *set = &fonts;
    if (set->primary.isValid()) {
        result.ascent = set->primary.ascent() / set->primaryPixels;
        result.descent = set->primary.descent() / set->primaryPixels;
    }
    const GlyphIterator glyphs(utf8, direction);
    const bool italic = style.Contains(fsItalic);
    for (const Segment &segment : Segments(*set, glyphs)) {
        const size_t choice = static_cast<size_t>(segment.choice);
        const QFont &font = choice < set->choices.size() ? set->choices[choice].font : set->fallback;
        result.width += ShapeSegment(glyphs.Text(), segment, font, italic, result.width, withGlyphs, result);
    }
    if (withGlyphs)
        AddDecorationBars(*set, style, result);
    result.barsClockwise = set->outlinesClockwise;
    return result;
}

QRectF GlyphBox(const QRawFont &face, quint32 glyph)
{
    return KeptGlyphs().Get(face, glyph, &KeptGlyph::box, [&] { return face.boundingRect(glyph); });
}

QPainterPath GlyphOutline(const QRawFont &face, quint32 glyph)
{
    return KeptGlyphs().Get(face, glyph, &KeptGlyph::outline, [&] { return face.pathForGlyph(glyph); });
}
