// Text layout: a text's runs and those of its spans measured from its chunk starts, each chunk
// shifted by the text's anchor, then drawn run by run through the owner's fill and stroke.
#include "SvgText.h"

#include "GlyphIterator.h"
#include "TextConversion.h"
#include "Utf8Boundaries.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace {

thread_local TSVGTextBudget *currentBudget = nullptr;

// The canvas takes singles: a value past their range would turn infinite on the way.
bool FitsSingle(double value)
{
    return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max();
}

bool FitsSingle(const TextPoint &p)
{
    return FitsSingle(p.x) && FitsSingle(p.y);
}

bool FitsSingle(const TextBox &box)
{
    return FitsSingle(box.x1) && FitsSingle(box.y1) && FitsSingle(box.x2) && FitsSingle(box.y2) &&
           FitsSingle(box.x2 - box.x1) && FitsSingle(box.y2 - box.y1);
}

TextBox Union(const TextBox &a, const TextBox &b)
{
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Whether the decoration text holds the word, as a whole word.
bool HasDecoration(const std::string &decoration, std::string_view word)
{
    return (" " + decoration + " ").find(" " + std::string(word) + " ") != std::string::npos;
}

// An element's per-character lists in the drawing unit, read once per pass.
struct PositionLists {
    std::vector<double> x, y, dx, dy;
    ArrayOfSingle rotate;

    static std::vector<double> InUnit(const ArrayOfTFloatWithCSSUnit &values)
    {
        std::vector<double> result;
        result.reserve(values.size());
        for (const TFloatWithCSSUnit &value : values)
            result.push_back(value.value);
        return result;
    }

    PositionLists(TSVGText &element, TCSSUnit unit)
        : x(InUnit(element.Units().ConvertWidth(element.GetX(), unit))),
          y(InUnit(element.Units().ConvertHeight(element.GetY(), unit))),
          dx(InUnit(element.Units().ConvertWidth(element.GetDX(), unit))),
          dy(InUnit(element.Units().ConvertHeight(element.GetDY(), unit))), rotate(element.GetRotate())
    {
    }

    // Whether a character at `index` after the first of a run is placed by the lists.
    bool PlacesCharacter(size_t index) const
    {
        return index < x.size() || index < y.size() || (index < dx.size() && dx[index] != 0) ||
               (index < dy.size() && dy[index] != 0);
    }

    // The lists' entries for the character at `index` applied to a pen.
    void Place(size_t index, TextPoint &pen) const
    {
        if (index < x.size())
            pen.x = x[index];
        if (index < y.size())
            pen.y = y[index];
        if (index < dx.size())
            pen.x += dx[index];
        if (index < dy.size())
            pen.y += dy[index];
    }
};

// One cluster of a run drawn on its own.
struct PlacedGlyph {
    std::string text;
    TextPoint pen;
    double advance = 0;
    float rotation = 0;
    // A mirrored cluster without a partner character is drawn reflected.
    bool reflected = false;
};

// Where a run's characters go, found the same way by both passes.
struct RunPlacement {
    bool glyphMode = false;
    std::vector<PlacedGlyph> glyphs;
    double width = 0;
    TextPoint end;
    TextBox box;
};

class TextLayout {
public:
    TextLayout(TSVGText &text, Canvas2D &canvas, TCSSUnit unit) : text_(text), canvas_(canvas), unit_(unit) {}

    void Draw()
    {
        TSVGTextBudget own;
        TSVGTextBudget *budget = TSVGTextBudget::Current();
        parts_ = text_.CollectTextParts(budget ? budget : &own);
        if (parts_.empty())
            return;
        measuredRuns_.resize(parts_.size());
        CanvasStateGuard state(canvas_);
        const size_t last = parts_.size() - 1;
        TextPoint pen;
        parts_[0].ChunkStart = TextPoint{};
        LayoutLevel(text_, 0, 0, last, false, pen);
        const TSVGTextAnchor anchor = text_.GetTextAnchor();
        size_t chunkStart = 0;
        for (size_t i = 1; i <= last + 1; ++i) {
            if (i == last + 1 || parts_[i].ChunkStart) {
                ShiftChunk(chunkStart, i - 1, anchor);
                chunkStart = i;
            }
        }
        for (const TextPart &part : parts_) {
            if (part.Bounds)
                textBox_ = textBox_ ? Union(*textBox_, *part.Bounds) : *part.Bounds;
        }
        if (!textBox_ || !FitsSingle(*textBox_))
            return;
        pen = {};
        LayoutLevel(text_, 0, 0, last, true, pen);
    }

private:
    void LayoutLevel(TSVGText &element, int level, size_t first, size_t last, bool drawing, TextPoint &pen)
    {
        TFontSizeContext fontSize(element, false);
        const PositionLists lists(element, unit_);
        if (!drawing) {
            if (!lists.x.empty())
                pen.x = lists.x[0];
            if (!lists.y.empty())
                pen.y = lists.y[0];
            if (!lists.x.empty() || !lists.y.empty())
                parts_[first].ChunkStart = pen;
        } else if (parts_[first].ChunkStart) {
            pen = *parts_[first].ChunkStart;
        }
        if (!lists.dx.empty())
            pen.x += lists.dx[0];
        if (!lists.dy.empty())
            pen.y += lists.dy[0];
        size_t i = first;
        while (i <= last) {
            TextPart &part = parts_[i];
            if (part.Level > level) {
                size_t end = i;
                while (end < last && (parts_[end + 1].Level > part.Level ||
                                      (parts_[end + 1].Level == part.Level && parts_[end + 1].Owner == part.Owner)))
                    ++end;
                LayoutLevel(*part.Owner, part.Level, i, end, drawing, pen);
                i = end + 1;
                continue;
            }
            if (drawing && part.PenBefore)
                pen = *part.PenBefore;
            else
                part.PenBefore = pen;
            std::optional<TextBox> box;
            if (!part.Text.empty())
                box = LayoutRun(part, lists, drawing, pen);
            if (drawing && part.PenAfter) {
                pen = *part.PenAfter;
            } else if (!drawing) {
                part.PenAfter = pen;
                part.Bounds = box;
            }
            ++i;
        }
    }

    // Start, middle or end of the chunk at its start point; a right-to-left chunk runs left of its
    // start, so its negative width places it as SVG does.
    void ShiftChunk(size_t first, size_t last, TSVGTextAnchor anchor)
    {
        if (anchor == TSVGTextAnchor::staStart || !parts_[last].PenAfter || !parts_[first].ChunkStart)
            return;
        const double width = parts_[last].PenAfter->x - parts_[first].ChunkStart->x;
        const double shift = anchor == TSVGTextAnchor::staMiddle ? -width / 2 : -width;
        for (size_t i = first; i <= last; ++i) {
            TextPart &part = parts_[i];
            for (std::optional<TextPoint> *point : {&part.ChunkStart, &part.PenBefore, &part.PenAfter}) {
                if (*point)
                    (*point)->x += shift;
            }
            if (part.Bounds) {
                part.Bounds->x1 += shift;
                part.Bounds->x2 += shift;
            }
        }
    }

    void SetCanvasFont(TSVGText &owner)
    {
        canvas_.fontEmHeight(owner.Units().ConvertHeight(owner.GetFontSize(), unit_).value);
        canvas_.fontName(owner.GetFontFamily());
        TFontStyle style;
        if (owner.GetFontBold())
            style |= fsBold;
        if (owner.GetFontItalic())
            style |= fsItalic;
        const std::string decoration = owner.GetTextDecoration();
        if (HasDecoration(decoration, "underline"))
            style |= fsUnderline;
        if (HasDecoration(decoration, "line-through"))
            style |= fsStrikeOut;
        canvas_.fontStyle(style);
        canvas_.textBaseline("alphabetic");
    }

    // Glyph by glyph when characters are rotated or placed by the lists past the run's first one.
    static bool NeedsGlyphMode(const TextPart &part, const PositionLists &lists, size_t characters, float &rotation)
    {
        const size_t first = static_cast<size_t>(part.CharIndex);
        const ArrayOfSingle &rotate = lists.rotate;
        bool glyphMode;
        if (!rotate.empty() && first >= rotate.size()) {
            rotation = rotate.back();
            glyphMode = true;
        } else {
            rotation = part.Rotation;
            glyphMode = part.Rotation != 0;
        }
        for (size_t k = first; !glyphMode && k < first + characters && k < rotate.size(); ++k)
            glyphMode = rotate[k] != 0;
        const size_t lastPlaced = std::max({lists.x.size(), lists.y.size(), lists.dx.size(), lists.dy.size()});
        for (size_t k = first + 1; !glyphMode && k < first + characters && k < lastPlaced; ++k)
            glyphMode = lists.PlacesCharacter(k);
        return glyphMode;
    }

    // Each cluster measured once per run, in the run's font, left to right: it is placed alone.
    RunPlacement PlaceGlyphs(const TextPart &part, const PositionLists &lists, float rotation, TextPoint start)
    {
        RunPlacement placement;
        placement.glyphMode = true;
        const std::string &text = part.Text;
        const GlyphIterator glyphs(text, canvas_.direction());
        // Characters before each byte, so a cluster's index in the lists costs nothing to find.
        std::vector<uint32_t> charactersBefore(text.size() + 1);
        uint32_t count = 0;
        for (size_t b = 0; b < text.size(); ++b) {
            charactersBefore[b] = count;
            if (!IsUtf8ContinuationByte(text[b]))
                ++count;
        }
        charactersBefore[text.size()] = count;
        const size_t runEnd = static_cast<size_t>(part.CharIndex) + count;

        canvas_.direction(TFontBidiMode::fbmLeftToRight);
        std::unordered_map<std::string, TCanvasTextMetrics> measured;
        TextPoint pen = start;
        double ascent = 0, descent = 0;
        placement.glyphs.reserve(glyphs.size());
        for (const TGlyphInfo &glyph : glyphs) {
            PlacedGlyph placed;
            const std::string_view cluster(text.data() + glyph.byteOffset, glyph.byteLength);
            if (glyph.mirrored && glyph.mirroredPartner)
                AppendUtf8(placed.text, glyph.mirroredPartner);
            else
                placed.text = cluster;
            placed.reflected = glyph.mirrored && !glyph.mirroredPartner;
            auto found = measured.find(placed.text);
            if (found == measured.end())
                found = measured.emplace(placed.text, canvas_.measureText(placed.text)).first;
            const TCanvasTextMetrics &metrics = found->second;
            const size_t k = part.CharIndex + charactersBefore[glyph.byteOffset];
            if (k < lists.rotate.size())
                rotation = lists.rotate[k];
            placed.pen = pen;
            placed.advance = metrics.width;
            placed.rotation = rotation;
            ascent = std::max(ascent, metrics.fontBoundingBoxAscent);
            descent = std::max(descent, metrics.fontBoundingBoxDescent);
            // The cells as placed: from the ascent above each glyph's baseline to the descent below.
            const TextBox cell{pen.x, pen.y, pen.x + metrics.width, pen.y};
            placement.box = placement.glyphs.empty() ? cell : Union(placement.box, cell);
            pen.x += metrics.width;
            // The entries of the characters that follow, within the run: a later run takes none.
            const size_t characters =
                charactersBefore[glyph.byteOffset + glyph.byteLength] - charactersBefore[glyph.byteOffset];
            for (size_t c = 1; c <= characters && k + c < runEnd; ++c)
                lists.Place(k + c, pen);
            placement.glyphs.push_back(std::move(placed));
        }
        canvas_.direction(part.Owner->GetDirection() == TSVGTextDirection::stdRtl ? TFontBidiMode::fbmRightToLeft
                                                                                  : TFontBidiMode::fbmLeftToRight);
        placement.end = pen;
        placement.width = pen.x - start.x;
        placement.box.y1 -= ascent;
        placement.box.y2 += descent;
        return placement;
    }

    RunPlacement PlaceRun(const TextPart &part, const PositionLists &lists, bool glyphMode, float rotation,
                          TextPoint start)
    {
        if (glyphMode)
            return PlaceGlyphs(part, lists, rotation, start);
        RunPlacement placement;
        // A long run is shaped once for measuring, not again when the drawing pass places it.
        std::optional<TCanvasTextMetrics> &measured = measuredRuns_[static_cast<size_t>(&part - parts_.data())];
        if (!measured)
            measured = canvas_.measureText(part.Text);
        const TCanvasTextMetrics &metrics = *measured;
        placement.width = metrics.width;
        placement.end = {start.x + metrics.width, start.y};
        placement.box = {start.x, start.y - metrics.fontBoundingBoxAscent, start.x + metrics.width,
                         start.y + metrics.fontBoundingBoxDescent};
        return placement;
    }

    // Measures a run from the pen and, when drawing, paints it; the pen ends after it (left of it
    // for right-to-left text). A run that does not fit the canvas's range draws nothing and leaves
    // the pen where it was.
    std::optional<TextBox> LayoutRun(TextPart &part, const PositionLists &lists, bool drawing, TextPoint &pen)
    {
        TSVGText &owner = *part.Owner;
        SetCanvasFont(owner);
        const bool rightToLeft = owner.GetDirection() == TSVGTextDirection::stdRtl;
        canvas_.direction(rightToLeft ? TFontBidiMode::fbmRightToLeft : TFontBidiMode::fbmLeftToRight);
        const size_t characters = CountCodePoints(part.Text);
        float rotation = 0;
        const bool glyphMode = NeedsGlyphMode(part, lists, characters, rotation);
        RunPlacement placement = PlaceRun(part, lists, glyphMode, rotation, pen);
        if (!FitsSingle(placement.width) || !FitsSingle(placement.end) || !FitsSingle(placement.box))
            return std::nullopt;
        TextPoint start = pen;
        if (rightToLeft) {
            // Left of the pen by its width, every placement with it.
            start.x -= placement.width;
            for (PlacedGlyph &glyph : placement.glyphs)
                glyph.pen.x -= placement.width;
            placement.box.x1 -= placement.width;
            placement.box.x2 -= placement.width;
            if (!FitsSingle(start) || !FitsSingle(placement.box))
                return std::nullopt;
        }
        if (drawing)
            Paint(owner, part, placement, start);
        pen = rightToLeft ? TextPoint{start.x, placement.end.y} : placement.end;
        return placement.box;
    }

    void Paint(TSVGText &owner, const TextPart &part, const RunPlacement &placement, TextPoint start)
    {
        if (owner.IsFillNone() && owner.IsStrokeNone())
            return;
        canvas_.beginPath();
        const TextBox &box = *textBox_;
        owner.PrepareGradients(canvas_, unit_, {static_cast<float>(box.x1), static_cast<float>(box.y1)},
                               static_cast<float>(box.x2 - box.x1), static_cast<float>(box.y2 - box.y1));
        if (placement.glyphMode) {
            // The clusters are in display order already: a shaper told right to left would mirror them again.
            canvas_.direction(TFontBidiMode::fbmLeftToRight);
            for (const PlacedGlyph &glyph : placement.glyphs) {
                CanvasStateGuard state(canvas_);
                canvas_.translate(static_cast<float>(glyph.pen.x), static_cast<float>(glyph.pen.y));
                canvas_.rotate(static_cast<float>(glyph.rotation * std::numbers::pi / 180));
                if (glyph.reflected) {
                    canvas_.translate(static_cast<float>(glyph.advance), 0);
                    canvas_.scale(-1, 1);
                }
                canvas_.addText(glyph.text, 0, 0);
            }
        } else {
            canvas_.addText(part.Text, static_cast<float>(start.x), static_cast<float>(start.y));
        }
        owner.FillAndStroke(canvas_, unit_);
        owner.DropCanvasGradients();
    }

    TSVGText &text_;
    Canvas2D &canvas_;
    TCSSUnit unit_;
    std::vector<TextPart> parts_;
    std::vector<std::optional<TCanvasTextMetrics>> measuredRuns_;
    std::optional<TextBox> textBox_;
};

} // namespace

TSVGTextBudget *TSVGTextBudget::Current()
{
    return currentBudget;
}

TSVGTextDrawing::TSVGTextDrawing()
{
    if (!currentBudget) {
        currentBudget = &budget_;
        outermost_ = true;
    }
}

TSVGTextDrawing::~TSVGTextDrawing()
{
    if (outermost_)
        currentBudget = nullptr;
}

void TSVGText::DrawContent(Canvas2D &canvas, TCSSUnit unit)
{
    TextLayout(*this, canvas, unit).Draw();
}
