#pragma once

#include "SvgElement.h"

#include <memory>
#include <vector>

class TSVGGroup;
class TSVGLinearGradient;
class TSVGRadialGradient;
class TSVGStopGradient;
class TSVGLine;
class TSVGCircle;
class TSVGEllipse;
class TSVGRectangle;
class TSVGPath;
class TSVGPolypoints;
class VectorPath;
class TSVGText;
class TSVGTSpan;

// Containers deeper than this fail the parse: building, drawing and converting go down one call
// level per nesting level, and 1024 levels stay well within the stack of a sanitizer build.
inline constexpr int MaxSvgNestingDepth = 1024;

// An item entering or leaving a content list: an element object, or a raw XML node (text, comment
// and the other non-element children), which the XML document owns.
struct TSVGContentItem {
    std::unique_ptr<TSVGElement> element;
    pugi::xml_node node;
};

// The children of one XML element, one item per child node in document order. Element items are
// objects this list owns; adding and removing items keeps the XML children in step.
class TSVGContent {
public:
    // Makes an object for every element child (others stay raw items). Raises "SVG elements
    // nested too deeply" when the parent lies below MaxSvgNestingDepth element levels.
    TSVGContent(pugi::xml_node parent, TCSSUnitConverter *units, TSVGDataLink *dataLink);
    ~TSVGContent();
    TSVGContent(const TSVGContent &) = delete;
    TSVGContent &operator=(const TSVGContent &) = delete;

    TSVGDataLink *DataLink() const { return dataLink_; }
    void SetDataLink(TSVGDataLink *link) { dataLink_ = link; }

    int CountItems() const { return static_cast<int>(items_.size()); }
    bool ItemIsElement(int index) const;
    // "Invalid type cast" for a raw item.
    TSVGElement *ElementAt(int index) const;
    pugi::xml_node ItemNodeAt(int index) const;
    // "Unexpected element type" for an item that is neither.
    static pugi::xml_node NodeOfItem(const TSVGContentItem &item);
    int IndexOfElement(const TSVGElement *element) const;
    int IndexOfNode(pugi::xml_node node) const;

    void AppendItem(TSVGContentItem item);
    // Before the item at `referenceIndex`; at the end when there is none.
    void InsertItem(TSVGContentItem item, int referenceIndex);
    // Out of the list and the XML children, freeing neither.
    TSVGContentItem DetachItem(int index);
    // "Cannot find element in content" when the source does not hold it.
    void MoveElementFrom(TSVGElement *element, TSVGContent &source);
    // Frees the element and its XML element; nothing when the list does not hold it.
    void DiscardElement(const TSVGElement *element);
    // A deep copy of the node, from any document, appended with an object of its own.
    void CopyItem(pugi::xml_node node);
    void Clear();

    void Draw(Canvas2D &canvas, TCSSUnit unit, float x = 0, float y = 0);
    void TracePath(Canvas2D &canvas, TCSSUnit unit, float x = 0, float y = 0);
    void ConvertToUnit(TCSSUnit unit);
    void VisitElements(const TIterateElementCallback &callback, void *data, bool recursive);
    void NotifyUnitChange();
    // What a container without a link of its own passes on to its children.
    void AttachDataLink(TSVGDataLink *link);
    void ListIdentifiers(std::vector<std::string> &list);
    void RenameIdentifiers(const std::vector<std::string> &oldIds, const std::vector<std::string> &newIds);

    template <typename T> T &AppendElement()
    {
        auto element = TSVGElement::Create<T>(Document(), units_, dataLink_);
        T &appended = *element;
        AppendItem({std::move(element), {}});
        return appended;
    }
    TSVGGroup &AddGroup();
    pugi::xml_node AppendDOMText(const std::string &text);
    // Bounding-box units, the coordinates in percent or as fractions of the box.
    TSVGLinearGradient &AppendLinearGradient(float x1, float y1, float x2, float y2, bool isPercent);
    // User-space units, the coordinates in `unit`.
    TSVGLinearGradient &AppendLinearGradient(float x1, float y1, float x2, float y2, TCSSUnit unit);
    TSVGRadialGradient &AppendRadialGradient(float cx, float cy, float r, float fx, float fy, float fr, bool isPercent);
    TSVGRadialGradient &AppendRadialGradient(float cx, float cy, float r, float fx, float fy, float fr, TCSSUnit unit);
    TSVGStopGradient &AppendStop(TBGRAPixel color, float offset, bool isPercent);
    // Geometry written as lengths in `unit`.
    TSVGLine &AppendLine(float x1, float y1, float x2, float y2, TCSSUnit unit);
    TSVGLine &AppendLine(TPointF p1, TPointF p2, TCSSUnit unit);
    TSVGCircle &AppendCircle(float cx, float cy, float r, TCSSUnit unit);
    TSVGCircle &AppendCircle(TPointF centre, float r, TCSSUnit unit);
    TSVGEllipse &AppendEllipse(float cx, float cy, float rx, float ry, TCSSUnit unit);
    TSVGEllipse &AppendEllipse(TPointF centre, TPointF radius, TCSSUnit unit);
    TSVGRectangle &AppendRect(float x, float y, float width, float height, TCSSUnit unit);
    TSVGRectangle &AppendRect(TPointF origin, TPointF size, TCSSUnit unit);
    TSVGRectangle &AppendRoundRect(float x, float y, float width, float height, float rx, float ry, TCSSUnit unit);
    TSVGRectangle &AppendRoundRect(TPointF origin, TPointF size, TPointF radius, TCSSUnit unit);
    // Path data and points are kept in user units: coordinates in another unit are converted.
    TSVGPath &AppendPath(std::string_view data, TCSSUnit unit);
    TSVGPath &AppendPath(const VectorPath &path, TCSSUnit unit);
    TSVGPolypoints &AppendPolygon(const std::vector<float> &coordinates, TCSSUnit unit);
    TSVGPolypoints &AppendPolygon(const std::vector<TPointF> &points, TCSSUnit unit);
    // One-element x and y lists in `unit`; the text as content when not empty.
    TSVGText &AppendText(float x, float y, const std::string &text, TCSSUnit unit);
    TSVGText &AppendText(TPointF origin, const std::string &text, TCSSUnit unit);
    TSVGTSpan &AppendTextSpan(const std::string &text);

private:
    TSVGContentItem CreateItem(pugi::xml_node node);
    const TSVGContentItem &CheckedItem(int index) const;
    XmlDocument &Document() const;

    pugi::xml_node parent_;
    TCSSUnitConverter *units_;
    TSVGDataLink *dataLink_;
    std::vector<TSVGContentItem> items_;
};

// The base of elements with children: their content list and the link the children register in,
// a link of the element's own (groups) or the element's own link.
class TSVGElementWithContent : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    ~TSVGElementWithContent() override;

    virtual bool HasOwnDataLink() const { return false; }
    TSVGContent &Content() const { return *content_; }

    void AttachDataLink(TSVGDataLink *link) override;
    void ConvertLengthsToUnit(TCSSUnit unit) override;
    void ListIdentifiers(std::vector<std::string> &list) override;
    void RenameIdentifiers(const std::vector<std::string> &oldIds, const std::vector<std::string> &newIds) override;
    void VisitElements(const TIterateElementCallback &callback, void *data, bool recursive) override;
    void HandleUnitChange() override;

protected:
    void Bind() override;

private:
    // Declared so that the content goes before the link its children are registered in.
    std::unique_ptr<TSVGDataLink> ownLink_;
    std::unique_ptr<TSVGContent> content_;
};

using TSVGFactory = std::unique_ptr<TSVGElement> (*)(pugi::xml_node element, TCSSUnitConverter *units,
                                                     TSVGDataLink *dataLink);
// The class for a tag, compared whole after lower-casing; the generic element for other names.
TSVGFactory GetSVGFactory(std::string_view tag);
std::unique_ptr<TSVGElement> CreateSVGElementFromNode(pugi::xml_node element, TCSSUnitConverter *units,
                                                      TSVGDataLink *dataLink);
