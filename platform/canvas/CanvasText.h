#pragma once

#include "GraphicsTypes.h"

#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Glyphs of one face placed along a text's baseline. Positions are in em from the left end of
// the baseline (y down); outlines come from `font` at `pixelsPerEm`.
struct ShapedGlyphRun {
    QRawFont font;
    double pixelsPerEm = 1;
    // Italic was asked for and the face is upright: drawn sheared by SyntheticObliqueShear.
    bool slanted = false;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
};

// A text shaped in one font, in em.
struct ShapedText {
    double width = 0;
    double ascent = 0;
    double descent = 0;
    std::vector<ShapedGlyphRun> runs;
    // Underline and strike-out bars, from the left end of the baseline.
    std::vector<QRectF> bars;
    // The way the bars run to match the outlines of the glyphs: clockwise on the screen or not.
    bool barsClockwise = false;
};

// The slant of a synthetic oblique face, as fontconfig gives one.
inline constexpr double SyntheticObliqueShear = 0.2;

// Whether fonts can be used at all: the font database needs a QGuiApplication.
bool CanShapeText();

// The faces a CSS font-family list resolves to in the bold and italic of `style`, kept for later
// calls: each listed family that exists, named once whatever its case, among the first few
// families of the list, up to a few faces, then the platform's fallback.
struct FontSet;
std::shared_ptr<const FontSet> ResolveFonts(std::string_view familyList, TFontStyle style);
// Faces made by ResolveFonts so far: for tests, which show by it what a list cost.
uint64_t FontFacesMade();

// Shapes a UTF-8 text: clusters in display order by the bidirectional algorithm, each in the
// first face of `fonts` that has its characters (the upright face slanted when only the italic
// one lacks them), then in the fallback. `fonts` were resolved for `style`. Without
// `withGlyphs` only the metrics are filled.
ShapedText ShapeText(std::string_view utf8, const FontSet &fonts, TFontStyle style, TFontBidiMode direction,
                     bool withGlyphs);

// A glyph's ink box and outline in the pixels of its face's own size, kept for later calls by
// face and glyph: a text repeats its glyphs, and loading an outline runs the face's hinting
// program. Every call returns what the face itself gives.
QRectF GlyphBox(const QRawFont &face, quint32 glyph);
QPainterPath GlyphOutline(const QRawFont &face, quint32 glyph);
