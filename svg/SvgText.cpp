/*
 * Gathers the text of text elements and implements their font, layout and unit properties.
 * TextCollector walks a text's content recursively in two ways. WholeText and ReferencedText join
 * character data, span text and referenced text under depth, count and byte budgets, with a busy
 * flag on each text to cut cycles. CollectTextParts records one part per run with its level, byte
 * start, character index and inherited rotation, then collapses white space across all parts.
 * Elements with content create it in Bind, and their overrides run the base step plus the same
 * step on the content.
 */
#include "SvgText.h"

#include "AsciiBlanks.h"
#include "NumberText.h"
#include "Utf8Boundaries.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

bool IsCharacterData(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

void ConvertOwnList(TSVGCustomElement &element, std::string_view name, TCSSUnit unit, bool horizontal)
{
    // An absent list is not written, so converting never adds the attribute.
    if (!element.HasAttribute(name))
        return;
    const ArrayOfTFloatWithCSSUnit values = element.GetArrayOfLengthAttribute(name, false);
    TCSSUnitConverter &units = element.Units();
    element.WriteArrayOfLengthAttribute(name, horizontal ? units.ConvertWidth(values, unit)
                                                         : units.ConvertHeight(values, unit));
}

// Moves each part's start to where its first byte lands once every run of blanks (bytes up to 32)
// is one space and blanks at both ends are gone, then cuts each part's text from the result: one
// pass over the concatenation, however the parts nest.
void CollapseWhiteSpace(std::vector<TextPart> &parts)
{
    std::string whole;
    for (const TextPart &part : parts)
        whole += part.Text;
    std::string output;
    output.reserve(whole.size());
    size_t next = 0; // the first part whose start is not placed yet
    const auto placeStartsBefore = [&](size_t end, auto startOf) {
        // Parts are in ascending start order, so one index walks them once. Each part whose old
        // 0-based start lies before end gets its new 1-based start from startOf.
        for (; next < parts.size() && static_cast<size_t>(parts[next].StartIndex - 1) < end; ++next)
            parts[next].StartIndex = startOf(static_cast<size_t>(parts[next].StartIndex - 1));
    };
    size_t i = 0;
    while (i < whole.size()) {
        if (!IsSpaceOrControl(whole[i])) {
            placeStartsBefore(i + 1, [&](size_t) { return static_cast<int>(output.size()) + 1; });
            output += whole[i++];
            continue;
        }
        const size_t runStart = i;
        while (i < whole.size() && IsSpaceOrControl(whole[i]))
            ++i;
        // A run at the start or end of the output writes nothing; an interior run becomes one
        // space.
        const bool spaceWritten = !output.empty() && i < whole.size();
        const int before = static_cast<int>(output.size()) + 1;
        // A part beginning at the run's first blank gets the space, while one beginning inside the
        // run starts after it. For whole "a  b" split as "a " and " b", the second part's old
        // start 2 lies past runStart 1, so it starts at 3 and the cut gives "a " and "b".
        placeStartsBefore(i, [&](size_t start) { return spaceWritten && start > runStart ? before + 1 : before; });
        if (spaceWritten)
            output += ' ';
    }
    // Parts starting in trailing blanks, or empty parts at the very end, start at the output's end
    // and get empty text.
    placeStartsBefore(SIZE_MAX, [&](size_t) { return static_cast<int>(output.size()) + 1; });
    for (size_t p = 0; p < parts.size(); ++p) {
        const size_t from = static_cast<size_t>(parts[p].StartIndex - 1);
        const size_t to = p + 1 < parts.size() ? static_cast<size_t>(parts[p + 1].StartIndex - 1) : output.size();
        // Each part's text runs up to the next part's start; only StartIndex and Text change here,
        // and CharIndex keeps its value.
        parts[p].Text = output.substr(from, to - from);
    }
}

} // namespace

// Reads whole texts through references within their bounds: how deep references chain, how deep
// spans and references nest together (the document's own limit), how many references one result and
// one drawing resolve, and how many bytes they bring. Once a budget is spent no further reference
// is resolved.
class TextCollector {
public:
    // With no budget passed in, the collector uses its own fresh one, so nothing is shared beyond
    // this collector.
    explicit TextCollector(TSVGTextBudget *drawing) : drawing_(drawing ? *drawing : own_) {}

    std::string WholeText(TSVGText &text, int depth = 0)
    {
        Start();
        AppendWholeText(text, depth, 0);
        return std::move(result_);
    }

    std::string ReferencedText(TSVGText &owner, const TSVGTRef &reference, int depth = 0)
    {
        Start();
        AppendReferenced(owner, reference, depth, 0);
        return std::move(result_);
    }

    std::vector<TextPart> CollectTextParts(TSVGText &text)
    {
        parts_.clear();
        bytes_ = 0;
        CollectParts(text, 0, 0);
        CollapseWhiteSpace(parts_);
        return std::move(parts_);
    }

private:
    // Sets the busy flag of a text for a scope, however the scope ends.
    class Busy {
    public:
        explicit Busy(TSVGText &text) : text_(text) { text_.busy_ = true; }
        ~Busy() { text_.busy_ = false; }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        TSVGText &text_;
    };

    void Start()
    {
        result_.clear();
        // The per-text resolution count restarts with each call, while drawing_ keeps counting
        // across calls and nested collectors.
        resolutionsLeft_ = TSVGTextBudget::MaxResolutionsPerText;
        full_ = false;
    }

    void AppendWholeText(TSVGText &text, int depth, int references)
    {
        // A text already on the path of this walk is busy, so a text whose spans or references
        // lead back to itself adds nothing the second time.
        if (text.busy_ || full_ || depth > MaxSvgNestingDepth)
            return;
        Busy busy(text);
        const TSVGContent &content = text.Content();
        for (int i = 0; i < content.CountItems() && !full_; ++i) {
            if (!content.ItemIsElement(i)) {
                if (IsCharacterData(content.ItemNodeAt(i)))
                    Append(content.ItemNodeAt(i).value(), references);
            } else if (auto *reference = dynamic_cast<TSVGTRef *>(content.ElementAt(i))) {
                // Spans and references each add one depth level. TSVGTRef is not a TSVGText, and
                // children of other types, such as textPath, add nothing.
                AppendReferenced(text, *reference, depth + 1, references);
            } else if (auto *span = dynamic_cast<TSVGText *>(content.ElementAt(i))) {
                AppendWholeText(*span, depth + 1, references);
            }
        }
    }

    void AppendReferenced(TSVGText &owner, const TSVGTRef &reference, int depth, int references)
    {
        // Any spent bound stops the reference before anything is counted.
        if (references >= TSVGTextBudget::MaxReferenceDepth || depth > MaxSvgNestingDepth || full_ ||
            resolutionsLeft_ <= 0 || drawing_.resolutionsLeft <= 0 || drawing_.referencedBytesLeft == 0 ||
            !owner.DataLink())
            return;
        // Both counts are spent before the lookup, so a reference to a missing element still costs
        // a resolution.
        --resolutionsLeft_;
        --drawing_.resolutionsLeft;
        bool notFound = false;
        // The target's depth and reference count each grow by one, so a reference costs two
        // nesting levels and the target's text is charged to the drawing's bytes.
        if (auto *target = owner.DataLink()->FindElementByRef<TSVGText>(reference.GetHRef(), false, notFound))
            AppendWholeText(*target, depth + 1, references + 1);
    }

    // Cut at a character boundary once a bound is reached.
    void Append(std::string_view piece, int references)
    {
        // taken never exceeds room, so result_ stays within MaxTextBytes and the subtraction below
        // cannot wrap.
        size_t room = TSVGTextBudget::MaxTextBytes - result_.size();
        // Only referenced text is charged to the drawing; a text's own data is bound by
        // MaxTextBytes alone.
        if (references > 0)
            room = std::min(room, drawing_.referencedBytesLeft);
        size_t taken = piece.size();
        if (taken > room) {
            // For room 5 and the piece "abcdé", with é in bytes 4 and 5, the cut falls at 4 and
            // "abcd" is kept; full_ then stops the rest of the walk.
            taken = CharacterStartAtOrBefore(piece, room);
            full_ = true;
        }
        result_.append(piece.substr(0, taken));
        if (references > 0)
            drawing_.referencedBytesLeft -= taken;
    }

    void AddPart(TSVGText &owner, int level, std::string text, float rotation, int &characters)
    {
        // An empty last part of the same owner, such as the placeholder CollectParts adds first,
        // is reused instead of leaving an empty part before the owner's first run.
        if (parts_.empty() || !parts_.back().Text.empty() || parts_.back().Owner != &owner)
            parts_.emplace_back();
        TextPart &part = parts_.back();
        part = TextPart{};
        part.Level = level;
        part.Owner = &owner;
        // The 1-based byte offset in the concatenation of every part so far, which
        // CollapseWhiteSpace later remaps.
        part.StartIndex = static_cast<int>(bytes_) + 1;
        part.CharIndex = characters;
        part.Rotation = rotation;
        bytes_ += text.size();
        // characters counts code points, not bytes, of the owner's own runs, with referenced text
        // included.
        characters += static_cast<int>(CountCodePoints(text));
        part.Text = std::move(text);
    }

    // Every part goes into one array with its level, so nesting costs no copies.
    void CollectParts(TSVGText &element, int level, float rotation)
    {
        int characters = 0;
        // The placeholder records where the element begins, so a span with no character data still
        // has a part carrying its level and owner.
        AddPart(element, level, {}, rotation, characters);
        const ArrayOfSingle rotate = element.GetRotate();
        const TSVGContent &content = element.Content();
        for (int i = 0; i < content.CountItems(); ++i) {
            if (!content.ItemIsElement(i)) {
                if (IsCharacterData(content.ItemNodeAt(i)))
                    AddPart(element, level, content.ItemNodeAt(i).value(), rotation, characters);
                continue;
            }
            TSVGElement *child = content.ElementAt(i);
            if (auto *reference = dynamic_cast<TSVGTRef *>(child)) {
                // A displayed reference is read by a new collector that shares drawing_, so the
                // drawing's counts carry over while the per-text count starts anew; the text it
                // returns counts as this element's characters.
                if (reference->IsDisplayed())
                    AddPart(element, level, TextCollector(&drawing_).ReferencedText(element, *reference, level + 1),
                            rotation, characters);
            } else if (auto *span = dynamic_cast<TSVGText *>(child); span && span->IsDisplayed()) {
                float handed = rotation;
                // A span inherits the rotate value of the last character before it, or the list's
                // last value when the list is shorter; with no characters before it, it gets the
                // rotation this element received. With rotate "10 20" and 3 characters before,
                // index min(3, 2) - 1 = 1 gives 20.
                if (characters > 0)
                    handed = rotate.empty() ? 0 : rotate[std::min(static_cast<size_t>(characters), rotate.size()) - 1];
                CollectParts(*span, level + 1, handed);
            }
        }
    }

    TSVGTextBudget own_;
    TSVGTextBudget &drawing_;
    std::string result_;
    int resolutionsLeft_ = TSVGTextBudget::MaxResolutionsPerText;
    bool full_ = false;
    std::vector<TextPart> parts_;
    // Bytes collected so far, before white space collapses; each new part starts right after them.
    size_t bytes_ = 0;
};

std::string TSVGTextElement::GetFontFamily()
{
    return GetAttributeOrStyle("font-family", "sans-serif");
}

void TSVGTextElement::SetFontFamily(std::string_view family)
{
    WriteAttributeClearingStyle("font-family", family);
}

std::vector<TFontFamilyName> TSVGTextElement::GetFontFamilyList()
{
    return ParseFontFamilyList(GetFontFamily());
}

void TSVGTextElement::SetFontFamilyList(const std::vector<TFontFamilyName> &families)
{
    SetFontFamily(JoinFontFamilyList(families));
}

bool TSVGTextElement::GetFontBold()
{
    static constexpr std::array<std::string_view, 6> boldWeights{"bold", "bolder", "600", "700", "800", "900"};
    const std::string weight = GetAttributeOrStyle("font-weight", "normal");
    // The comparison is case-sensitive, so "BOLD" and a weight such as "650" count as not bold.
    return std::find(boldWeights.begin(), boldWeights.end(), Trim(weight)) != boldWeights.end();
}

void TSVGTextElement::SetFontBold(bool bold)
{
    WriteAttributeClearingStyle("font-weight", bold ? "bold" : "normal");
}

bool TSVGTextElement::GetFontItalic()
{
    const std::string style = GetAttributeOrStyle("font-style", "normal");
    return Trim(style) == "italic" || Trim(style) == "oblique";
}

void TSVGTextElement::SetFontItalic(bool italic)
{
    WriteAttributeClearingStyle("font-style", italic ? "italic" : "normal");
}

TFloatWithCSSUnit TSVGTextElement::GetFontSize()
{
    // Read from the unit converter's current context, not from this element's attribute.
    return Units().CurrentFontEmHeight();
}

void TSVGTextElement::SetFontSize(TFloatWithCSSUnit size)
{
    WriteAttributeWithUnit("font-size", size);
    RemoveStyleValue("font-size");
}

TFontStyle TSVGTextElement::GetFontStyle()
{
    TFontStyle style;
    if (GetFontBold())
        style |= fsBold;
    if (GetFontItalic())
        style |= fsItalic;
    const std::string decoration = " " + GetTextDecoration() + " ";
    if (decoration.find("underline") != std::string::npos)
        style |= fsUnderline;
    if (decoration.find("line-through") != std::string::npos)
        style |= fsStrikeOut;
    return style;
}

void TSVGTextElement::SetFontStyle(TFontStyle style)
{
    SetFontItalic(style.Contains(fsItalic));
    SetFontBold(style.Contains(fsBold));
    std::string decoration;
    if (style.Contains(fsUnderline))
        decoration += "underline ";
    if (style.Contains(fsStrikeOut))
        decoration += "line-through ";
    // Both flags give "underline line-through", and neither gives an empty decoration.
    SetTextDecoration(Trim(decoration));
}

std::string TSVGTextElement::GetTextDecoration()
{
    return GetAttributeOrStyle("text-decoration", "none");
}

void TSVGTextElement::SetTextDecoration(std::string_view decoration)
{
    WriteAttributeClearingStyle("text-decoration", decoration);
}

TFloatWithCSSUnit TSVGTextElement::GetTextLength() const
{
    return GetHorizAttributeWithUnit("textLength");
}

void TSVGTextElement::SetTextLength(TFloatWithCSSUnit length)
{
    WriteAttributeWithUnit("textLength", length);
    RemoveStyleValue("textLength");
}

TSVGLengthAdjust TSVGTextElement::GetLengthAdjust() const
{
    // Only the exact value "spacing", or an absent attribute, gives slaSpacing; any other value
    // gives slaSpacingAndGlyphs. Only the attribute is read, not the style.
    return GetAttribute("lengthAdjust", "spacing") == "spacing" ? TSVGLengthAdjust::slaSpacing
                                                                : TSVGLengthAdjust::slaSpacingAndGlyphs;
}

void TSVGTextElement::SetLengthAdjust(TSVGLengthAdjust adjust)
{
    WriteAttributeClearingStyle("lengthAdjust",
                                adjust == TSVGLengthAdjust::slaSpacing ? "spacing" : "spacingAndGlyphs");
}

TSVGTextAnchor TSVGTextElement::GetTextAnchor()
{
    const std::string anchor = GetAttributeOrStyle("text-anchor", "start");
    if (anchor == "middle")
        return TSVGTextAnchor::staMiddle;
    // Any value other than "middle" or "end" reads as start.
    return anchor == "end" ? TSVGTextAnchor::staEnd : TSVGTextAnchor::staStart;
}

void TSVGTextElement::SetTextAnchor(TSVGTextAnchor anchor)
{
    static constexpr std::array<std::string_view, 3> names{"start", "middle", "end"};
    // The array follows the enum's declaration order: start, middle, end.
    WriteAttribute("text-anchor", names[static_cast<size_t>(anchor)]);
}

TSVGTextDirection TSVGTextElement::GetDirection()
{
    // Only exactly "rtl" gives right to left.
    return GetAttributeOrStyle("direction") == "rtl" ? TSVGTextDirection::stdRtl : TSVGTextDirection::stdLtr;
}

void TSVGTextElement::SetDirection(TSVGTextDirection direction)
{
    WriteAttribute("direction", direction == TSVGTextDirection::stdRtl ? "rtl" : "ltr");
}

TSVGTextElementWithContent::~TSVGTextElementWithContent() = default;

void TSVGTextElementWithContent::Bind()
{
    TSVGTextElement::Bind();
    // The content is made after the base binding, from the same XML node, units and link. Content
    // and the overrides below dereference it, so Bind must have run first.
    content_ = std::make_unique<TSVGContent>(GetXmlNode(), &Units(), DataLink());
}

void TSVGTextElementWithContent::SetText(const std::string &text)
{
    content_->Clear();
    if (!text.empty())
        content_->AppendDOMText(text);
}

void TSVGTextElementWithContent::AttachDataLink(TSVGDataLink *link)
{
    TSVGTextElement::AttachDataLink(link);
    // AttachDataLink may be called before Bind, when there is no content yet.
    if (content_)
        content_->AttachDataLink(link);
}

void TSVGTextElementWithContent::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGTextElement::ConvertLengthsToUnit(unit);
    content_->ConvertToUnit(unit);
}

void TSVGTextElementWithContent::ListIdentifiers(std::vector<std::string> &list)
{
    TSVGTextElement::ListIdentifiers(list);
    content_->ListIdentifiers(list);
}

void TSVGTextElementWithContent::RenameIdentifiers(const std::vector<std::string> &oldIds,
                                                   const std::vector<std::string> &newIds)
{
    TSVGTextElement::RenameIdentifiers(oldIds, newIds);
    content_->RenameIdentifiers(oldIds, newIds);
}

void TSVGTextElementWithContent::VisitElements(const TIterateElementCallback &callback, void *data, bool recursive)
{
    // The base's VisitElements is not called; the callback sees only the content.
    content_->VisitElements(callback, data, recursive);
}

void TSVGTextElementWithContent::HandleUnitChange()
{
    // The content learns of the change before the base handles it.
    content_->NotifyUnitChange();
    TSVGTextElement::HandleUnitChange();
}

void TSVGTextPositioning::ConvertLengthsToUnit(TCSSUnit unit)
{
    ConvertOwnList(*this, "x", unit, true);
    ConvertOwnList(*this, "dx", unit, true);
    ConvertOwnList(*this, "y", unit, false);
    ConvertOwnList(*this, "dy", unit, false);
    // The element's own lists are converted before its content's.
    TSVGTextElementWithContent::ConvertLengthsToUnit(unit);
}

std::string TSVGText::WholeText(TSVGTextBudget *drawing)
{
    // Each call uses a new collector, so the result and the per-text count start fresh.
    return TextCollector(drawing).WholeText(*this);
}

std::string TSVGText::ReferencedText(const TSVGTRef &reference, TSVGTextBudget *drawing)
{
    return TextCollector(drawing).ReferencedText(*this, reference);
}

std::vector<TextPart> TSVGText::CollectTextParts(TSVGTextBudget *drawing)
{
    return TextCollector(drawing).CollectTextParts(*this);
}

void TSVGText::ConvertLengthsToUnit(TCSSUnit unit)
{
    // The text's own size is of its parent's size, so it is converted before its context is entered.
    ConvertLengthAttributes(unit, {}, {"font-size"}, {});
    TFloatWithCSSUnit size;
    if (HasStyleValue("font-size") && TCSSUnitConverter::TryParseValue(GetStyleValue("font-size"), size))
        SetStyleWithUnit("font-size", Units().ConvertHeight(size, unit));
    // The context lives to the end of the method, so textLength and the position lists below are
    // converted inside the text's own font size.
    TFontSizeContext fontSize(*this, false);
    ConvertLengthAttributes(unit, {"textLength"}, {}, {});
    TSVGTextPositioning::ConvertLengthsToUnit(unit);
}

void TSVGTextPath::ConvertLengthsToUnit(TCSSUnit unit)
{
    ConvertLengthAttributes(unit, {"startOffset"}, {}, {});
    TSVGTextElementWithContent::ConvertLengthsToUnit(unit);
}

void TSVGTextPath::SetStartOffset(TFloatWithCSSUnit offset)
{
    WriteAttributeWithUnit("startOffset", offset);
    RemoveStyleValue("startOffset");
}

TSVGTextPathMethod TSVGTextPath::GetMethod() const
{
    // Anything other than "align" reads as stretch, and an absent attribute reads as align.
    return GetAttribute("method", "align") == "align" ? TSVGTextPathMethod::stpmAlign : TSVGTextPathMethod::stpmStretch;
}

void TSVGTextPath::SetMethod(TSVGTextPathMethod method)
{
    WriteAttributeClearingStyle("method", method == TSVGTextPathMethod::stpmAlign ? "align" : "stretch");
}

TSVGTextPathSpacing TSVGTextPath::GetSpacing() const
{
    // Anything other than "exact" reads as auto, and an absent attribute reads as exact.
    return GetAttribute("spacing", "exact") == "exact" ? TSVGTextPathSpacing::stpsExact : TSVGTextPathSpacing::stpsAuto;
}

void TSVGTextPath::SetSpacing(TSVGTextPathSpacing spacing)
{
    WriteAttributeClearingStyle("spacing", spacing == TSVGTextPathSpacing::stpsExact ? "exact" : "auto");
}

TSVGText &TSVGContent::AppendText(float x, float y, const std::string &text, TCSSUnit unit)
{
    TSVGText &element = AppendElement<TSVGText>();
    // x and y become one-value lists in the given unit.
    element.SetX({{x, unit}});
    element.SetY({{y, unit}});
    element.SetText(text);
    return element;
}

TSVGText &TSVGContent::AppendText(TPointF origin, const std::string &text, TCSSUnit unit)
{
    return AppendText(origin.x, origin.y, text, unit);
}

TSVGTSpan &TSVGContent::AppendTextSpan(const std::string &text)
{
    TSVGTSpan &span = AppendElement<TSVGTSpan>();
    span.SetText(text);
    return span;
}
