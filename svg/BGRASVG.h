/*
 * Declares an SVG drawing that owns its XML document, unit converter, identifier registry and root
 * content, plus the pixels-per-inch value the converter reads through a pointer. Most size
 * accessors are thin wrappers that either forward to the converter or fix a unit for
 * GetWidthInUnit and its siblings. The overloads taking a TSVGRectF or a single dpi unpack it and
 * call the version with separate numbers.
 */
#pragma once

#include "Streams.h"
#include "SvgContent.h"
#include "SvgGroup.h"
#include "SvgUnits.h"

#include <memory>
#include <span>
#include <string>

// An SVG drawing: its XML document, the root's converter, the root identifier registry and the
// content of the root's children. It reads and writes documents, tells the root's size in several
// units and draws at a position, at a resolution or stretched into a rectangle. A failed read
// leaves the previous drawing as it was.
class TBGRASVG : public TSVGCustomElement {
public:
    // An empty "svg" root.
    TBGRASVG();
    // Pixel sizes are stored on the root as unitless values.
    TBGRASVG(float width, float height, TCSSUnit unit);

    static std::unique_ptr<TBGRASVG> CreateWithFile(const std::string &fileName);
    static std::unique_ptr<TBGRASVG> CreateWithStream(TStream &stream);
    static std::unique_ptr<TBGRASVG> CreateWithText(const std::string &text);

    // "Root node not found" for a text without elements; the parser's message with its byte offset
    // for malformed XML; "SVG elements nested too deeply".
    void ParseBytes(std::span<const uint8_t> bytes, const std::string &baseUri);
    void ParseFile(const std::string &fileName);
    void ParseStream(TStream &stream, const std::string &baseUri = "stream:");
    void ParseText(const std::string &text);
    // Opens the named resource through TBGRAResourceManager and parses it with the "stream:" base
    // URI.
    void ParseResource(const std::string &name);
    void WriteStream(TStream &stream);
    // Through a temporary file, so a failure midway leaves the old file.
    void WriteFile(const std::string &fileName);
    // Adds a missing xmlns, and any used but undeclared xlink or inkscape prefix, to the document
    // before serializing it.
    std::string GetSvgText();
    // Round-trips through the text and keeps the pixels-per-inch value.
    std::unique_ptr<TBGRASVG> MakeCopy();

    // These references stay valid until the next successful parse, which replaces all three
    // objects.
    TSVGUnits &Units() const { return *units_; }
    TSVGContent &Content() const { return *content_; }
    TSVGDataLink &DataLink() const { return *dataLink_; }

    float PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(float pixelsPerInch);
    // The converter's effective width; ReadWidthAttribute instead reads the attribute itself,
    // falling back to the view box.
    TFloatWithCSSUnit GetWidth() const { return units_->Width(); }
    TFloatWithCSSUnit GetHeight() const { return units_->Height(); }
    void SetWidth(TFloatWithCSSUnit width);
    void SetHeight(TFloatWithCSSUnit height);
    float GetWidthInUnit(TCSSUnit unit) const;
    float GetHeightInUnit(TCSSUnit unit) const;
    // These getters and setters fix the unit and call the general ones; pixel setters end up
    // stored as unitless values.
    float GetWidthInPixels() const { return GetWidthInUnit(TCSSUnit::cuPixel); }
    float GetHeightInPixels() const { return GetHeightInUnit(TCSSUnit::cuPixel); }
    float GetWidthInCentimeter() const { return GetWidthInUnit(TCSSUnit::cuCentimeter); }
    float GetHeightInCentimeter() const { return GetHeightInUnit(TCSSUnit::cuCentimeter); }
    float GetWidthInInch() const { return GetWidthInUnit(TCSSUnit::cuInch); }
    float GetHeightInInch() const { return GetHeightInUnit(TCSSUnit::cuInch); }
    void SetWidthInPixels(float width) { SetWidth({width, TCSSUnit::cuPixel}); }
    void SetHeightInPixels(float height) { SetHeight({height, TCSSUnit::cuPixel}); }
    void SetWidthInCentimeter(float width) { SetWidth({width, TCSSUnit::cuCentimeter}); }
    void SetHeightInCentimeter(float height) { SetHeight({height, TCSSUnit::cuCentimeter}); }
    void SetWidthInInch(float width) { SetWidth({width, TCSSUnit::cuInch}); }
    void SetHeightInInch(float height) { SetHeight({height, TCSSUnit::cuInch}); }
    TFloatWithCSSUnit ReadWidthAttribute() const;
    TFloatWithCSSUnit ReadHeightAttribute() const;

    TFloatWithCSSUnit GetContainerWidth() const { return units_->ContainerWidth(); }
    TFloatWithCSSUnit GetContainerHeight() const { return units_->ContainerHeight(); }
    float GetContainerWidthInPixels() const;
    float GetContainerHeightInPixels() const;
    // Container sizes live only in the converter; they are not written to the XML.
    void SetContainerWidth(TFloatWithCSSUnit width) { units_->SetContainerWidth(width); }
    void SetContainerHeight(TFloatWithCSSUnit height) { units_->SetContainerHeight(height); }
    void SetContainerWidthInPixels(float width) { SetContainerWidth({width, TCSSUnit::cuPixel}); }
    void SetContainerHeightInPixels(float height) { SetContainerHeight({height, TCSSUnit::cuPixel}); }
    // Derived by the converter and read-only here.
    TFloatWithCSSUnit GetPreservedWidth() const { return units_->PreservedWidth(); }
    TFloatWithCSSUnit GetPreservedHeight() const { return units_->PreservedHeight(); }
    float GetPreservedWidthInPixels() const;
    float GetPreservedHeightInPixels() const;

    // In user units. Setting it goes through the converter, not through the WriteAttribute
    // override.
    TSVGViewBox GetViewBoxRect() const { return units_->ViewBox(); }
    void SetViewBoxRect(const TSVGViewBox &viewBox) { units_->SetViewBox(viewBox); }
    TSVGViewBox GetViewBoxInUnit(TCSSUnit unit) const;
    TPointF GetViewMinInUnit(TCSSUnit unit) const;
    TPointF GetViewSizeInUnit(TCSSUnit unit) const;
    TSVGPreserveAspectRatio GetPreserveAspectRatio() const { return units_->PreserveAspectRatio(); }
    void SetPreserveAspectRatio(const TSVGPreserveAspectRatio &ratio);
    // Makes the view box explicit and the size that of the preserved area times `scale`.
    void CropToViewBox(float scale = 1);

    // Backed by the zoomAndPan attribute.
    bool GetZoomable() const;
    void SetZoomable(bool zoomable);
    TBGRAPixel GetColor();
    void SetColor(TBGRAPixel color);
    TFloatWithCSSUnit GetFontSize();
    void SetFontSize(TFloatWithCSSUnit size);
    // Looks the identifier up in the root's registry, typed as T.
    template <typename T = TSVGElement> T *FindElementById(std::string_view id) const
    {
        return dataLink_->FindElementById<T>(id);
    }
    // Only direct child groups marked as layers count. LayerGroup takes a zero-based index and
    // returns nullptr when it is out of range.
    int LayerCount() const;
    TSVGGroup *LayerGroup(int index) const;

    // Normalizes the sizing attribute names and recomputes the converter after writing them.
    void WriteAttribute(std::string_view name, std::string_view value) override;
    void VisitElements(const TIterateElementCallback &callback, void *data, bool recursive) override;
    // A root font-size is resolved against 12 pt before the root and its content are converted.
    void ConvertLengthsToUnit(TCSSUnit unit) override;

    // Every drawing leaves the canvas's transform, state and blending switch as it found them.
    void DrawStretched(Canvas2D &canvas, TAlignment horizontal, TTextLayout vertical, bool slice, float x, float y,
                       float width, float height);
    void DrawStretched(Canvas2D &canvas, TAlignment horizontal, TTextLayout vertical, bool slice,
                       const TSVGRectF &corners)
    {
        DrawStretched(canvas, horizontal, vertical, slice, corners.x1, corners.y1, corners.Width(), corners.Height());
    }
    // useOwnAspect applies the root's preserveAspectRatio; false stretches the view box to fill
    // the rectangle exactly.
    void StretchDraw(Canvas2D &canvas, bool useOwnAspect, float x, float y, float width, float height);
    void StretchDraw(Canvas2D &canvas, bool useOwnAspect, const TSVGRectF &corners)
    {
        StretchDraw(canvas, useOwnAspect, corners.x1, corners.y1, corners.Width(), corners.Height());
    }
    void Draw(Canvas2D &canvas, TCSSUnit unit, float x, float y);
    // Adds no scaling of its own: the content is drawn in `unit`, offset by (x, y).
    void DrawContentAt(Canvas2D &canvas, TCSSUnit unit, float x, float y);
    void DrawAligned(Canvas2D &canvas, TAlignment horizontal, TTextLayout vertical, float x, float y, TCSSUnit unit,
                     bool applyPreserveScale);
    // Scales by the given dpi over the converter's dpi.
    void DrawAtDpi(Canvas2D &canvas, float x, float y, TPointF dpi);
    void DrawAtDpi(Canvas2D &canvas, float x, float y, float dpi) { DrawAtDpi(canvas, x, y, TPointF{dpi, dpi}); }
    void DrawAlignedAtDpi(Canvas2D &canvas, TAlignment horizontal, TTextLayout vertical, float x, float y, TPointF dpi,
                          bool applyPreserveScale);
    void DrawAlignedAtDpi(Canvas2D &canvas, TAlignment horizontal, TTextLayout vertical, float x, float y, float dpi,
                          bool applyPreserveScale)
    {
        DrawAlignedAtDpi(canvas, horizontal, vertical, x, y, TPointF{dpi, dpi}, applyPreserveScale);
    }

    TSVGRectF GetStretchRectF(float x, float y, float width, float height) const;
    TSVGRectF GetStretchRectF(TAlignment horizontal, TTextLayout vertical, bool slice, float x, float y, float width,
                              float height) const;
    // Negates the chosen anchor of the view box, so that anchor lands on the origin.
    TPointF GetAlignmentOffset(TAlignment horizontal, TTextLayout vertical, TCSSUnit unit) const;
    TPointF GetPreserveScale() const;
    TAffineMatrix GetAlignmentMatrix(TAlignment horizontal, TTextLayout vertical, TCSSUnit unit,
                                     bool applyPreserveScale) const;
    TAffineMatrix GetStretchMatrix(bool useOwnAspect, float width, float height) const;
    TAffineMatrix GetStretchMatrix(TAlignment horizontal, TTextLayout vertical, bool slice, float width,
                                   float height) const;
    TAffineMatrix ViewBoxToUnitMatrix(TCSSUnit unit) const;

private:
    // Builds every new part before releasing the old ones, then rebinds the root.
    void Adopt(std::unique_ptr<XmlDocument> document);
    // placedRect selects whether the view box maps onto `placed` or onto width×height at the
    // origin.
    TAffineMatrix StretchMatrixFor(const TSVGRectF &placed, float width, float height, bool placedRect) const;

    // Declared so that C++ frees the content, the link, the converter, then the XML document.
    std::unique_ptr<XmlDocument> document_;
    // Its address is handed to the converter, so it must outlive units_, which it does as a member
    // of the same object.
    float pixelsPerInch_ = 96;
    std::unique_ptr<TSVGUnits> units_;
    std::unique_ptr<TSVGDataLink> dataLink_;
    std::unique_ptr<TSVGContent> content_;
};
