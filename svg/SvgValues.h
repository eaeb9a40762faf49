#pragma once

#include "AffineMatrix.h"
#include "CssUnits.h"
#include "GraphicsTypes.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Whether every value converts to a finite single: geometry worked out in double is checked so
// before it reaches the canvas.
bool FitInSingles(std::initializer_list<double> values);

// Alpha times an opacity, rounded half to even, within 0..255: the plain paints' colours and the
// gradients' stops are scaled alike.
uint8_t ScaledAlpha(uint8_t alpha, double opacity);

// ASCII letters in lower case, other bytes as they are.

// Text forms of SVG attribute values. Reading never raises: unreadable text gives the default
// stated for each form.

// opacity, fill-opacity, stroke-opacity: a number clamped to 0..1; 1 when the text is no number.
float ParseOpacity(std::string_view text);

// stroke-dasharray: "none" is an empty list; otherwise the numbers before the first that cannot be
// read (units stop the list).
ArrayOfSingle ParseDashArray(std::string_view text);

// A transform list; steps that cannot be read end it, keeping the steps before.
TAffineMatrix TransformTextToMatrix(std::string_view text);
// The translation is converted from `unit` into user units by `units`; the identity gives "".
std::string MatrixToTransformText(const TAffineMatrix &matrix, TCSSUnit unit, const TCSSUnitConverter &units);

struct TSVGViewBox {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TSVGViewBox &) const = default;
};
TSVGViewBox TextToViewBox(std::string_view text);
std::string ViewBoxToText(const TSVGViewBox &viewBox);

struct TSVGPreserveAspectRatio {
    bool Preserve = true; // false: "none"
    bool Slice = false;   // false: meet
    TAlignment HorizAlign = TAlignment::taCenter;
    TTextLayout VertAlign = TTextLayout::tlCenter;
    bool operator==(const TSVGPreserveAspectRatio &) const = default;
};
// 'xMidYMid meet'.
TSVGPreserveAspectRatio DefaultPreserveAspectRatio();
TSVGPreserveAspectRatio TextToPreserveAspectRatio(std::string_view text);
std::string PreserveAspectRatioToText(const TSVGPreserveAspectRatio &value);

enum class TSVGPaintOrder {
    spoFillStrokeMarkers,
    spoFillMarkersStroke,
    spoStrokeFillMarkers,
    spoStrokeMarkersFill,
    spoMarkersFillStroke,
    spoMarkersStrokeFill
};
TSVGPaintOrder TextToPaintOrder(std::string_view text);
// Raises "Unknown paint order" for a value outside the enumeration.
std::string PaintOrderToText(TSVGPaintOrder order);

// mix-blend-mode: boTransparent (normal drawing) for every text outside the keyword table.
TBlendOperation TextToBlendOperation(std::string_view text);
// No keyword for an operation outside the table: the property is then removed.
std::optional<std::string> BlendOperationToText(TBlendOperation operation);

enum class TSVGFillMode { sfmEvenOdd, sfmNonZero };
TSVGFillMode TextToFillMode(std::string_view text);
TPenEndCap TextToLineCap(std::string_view text);
std::string LineCapToText(TPenEndCap cap);
TPenJoinStyle TextToLineJoin(std::string_view text);
std::string LineJoinToText(TPenJoinStyle join);
// display: only "none" hides.
bool IsDisplayNone(std::string_view text);
// fill and stroke: "none" in any letter case, blanks around it allowed.
bool IsPaintNone(std::string_view text);

// "url(#id)", also with blanks inside the parentheses or the reference quoted as CSS allows
// (url( "#id" )); whatever follows the ")" is ignored. No value when the text is no such reference.
std::optional<std::string> IdFromUrlReference(std::string_view text);
// "#id": the identifier, or "" when the text is not such a reference.
std::string IdFromHrefReference(std::string_view text);
std::string UrlReference(std::string_view id);
