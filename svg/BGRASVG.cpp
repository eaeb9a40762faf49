/*
 * Holds an SVG drawing as a parsed XML document and reads, writes and draws it. Reading from a
 * file, stream, resource or text always goes through ParseBytes, which drops a byte order mark and
 * passes the parsed document to Adopt; Adopt builds the unit converter, identifier registry and
 * content tree before it swaps them in for the old ones. Size setters write root attributes;
 * writing width, height or viewBox makes the converter recompute, and the converter tells the
 * content through OnRecompute. Every drawing method sets up a canvas transform and ends in
 * DrawContentAt, which picks one of two painting paths depending on whether the tree holds text or
 * image elements. Writing goes through GetSvgText, which first adds missing namespace
 * declarations.
 */
#include "BGRASVG.h"

#include "AsciiCase.h"
#include "BGRAResourceManager.h"
#include "CssColors.h"
#include "NumberText.h"
#include "RasterPool.h"
#include "SafeFileWriter.h"
#include "SvgText.h"

namespace {

constexpr const char *SvgNamespace = "http://www.w3.org/2000/svg";
constexpr const char *XLinkNamespace = "http://www.w3.org/1999/xlink";
constexpr const char *InkscapeNamespace = "http://www.inkscape.org/namespaces/inkscape";

// Turns on the canvas's linear blending for the guard's lifetime and puts back the earlier setting
// on destruction, also when drawing throws. Copying is deleted so the setting is restored only
// once.
class LinearBlendGuard {
public:
    explicit LinearBlendGuard(Canvas2D &canvas) : canvas_(canvas), saved_(canvas.linearBlend())
    {
        canvas_.linearBlend(true);
    }
    ~LinearBlendGuard() { canvas_.linearBlend(saved_); }
    LinearBlendGuard(const LinearBlendGuard &) = delete;
    LinearBlendGuard &operator=(const LinearBlendGuard &) = delete;

private:
    Canvas2D &canvas_;
    bool saved_;
};

// Gives the default constructor a document holding a single empty "svg" element, so Adopt has a
// root to bind to.
std::unique_ptr<XmlDocument> NewSvgDocument()
{
    auto document = std::make_unique<XmlDocument>();
    document->Document().append_child("svg");
    return document;
}

// Views the string's characters as bytes without copying, so the span is valid only while `text`
// lives unchanged.
std::span<const uint8_t> Bytes(const std::string &text)
{
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

// Qt reads a font's outlines through data of the thread that loaded the font, freed when that thread
// ends, and text drawing keeps fonts from one drawing to the next, while a pool thread ends after
// idling a while. So a drawing with text stays on the caller's thread, as does one with pictures,
// which may be drawings with text.
bool MayUseFonts(pugi::xml_node root)
{
    // Searches the root's subtree and stops at the first match. Names are lowercased first, so
    // "Text" or "IMAGE" also match, and non-element nodes such as character data never count.
    return root.find_node([](pugi::xml_node node) {
        if (node.type() != pugi::node_element)
            return false;
        const std::string name = AsciiLowerCase(node.name());
        return name == "text" || name == "tspan" || name == "tref" || name == "textpath" || name == "image";
    });
}

} // namespace

// The base starts with no node and no converter; Adopt then supplies both through Rebind.
TBGRASVG::TBGRASVG() : TSVGCustomElement({}, nullptr)
{
    Adopt(NewSvgDocument());
}

// Delegates first, so the document and converter exist before the size attributes are written.
TBGRASVG::TBGRASVG(float width, float height, TCSSUnit unit) : TBGRASVG()
{
    SetWidth({width, unit});
    SetHeight({height, unit});
}

// A parse failure propagates out of each of these factories, and the unique_ptr frees the
// half-built object.
std::unique_ptr<TBGRASVG> TBGRASVG::CreateWithFile(const std::string &fileName)
{
    auto svg = std::make_unique<TBGRASVG>();
    svg->ParseFile(fileName);
    return svg;
}

std::unique_ptr<TBGRASVG> TBGRASVG::CreateWithStream(TStream &stream)
{
    auto svg = std::make_unique<TBGRASVG>();
    svg->ParseStream(stream);
    return svg;
}

std::unique_ptr<TBGRASVG> TBGRASVG::CreateWithText(const std::string &text)
{
    auto svg = std::make_unique<TBGRASVG>();
    svg->ParseText(text);
    return svg;
}

void TBGRASVG::Adopt(std::unique_ptr<XmlDocument> document)
{
    // Everything new is built before anything old goes, so a failure keeps the previous drawing.
    const pugi::xml_node root = document->Root();
    // A document without a root element is rejected before any member has changed.
    if (!root)
        throw Exception("Root node not found");
    auto units = std::make_unique<TSVGUnits>(root, &pixelsPerInch_);
    auto dataLink = std::make_unique<TSVGDataLink>();
    auto content = std::make_unique<TSVGContent>(root, units.get(), dataLink.get());
    // The old members are freed by hand, content first, because the old content refers to the old
    // converter and link. Moving the new ones in, in declaration order, would free the old
    // converter while the old content still used it.
    content_.reset();
    dataLink_.reset();
    units_.reset();
    document_ = std::move(document);
    units_ = std::move(units);
    dataLink_ = std::move(dataLink);
    content_ = std::move(content);
    // Points this element at the new root and the new converter.
    Rebind(root, units_.get());
    // Set last, so a recompute only ever notifies the new content. The lambda captures `this`,
    // which works because units_ is owned by this object and freed with it.
    units_->OnRecompute = [this] { content_->NotifyUnitChange(); };
}

void TBGRASVG::ParseBytes(std::span<const uint8_t> bytes, const std::string &baseUri)
{
    // Drops a UTF-8 byte order mark (EF BB BF), so the parser's input starts at the XML itself.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes = bytes.subspan(3);
    Adopt(XmlDocument::Parse(bytes, baseUri));
}

void TBGRASVG::ParseFile(const std::string &fileName)
{
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    ParseStream(stream, "file://" + fileName);
}

void TBGRASVG::ParseStream(TStream &stream, const std::string &baseUri)
{
    // The local vector keeps the bytes alive for the whole parse, since ParseBytes only takes a
    // span.
    const std::vector<uint8_t> bytes = stream.ReadAll();
    ParseBytes(bytes, baseUri);
}

void TBGRASVG::ParseText(const std::string &text)
{
    // Same base URI as ParseStream's default.
    ParseBytes(Bytes(text), "stream:");
}

void TBGRASVG::ParseResource(const std::string &name)
{
    const std::unique_ptr<TStream> stream = TBGRAResourceManager::OpenResourceStream(name);
    // The resource stream is freed on return, and the drawing gets the default "stream:" base URI.
    ParseStream(*stream);
}

std::string TBGRASVG::GetSvgText()
{
    // A missing xmlns attribute reads as empty, so xmlns is added both when it is absent and when
    // it is empty. The base WriteAttribute is called directly, skipping this class's override,
    // because xmlns needs no recompute.
    if (GetXmlNode().attribute("xmlns").value() == std::string_view())
        TSVGCustomElement::WriteAttribute("xmlns", SvgNamespace);
    // A prefix used without its declaration would make the written file malformed for other readers.
    const std::pair<const char *, const char *> prefixes[] = {{"xlink", XLinkNamespace},
                                                              {"inkscape", InkscapeNamespace}};
    // A prefix is declared only when it has no URI yet and is actually used somewhere, so unused
    // declarations are never added.
    for (const auto &[prefix, uri] : prefixes) {
        if (GetNamespaceURI(prefix).empty() && IsNamespacePrefixUsed(prefix))
            SetNamespaceURI(prefix, uri);
    }
    // Because of the declarations above, GetSvgText changes the document and cannot be const.
    return document_->Write();
}

void TBGRASVG::WriteStream(TStream &stream)
{
    // The text is complete before anything is written, so an error while serializing writes
    // nothing.
    const std::string text = GetSvgText();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TBGRASVG::WriteFile(const std::string &fileName)
{
    const std::string text = GetSvgText();
    // The text is built before the atomic write starts, so an error while serializing never
    // touches the file.
    WriteFileAtomically(fileName,
                        [&](TStream &stream) { stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size())); });
}

std::unique_ptr<TBGRASVG> TBGRASVG::MakeCopy()
{
    // The copy goes through the text, so it shares no nodes or converter with this drawing. As a
    // side effect, this drawing gains any missing namespace declarations.
    const std::string text = GetSvgText();
    auto copy = std::make_unique<TBGRASVG>();
    // Set before parsing, because Adopt hands the converter the address of pixelsPerInch_, and the
    // converter must start from this value.
    copy->pixelsPerInch_ = pixelsPerInch_;
    copy->ParseText(text);
    return copy;
}

void TBGRASVG::SetPixelsPerInch(float pixelsPerInch)
{
    // An exact float comparison: the same value skips the recompute. A new value needs only the
    // recompute, since the converter reads it through its pointer.
    if (pixelsPerInch == pixelsPerInch_)
        return;
    pixelsPerInch_ = pixelsPerInch;
    units_->Recompute();
}

void TBGRASVG::SetWidth(TFloatWithCSSUnit width)
{
    // On the root, a unitless value stands for pixels: ReadWidthAttribute maps unitless back to
    // pixels. The call below goes through the override, so the converter recomputes.
    if (width.unit == TCSSUnit::cuPixel)
        width.unit = TCSSUnit::cuCustom;
    WriteAttribute("width", TCSSUnitConverter::FormatValue(width));
}

void TBGRASVG::SetHeight(TFloatWithCSSUnit height)
{
    if (height.unit == TCSSUnit::cuPixel)
        height.unit = TCSSUnit::cuCustom;
    WriteAttribute("height", TCSSUnitConverter::FormatValue(height));
}

float TBGRASVG::GetWidthInUnit(TCSSUnit unit) const
{
    return units_->ConvertWidth(GetWidth(), unit).value;
}

float TBGRASVG::GetHeightInUnit(TCSSUnit unit) const
{
    return units_->ConvertHeight(GetHeight(), unit).value;
}

TFloatWithCSSUnit TBGRASVG::ReadWidthAttribute() const
{
    // The view-box width in pixels is passed as the default, and a unitless result is reported as
    // pixels, matching SetWidth.
    TFloatWithCSSUnit width = TCSSUnitConverter::ParseValue(XmlElement().attribute("width").value(),
                                                            {GetViewBoxRect().width, TCSSUnit::cuPixel});
    if (width.unit == TCSSUnit::cuCustom)
        width.unit = TCSSUnit::cuPixel;
    return width;
}

TFloatWithCSSUnit TBGRASVG::ReadHeightAttribute() const
{
    // Same as ReadWidthAttribute, using the view-box height.
    TFloatWithCSSUnit height = TCSSUnitConverter::ParseValue(XmlElement().attribute("height").value(),
                                                             {GetViewBoxRect().height, TCSSUnit::cuPixel});
    if (height.unit == TCSSUnit::cuCustom)
        height.unit = TCSSUnit::cuPixel;
    return height;
}

float TBGRASVG::GetContainerWidthInPixels() const
{
    // Container sizes may be in any unit; the converter resolves them to pixels.
    return units_->ConvertWidth(GetContainerWidth(), TCSSUnit::cuPixel).value;
}

float TBGRASVG::GetContainerHeightInPixels() const
{
    return units_->ConvertHeight(GetContainerHeight(), TCSSUnit::cuPixel).value;
}

float TBGRASVG::GetPreservedWidthInPixels() const
{
    return units_->ConvertWidth(GetPreservedWidth(), TCSSUnit::cuPixel).value;
}

float TBGRASVG::GetPreservedHeightInPixels() const
{
    return units_->ConvertHeight(GetPreservedHeight(), TCSSUnit::cuPixel).value;
}

TSVGViewBox TBGRASVG::GetViewBoxInUnit(TCSSUnit unit) const
{
    const TPointF corner = GetViewMinInUnit(unit), size = GetViewSizeInUnit(unit);
    return {corner.x, corner.y, size.x, size.y};
}

TPointF TBGRASVG::GetViewMinInUnit(TCSSUnit unit) const
{
    const TSVGViewBox box = GetViewBoxRect();
    // View-box numbers are in user units (cuCustom), converted here to the requested unit.
    return units_->ConvertCoord({box.x, box.y}, TCSSUnit::cuCustom, unit);
}

TPointF TBGRASVG::GetViewSizeInUnit(TCSSUnit unit) const
{
    const TSVGViewBox box = GetViewBoxRect();
    return units_->ConvertCoord({box.width, box.height}, TCSSUnit::cuCustom, unit);
}

void TBGRASVG::SetPreserveAspectRatio(const TSVGPreserveAspectRatio &ratio)
{
    // preserveAspectRatio is not among the names the override recomputes for, so the base write is
    // followed by an explicit recompute.
    TSVGCustomElement::WriteAttribute("preserveAspectRatio", PreserveAspectRatioToText(ratio));
    units_->Recompute();
}

void TBGRASVG::CropToViewBox(float scale)
{
    // The preserved size is read before anything is written, because the writes below change what
    // it derives from. Example: a preserved area of 200×100 px with scale 2 gives width 400 and
    // height 200 px.
    const float width = GetPreservedWidthInPixels(), height = GetPreservedHeightInPixels();
    SetViewBoxRect(GetViewBoxRect());
    SetWidthInPixels(width * scale);
    SetHeightInPixels(height * scale);
}

bool TBGRASVG::GetZoomable() const
{
    // A missing attribute counts as "magnify", so only an exact, case-sensitive "disable" turns
    // zooming off.
    return GetAttribute("zoomAndPan", "magnify") != "disable";
}

void TBGRASVG::SetZoomable(bool zoomable)
{
    WriteAttribute("zoomAndPan", zoomable ? "magnify" : "disable");
}

TBGRAPixel TBGRASVG::GetColor()
{
    // Looks in the attribute or the style, with "black" as the default text. The opaque black
    // pixel is the fallback when the text does not parse.
    return StrToBGRA(GetAttributeOrStyle("color", "black", true), {0, 0, 0, 255});
}

void TBGRASVG::SetColor(TBGRAPixel color)
{
    // The style value is removed, so the new attribute is not overridden by an older style entry.
    WriteAttribute("color", AsciiLowerCase(BGRAToStr(color)));
    RemoveStyleValue("color");
}

TFloatWithCSSUnit TBGRASVG::GetFontSize()
{
    // When neither attribute nor style sets a size, the converter's current em height is the
    // default.
    return GetAttributeOrStyleWithUnit("font-size", units_->CurrentFontEmHeight(), false);
}

void TBGRASVG::SetFontSize(TFloatWithCSSUnit size)
{
    WriteAttributeWithUnit("font-size", size);
    RemoveStyleValue("font-size");
}

int TBGRASVG::LayerCount() const
{
    int count = 0;
    // Counts only direct items of the root's content that are groups marked as layers. Non-element
    // items and other elements are skipped.
    for (int i = 0; i < content_->CountItems(); ++i) {
        const auto *group = content_->ItemIsElement(i) ? dynamic_cast<TSVGGroup *>(content_->ElementAt(i)) : nullptr;
        count += group && group->GetIsLayer() ? 1 : 0;
    }
    return count;
}

TSVGGroup *TBGRASVG::LayerGroup(int index) const
{
    for (int i = 0; i < content_->CountItems(); ++i) {
        auto *group = content_->ItemIsElement(i) ? dynamic_cast<TSVGGroup *>(content_->ElementAt(i)) : nullptr;
        // `index` counts down past each layer. For items [layer, rect, layer] and index 1, the
        // first layer brings it to 0 and the second layer is returned. A negative index, or one at
        // or past LayerCount, returns nullptr.
        if (group && group->GetIsLayer() && index-- == 0)
            return group;
    }
    return nullptr;
}

void TBGRASVG::WriteAttribute(std::string_view name, std::string_view value)
{
    // The name is trimmed and the sizing names are matched case-insensitively: " WIDTH " is
    // written as "width" and "VIEWBOX" as "viewBox". Other names are only trimmed and keep their
    // case. Only sizing names trigger a recompute.
    std::string written(Trim(name));
    const std::string lower = AsciiLowerCase(written);
    const bool sizing = lower == "viewbox" || lower == "width" || lower == "height";
    if (lower == "viewbox")
        written = "viewBox";
    else if (sizing)
        written = lower;
    TSVGCustomElement::WriteAttribute(written, value);
    if (sizing)
        units_->Recompute();
}

void TBGRASVG::VisitElements(const TIterateElementCallback &callback, void *data, bool recursive)
{
    content_->VisitElements(callback, data, recursive);
}

void TBGRASVG::ConvertLengthsToUnit(TCSSUnit unit)
{
    TFloatWithCSSUnit size;
    // A root font-size is converted against a fixed outer em height of 12 pt, so "2em" becomes 24
    // pt expressed in `unit`. The converter's em height is put back afterwards.
    if (HasAttribute("font-size") && TCSSUnitConverter::TryParseValue(GetAttribute("font-size"), size)) {
        const TFloatWithCSSUnit outside = units_->CurrentFontEmHeight();
        units_->SetCurrentFontEmHeight({12, TCSSUnit::cuPoint});
        const TFloatWithCSSUnit converted = units_->ConvertHeight(size, unit);
        units_->SetCurrentFontEmHeight(outside);
        WriteAttributeWithUnit("font-size", converted);
    }
    // Stays alive while the root's own lengths and then all content are converted.
    TFontSizeContext fontSize(*this, true);
    TSVGCustomElement::ConvertLengthsToUnit(unit);
    content_->ConvertToUnit(unit);
}

void TBGRASVG::DrawStretched(Canvas2D &canvas, TAlignment horizontal, TTextLayout vertical, bool slice, float x,
                             float y, float width, float height)
{
    // Places the view box in the rectangle with the given alignment and slice. The false flag then
    // maps the view box onto exactly that placed area.
    const TSVGRectF placed = GetStretchRectF(horizontal, vertical, slice, x, y, width, height);
    StretchDraw(canvas, false, placed.x1, placed.y1, placed.Width(), placed.Height());
}

void TBGRASVG::StretchDraw(Canvas2D &canvas, bool useOwnAspect, float x, float y, float width, float height)
{
    // With the root's own preserveAspectRatio, DrawStretched calls back with false, so the
    // recursion ends after one step.
    if (useOwnAspect) {
        const TSVGPreserveAspectRatio own = GetPreserveAspectRatio();
        DrawStretched(canvas, own.HorizAlign, own.VertAlign, own.Slice, x, y, width, height);
        return;
    }
    CanvasStateGuard state(canvas);
    // The stretch matrix maps the view box onto width×height at the origin with no aspect
    // preservation, and the translation then moves that area to (x, y).
    canvas.transform(AffineMatrixTranslation(x, y) * GetStretchMatrix(false, width, height));
    DrawContentAt(canvas, TCSSUnit::cuPixel, 0, 0);
}

void TBGRASVG::Draw(Canvas2D &canvas, TCSSUnit unit, float x, float y)
{
    // Draws at the root's own size in `unit`, respecting its preserveAspectRatio.
    StretchDraw(canvas, true, x, y, GetWidthInUnit(unit), GetHeightInUnit(unit));
}

void TBGRASVG::DrawContentAt(Canvas2D &canvas, TCSSUnit unit, float x, float y)
{
    // The guards live inside the lambda, so blending, canvas state and the font-size context are
    // all restored before deferred painting is finished. The blend guard is made first, so it is
    // restored last.
    const auto draw = [&] {
        LinearBlendGuard blend(canvas);
        CanvasStateGuard state(canvas);
        canvas.translate(x, y);
        TFontSizeContext fontSize(*this, true);
        TSVGTextDrawing texts;
        content_->Draw(canvas, unit);
    };
    if (!MayUseFonts(GetXmlNode())) {
        RunWithInlineFills(draw);
        return;
    }
    // Only the painting can move to the pool; it is handed over in batches.
    canvas.deferPainting();
    // If drawing throws, deferred painting is still finished before the exception moves on.
    try {
        draw();
    } catch (...) {
        canvas.finishDeferredPainting();
        throw;
    }
    canvas.finishDeferredPainting();
}

void TBGRASVG::DrawAligned(Canvas2D &canvas, TAlignment horizontal, TTextLayout vertical, float x, float y,
                           TCSSUnit unit, bool applyPreserveScale)
{
    CanvasTransformRestorer restorer(canvas);
    canvas.translate(x, y);
    // The alignment matrix is applied after the translation, so the chosen anchor of the view box
    // lands on (x, y).
    canvas.transform(GetAlignmentMatrix(horizontal, vertical, TCSSUnit::cuPixel, applyPreserveScale));
    DrawContentAt(canvas, unit, 0, 0);
}

void TBGRASVG::DrawAtDpi(Canvas2D &canvas, float x, float y, TPointF dpi)
{
    CanvasStateGuard state(canvas);
    canvas.translate(x, y);
    // Scales by the requested dpi over the converter's dpi: for example, 192 over 96 draws at
    // twice the size.
    canvas.scale(dpi.x / units_->GetDpiX(), dpi.y / units_->GetDpiY());
    DrawContentAt(canvas, TCSSUnit::cuPixel, 0, 0);
}

void TBGRASVG::DrawAlignedAtDpi(Canvas2D &canvas, TAlignment horizontal, TTextLayout vertical, float x, float y,
                                TPointF dpi, bool applyPreserveScale)
{
    CanvasStateGuard state(canvas);
    canvas.translate(x, y);
    canvas.scale(dpi.x / units_->GetDpiX(), dpi.y / units_->GetDpiY());
    // The dpi scale comes first, then the alignment is applied inside the scaled space.
    canvas.transform(GetAlignmentMatrix(horizontal, vertical, TCSSUnit::cuPixel, applyPreserveScale));
    DrawContentAt(canvas, TCSSUnit::cuPixel, 0, 0);
}

TSVGRectF TBGRASVG::GetStretchRectF(float x, float y, float width, float height) const
{
    // Places the view box in the rectangle according to the root's own preserveAspectRatio.
    return units_->PlaceViewBox(GetPreserveAspectRatio(), {x, y, x + width, y + height});
}

TSVGRectF TBGRASVG::GetStretchRectF(TAlignment horizontal, TTextLayout vertical, bool slice, float x, float y,
                                    float width, float height) const
{
    // Builds a preserve-aspect-ratio value from the given alignment and slice instead of using the
    // root's own.
    return units_->PlaceViewBox({true, slice, horizontal, vertical}, {x, y, x + width, y + height});
}

TPointF TBGRASVG::GetAlignmentOffset(TAlignment horizontal, TTextLayout vertical, TCSSUnit unit) const
{
    const TSVGViewBox box = GetViewBoxInUnit(unit);
    // Left and top keep the view box's min corner at the origin. Example: x = 10 and width = 100
    // centered gives −(10 + 50) = −60, so the box's middle lands at 0.
    TPointF offset{-box.x, -box.y};
    if (horizontal == TAlignment::taRightJustify)
        offset.x = -(box.x + box.width);
    else if (horizontal == TAlignment::taCenter)
        offset.x = -(box.x + box.width / 2);
    if (vertical == TTextLayout::tlBottom)
        offset.y = -(box.y + box.height);
    else if (vertical == TTextLayout::tlCenter)
        offset.y = -(box.y + box.height / 2);
    return offset;
}

TPointF TBGRASVG::GetPreserveScale() const
{
    const TSVGViewBox box = GetViewBoxRect();
    // Preserved pixels per view-box unit on each axis: 200 px over a width of 100 gives 2. A
    // zero-size axis gives 1 instead of dividing by zero.
    return {box.width == 0 ? 1 : GetPreservedWidthInPixels() / box.width,
            box.height == 0 ? 1 : GetPreservedHeightInPixels() / box.height};
}

TAffineMatrix TBGRASVG::GetAlignmentMatrix(TAlignment horizontal, TTextLayout vertical, TCSSUnit unit,
                                           bool applyPreserveScale) const
{
    const TPointF offset = GetAlignmentOffset(horizontal, vertical, unit);
    TAffineMatrix matrix = AffineMatrixTranslation(offset.x, offset.y);
    if (applyPreserveScale) {
        const TPointF scale = GetPreserveScale();
        // The scale is applied after the offset, so the offset stays in view-box units.
        matrix = AffineMatrixScale(scale.x, scale.y) * matrix;
    }
    return matrix;
}

TAffineMatrix TBGRASVG::StretchMatrixFor(const TSVGRectF &placed, float width, float height, bool placedRect) const
{
    // View-box coordinates to the rectangle: the corner moved to the origin, then scaled, then placed.
    const TSVGViewBox box = GetViewBoxInUnit(TCSSUnit::cuPixel);
    // Example: box (10, 20, 100, 50) onto a 200×100 rectangle at (5, 5) gives translate −10, −20,
    // then scale 2, 2, then translate 5, 5. An axis with zero or negative size is left unscaled.
    // When placedRect is false, the box goes onto width×height directly and the placed rectangle
    // is ignored.
    TAffineMatrix matrix = AffineMatrixTranslation(-box.x, -box.y);
    const float targetWidth = placedRect ? placed.Width() : width;
    const float targetHeight = placedRect ? placed.Height() : height;
    if (box.width > 0)
        matrix = AffineMatrixScale(targetWidth / box.width, 1) * matrix;
    if (box.height > 0)
        matrix = AffineMatrixScale(1, targetHeight / box.height) * matrix;
    if (placedRect)
        matrix = AffineMatrixTranslation(placed.x1, placed.y1) * matrix;
    return matrix;
}

TAffineMatrix TBGRASVG::GetStretchMatrix(bool useOwnAspect, float width, float height) const
{
    // When useOwnAspect is false, the computed rectangle goes unused and the view box fills
    // width×height exactly.
    return StretchMatrixFor(GetStretchRectF(0, 0, width, height), width, height, useOwnAspect);
}

TAffineMatrix TBGRASVG::GetStretchMatrix(TAlignment horizontal, TTextLayout vertical, bool slice, float width,
                                         float height) const
{
    return StretchMatrixFor(GetStretchRectF(horizontal, vertical, slice, 0, 0, width, height), width, height, true);
}

TAffineMatrix TBGRASVG::ViewBoxToUnitMatrix(TCSSUnit unit) const
{
    // Maps view-box coordinates to the root's size in `unit`, honoring its preserveAspectRatio.
    return GetStretchMatrix(true, GetWidthInUnit(unit), GetHeightInUnit(unit));
}
