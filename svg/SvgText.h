#pragma once

#include "FontFamilyList.h"
#include "GraphicsTypes.h"
#include "SvgGradient.h"
#include "SvgUnits.h"

#include <optional>
#include <string>
#include <vector>

enum class TSVGTextAnchor { staStart, staMiddle, staEnd };
enum class TSVGTextDirection { stdLtr, stdRtl };
enum class TSVGLengthAdjust { slaSpacing, slaSpacingAndGlyphs };
enum class TSVGTextPathMethod { stpmAlign, stpmStretch };
enum class TSVGTextPathSpacing { stpsAuto, stpsExact };

class TSVGText;
class TSVGTRef;

// The font and text properties every text element reads: presentation values, inherited, except
// "textLength" and "lengthAdjust", which are the element's own. Setters write the attribute and
// drop the same declaration from the style, so what they write is in force.
class TSVGTextElement : public TSVGElementWithGradient {
public:
    using TSVGElementWithGradient::TSVGElementWithGradient;

    std::string GetFontFamily();
    void SetFontFamily(std::string_view family);
    std::vector<TFontFamilyName> GetFontFamilyList();
    void SetFontFamilyList(const std::vector<TFontFamilyName> &families);
    // "bold", "bolder", "600", "700", "800" or "900" once trimmed.
    bool GetFontBold();
    void SetFontBold(bool bold);
    // "italic" or "oblique" once trimmed.
    bool GetFontItalic();
    void SetFontItalic(bool italic);
    // The size of the current font-size context.
    TFloatWithCSSUnit GetFontSize();
    void SetFontSize(TFloatWithCSSUnit size);
    // Underline and strike-out when the decoration holds "underline" or "line-through" anywhere.
    TFontStyle GetFontStyle();
    void SetFontStyle(TFontStyle style);
    std::string GetTextDecoration();
    void SetTextDecoration(std::string_view decoration);
    TFloatWithCSSUnit GetTextLength() const;
    void SetTextLength(TFloatWithCSSUnit length);
    TSVGLengthAdjust GetLengthAdjust() const;
    void SetLengthAdjust(TSVGLengthAdjust adjust);
    TSVGTextAnchor GetTextAnchor();
    void SetTextAnchor(TSVGTextAnchor anchor);
    TSVGTextDirection GetDirection();
    void SetDirection(TSVGTextDirection direction);
};

// A text element with children. They register in the element's own data link (a span's identifier
// is found where the text's is), so the element passes on to its content what a container without a
// link of its own passes on.
class TSVGTextElementWithContent : public TSVGTextElement {
public:
    using TSVGTextElement::TSVGTextElement;
    ~TSVGTextElementWithContent() override;

    TSVGContent &Content() const { return *content_; }
    // The content cleared, then one text node when the text is not empty.
    void SetText(const std::string &text);

    void AttachDataLink(TSVGDataLink *link) override;
    void ConvertLengthsToUnit(TCSSUnit unit) override;
    void ListIdentifiers(std::vector<std::string> &list) override;
    void RenameIdentifiers(const std::vector<std::string> &oldIds, const std::vector<std::string> &newIds) override;
    void VisitElements(const TIterateElementCallback &callback, void *data, bool recursive) override;
    void HandleUnitChange() override;

protected:
    void Bind() override;

private:
    std::unique_ptr<TSVGContent> content_;
};

// The per-character position lists: x, y, dx, dy (lengths, the element's own) and rotate (degrees).
class TSVGTextPositioning : public TSVGTextElementWithContent {
public:
    using TSVGTextElementWithContent::TSVGTextElementWithContent;

    ArrayOfTFloatWithCSSUnit GetX() const { return GetArrayOfLengthAttribute("x", false); }
    ArrayOfTFloatWithCSSUnit GetY() const { return GetArrayOfLengthAttribute("y", false); }
    ArrayOfTFloatWithCSSUnit GetDX() const { return GetArrayOfLengthAttribute("dx", false); }
    ArrayOfTFloatWithCSSUnit GetDY() const { return GetArrayOfLengthAttribute("dy", false); }
    ArrayOfSingle GetRotate() const { return GetArrayOfFloatAttribute("rotate", false); }
    void SetX(const ArrayOfTFloatWithCSSUnit &values) { WriteArrayOfLengthAttribute("x", values); }
    void SetY(const ArrayOfTFloatWithCSSUnit &values) { WriteArrayOfLengthAttribute("y", values); }
    void SetDX(const ArrayOfTFloatWithCSSUnit &values) { WriteArrayOfLengthAttribute("dx", values); }
    void SetDY(const ArrayOfTFloatWithCSSUnit &values) { WriteArrayOfLengthAttribute("dy", values); }
    void SetRotate(const ArrayOfSingle &values) { WriteArrayOfFloatAttribute("rotate", values); }

    void ConvertLengthsToUnit(TCSSUnit unit) override;
};

// What one collection of texts may take from references. Real referenced labels are a few words;
// these bounds stop chains that double at each step, or run deep, long before they cost anything.
struct TSVGTextBudget {
    // The budget of the drawing under way (set by TSVGTextDrawing), or null outside one.
    static TSVGTextBudget *Current();

    static constexpr int MaxReferenceDepth = 32;
    static constexpr size_t MaxTextBytes = 1 << 20;
    static constexpr int MaxResolutionsPerText = 10'000;
    static constexpr int MaxResolutionsPerDrawing = 50'000;

    // Shared by every text of one drawing.
    size_t referencedBytesLeft = MaxTextBytes;
    int resolutionsLeft = MaxResolutionsPerDrawing;
};

// Text layout computes in double: positions and sizes from a file may add up past the single range,
// and a run is only drawn once everything about it fits that range.
struct TextPoint {
    double x = 0, y = 0;
};

struct TextBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Makes one budget current for every text drawn while it lives; an inner drawing shares the outer
// one's budget.
class TSVGTextDrawing {
public:
    TSVGTextDrawing();
    ~TSVGTextDrawing();
    TSVGTextDrawing(const TSVGTextDrawing &) = delete;
    TSVGTextDrawing &operator=(const TSVGTextDrawing &) = delete;

private:
    TSVGTextBudget budget_;
    bool outermost_ = false;
};

// One run of character data of one element, the unit of text layout.
struct TextPart {
    // Depth of the owner below the text collected (0: its own character data).
    int Level = 0;
    TSVGText *Owner = nullptr;
    std::string Text;
    // 1-based byte position in the concatenation of every part.
    int StartIndex = 1;
    std::optional<TextPoint> ChunkStart;
    std::optional<TextPoint> PenBefore;
    std::optional<TextPoint> PenAfter;
    std::optional<TextBox> Bounds;
    // Code points of the owner's own character data before this run.
    int CharIndex = 0;
    float Rotation = 0;
};

// "text", and the base of its spans. A text draws its own runs and those of its spans; a span is
// drawn by its text, never on its own.
class TSVGText : public TSVGTextPositioning {
public:
    using TSVGTextPositioning::TSVGTextPositioning;
    static std::string_view ElementTagName() { return "text"; }

    // Its character data, the texts its references name and the whole text of its spans, in
    // document order; within the references' bounds, and empty for a text already being read.
    std::string WholeText(TSVGTextBudget *drawing = nullptr);
    // The text a reference names ("#id" or url(#id)), empty without a link or a text of that name.
    std::string ReferencedText(const TSVGTRef &reference, TSVGTextBudget *drawing = nullptr);

    // Every run of the text and its spans, white space collapsed across them.
    std::vector<TextPart> CollectTextParts(TSVGTextBudget *drawing = nullptr);

    void ConvertLengthsToUnit(TCSSUnit unit) override;
    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;

private:
    friend class TextCollector;
    bool busy_ = false;
};

// "tspan".
class TSVGTSpan : public TSVGText {
public:
    using TSVGText::TSVGText;
    static std::string_view ElementTagName() { return "tspan"; }
};

// "tref": the text of another text element, by reference.
class TSVGTRef : public TSVGTextElement {
public:
    using TSVGTextElement::TSVGTextElement;
    static std::string_view ElementTagName() { return "tref"; }
    std::string GetHRef() const { return GetAttribute("xlink:href"); }
    void SetHRef(std::string_view reference) { WriteAttribute("xlink:href", reference); }
};

// "textPath": kept and written; the text layout does not follow paths, so its text is not drawn.
class TSVGTextPath : public TSVGTextElementWithContent {
public:
    using TSVGTextElementWithContent::TSVGTextElementWithContent;
    static std::string_view ElementTagName() { return "textPath"; }
    void ConvertLengthsToUnit(TCSSUnit unit) override;

    TFloatWithCSSUnit GetStartOffset() const { return GetHorizAttributeWithUnit("startOffset"); }
    void SetStartOffset(TFloatWithCSSUnit offset);
    TSVGTextPathMethod GetMethod() const;
    void SetMethod(TSVGTextPathMethod method);
    TSVGTextPathSpacing GetSpacing() const;
    void SetSpacing(TSVGTextPathSpacing spacing);
    std::string GetHRef() const { return GetAttribute("xlink:href"); }
    void SetHRef(std::string_view reference) { WriteAttribute("xlink:href", reference); }
};

// What alternate glyphs and glyph references name.
template <typename Base> class TSVGGlyphAttributes : public Base {
public:
    using Base::Base;
    std::string GetGlyphRef() const { return this->GetAttribute("glyphRef"); }
    void SetGlyphRef(std::string_view value) { this->WriteAttribute("glyphRef", value); }
    std::string GetFormat() const { return this->GetAttribute("format"); }
    void SetFormat(std::string_view value) { this->WriteAttribute("format", value); }
    std::string GetHRef() const { return this->GetAttribute("xlink:href"); }
    void SetHRef(std::string_view reference) { this->WriteAttribute("xlink:href", reference); }
};

// "altGlyph": kept and written; its text is not drawn.
class TSVGAltGlyph : public TSVGGlyphAttributes<TSVGTextElementWithContent> {
public:
    using TSVGGlyphAttributes::TSVGGlyphAttributes;
    static std::string_view ElementTagName() { return "altGlyph"; }
};

// "altGlyphDef" and "altGlyphItem": definitions.
class TSVGAltGlyphDef : public TSVGTextElementWithContent {
public:
    using TSVGTextElementWithContent::TSVGTextElementWithContent;
    static std::string_view ElementTagName() { return "altGlyphDef"; }
};

class TSVGAltGlyphItem : public TSVGTextElementWithContent {
public:
    using TSVGTextElementWithContent::TSVGTextElementWithContent;
    static std::string_view ElementTagName() { return "altGlyphItem"; }
};

// "glyphRef", with its plain-number position.
class TSVGGlyphRef : public TSVGGlyphAttributes<TSVGTextElement> {
public:
    using TSVGGlyphAttributes::TSVGGlyphAttributes;
    static std::string_view ElementTagName() { return "glyphRef"; }
    float GetX() const { return GetAttributeFloat("x", 0); }
    float GetY() const { return GetAttributeFloat("y", 0); }
    float GetDX() const { return GetAttributeFloat("dx", 0); }
    float GetDY() const { return GetAttributeFloat("dy", 0); }
    void SetX(float value) { WriteFloatAttribute("x", value); }
    void SetY(float value) { WriteFloatAttribute("y", value); }
    void SetDX(float value) { WriteFloatAttribute("dx", value); }
    void SetDY(float value) { WriteFloatAttribute("dy", value); }
};
