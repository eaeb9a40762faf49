/*
 * Builds and keeps the object list for the children of one XML element. A factory table maps
 * lower-cased tag names to element classes, and TSVGContent makes one item per child node: an
 * owned object for an element, a raw node for anything else. Insert, detach, copy and clear keep
 * the item vector and the XML children in the same order, and drawing, unit conversion, identifier
 * and data-link calls are passed on to each element item. TSVGElementWithContent builds its
 * content in Bind, after the base binding, with either a data link of its own or the inherited
 * one.
 */
#include "SvgContent.h"

#include "AsciiCase.h"
#include "SvgColorProfile.h"
#include "SvgDefinitions.h"
#include "SvgGradient.h"
#include "SvgGroup.h"
#include "SvgImage.h"
#include "SvgPictureBudget.h"
#include "SvgShapes.h"
#include "SvgStyle.h"
#include "SvgText.h"

#include <array>
#include <utility>

namespace {

// One instantiation per class, so each table entry is a plain function pointer of the TSVGFactory
// type.
template <typename T>
std::unique_ptr<TSVGElement> Make(pugi::xml_node element, TCSSUnitConverter *units, TSVGDataLink *dataLink)
{
    return TSVGElement::CreateForNode<T>(element, units, dataLink);
}

struct FactoryEntry {
    std::string_view tag;
    TSVGFactory factory;
};

// Lower-case tags and their classes; every other name makes a generic element.
const std::array<FactoryEntry, 28> FactoryTable{{
    {"g", &Make<TSVGGroup>},
    {"rect", &Make<TSVGRectangle>},
    {"circle", &Make<TSVGCircle>},
    {"ellipse", &Make<TSVGEllipse>},
    {"line", &Make<TSVGLine>},
    {"polyline", &Make<TSVGPolypoints>},
    {"polygon", &Make<TSVGPolypoints>},
    {"path", &Make<TSVGPath>},
    {"lineargradient", &Make<TSVGLinearGradient>},
    {"radialgradient", &Make<TSVGRadialGradient>},
    {"stop", &Make<TSVGStopGradient>},
    {"image", &Make<TSVGImage>},
    {"colorprofile", &Make<TSVGColorProfile>},
    {"style", &Make<TSVGStyle>},
    {"defs", &Make<TSVGDefine>},
    {"a", &Make<TSVGLink>},
    {"clippath", &Make<TSVGClipPath>},
    {"mask", &Make<TSVGMask>},
    {"marker", &Make<TSVGMarker>},
    {"pattern", &Make<TSVGPattern>},
    {"text", &Make<TSVGText>},
    {"tspan", &Make<TSVGTSpan>},
    {"tref", &Make<TSVGTRef>},
    {"textpath", &Make<TSVGTextPath>},
    {"altglyph", &Make<TSVGAltGlyph>},
    {"altglyphdef", &Make<TSVGAltGlyphDef>},
    {"altglyphitem", &Make<TSVGAltGlyphItem>},
    {"glyphref", &Make<TSVGGlyphRef>},
}};

// Only element children count, so a deep parent holding only text or comments is not rejected.
bool HasElementChild(pugi::xml_node node)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element)
            return true;
    }
    return false;
}

} // namespace

// Counts element levels from the node itself upward, stopping at the first non-element (the
// document node). A root svg element gives 1 and its child g gives 2. Counting also stops once the
// depth passes MaxSvgNestingDepth, so the result never exceeds 1025.
int NestingDepth(pugi::xml_node node)
{
    int depth = 0;
    for (; node && node.type() == pugi::node_element && depth <= MaxSvgNestingDepth; node = node.parent())
        ++depth;
    return depth;
}

// Linear scan over the 28 entries after ASCII lower-casing, so "linearGradient" and
// "LINEARGRADIENT" both match "lineargradient". "polyline" and "polygon" share TSVGPolypoints.
TSVGFactory GetSVGFactory(std::string_view tag)
{
    const std::string lower = AsciiLowerCase(tag);
    for (const FactoryEntry &entry : FactoryTable) {
        if (entry.tag == lower)
            return entry.factory;
    }
    return &Make<TSVGElement>;
}

std::unique_ptr<TSVGElement> CreateSVGElementFromNode(pugi::xml_node element, TCSSUnitConverter *units,
                                                      TSVGDataLink *dataLink)
{
    return GetSVGFactory(element.name())(element, units, dataLink);
}

// A parent at depth 1020 with an offset of 4 gives 1024 and throws. If building a child throws
// later, the items already made are destroyed with the vector.
TSVGContent::TSVGContent(pugi::xml_node parent, TCSSUnitConverter *units, TSVGDataLink *dataLink)
    : parent_(parent), units_(units), dataLink_(dataLink)
{
    // The children would lie one level below the parent; a document read for a picture counts on
    // from the image element holding it, since its elements are built and drawn inside that image's.
    if (HasElementChild(parent_) &&
        NestingDepth(parent_) + TSVGPictureDecoding::ElementDepthOffset() >= MaxSvgNestingDepth)
        throw Exception("SVG elements nested too deeply");
    // Every child, element or not, gets an item, so item indices match XML child positions.
    for (pugi::xml_node child : parent_.children())
        items_.push_back(CreateItem(child));
}

TSVGContent::~TSVGContent()
{
    // Later siblings first, so that nothing still registered points at a freed neighbour.
    while (!items_.empty())
        items_.pop_back();
}

// Every call that creates, copies, detaches or frees nodes goes through this lookup, which throws
// when the parent node has no owning document.
XmlDocument &TSVGContent::Document() const
{
    XmlDocument *document = XmlDocument::Owning(parent_);
    if (!document)
        throw Exception("The element belongs to no document");
    return *document;
}

// Element nodes get an object from the factory, built with this list's converter and link. Any
// other node is kept raw with a null element.
TSVGContentItem TSVGContent::CreateItem(pugi::xml_node node)
{
    if (node.type() == pugi::node_element)
        return {CreateSVGElementFromNode(node, units_, dataLink_), {}};
    return {nullptr, node};
}

// Index 3 on a three-item list throws ERangeError with "(3)" in the message.
const TSVGContentItem &TSVGContent::CheckedItem(int index) const
{
    if (index < 0 || index >= CountItems())
        throw ERangeError("List index (" + std::to_string(index) + ") out of bounds");
    return items_[static_cast<size_t>(index)];
}

bool TSVGContent::ItemIsElement(int index) const
{
    return CheckedItem(index).element != nullptr;
}

TSVGElement *TSVGContent::ElementAt(int index) const
{
    TSVGElement *element = CheckedItem(index).element.get();
    if (!element)
        throw Exception("Invalid type cast");
    return element;
}

pugi::xml_node TSVGContent::ItemNodeAt(int index) const
{
    return NodeOfItem(CheckedItem(index));
}

// An element's own XML node takes precedence over the item's node field, which element items leave
// empty.
pugi::xml_node TSVGContent::NodeOfItem(const TSVGContentItem &item)
{
    if (item.element)
        return item.element->GetXmlNode();
    if (item.node)
        return item.node;
    throw Exception("Unexpected element type");
}

// A null search pointer matches nothing, even though raw items hold null elements.
int TSVGContent::IndexOfElement(const TSVGElement *element) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (element && items_[i].element.get() == element)
            return static_cast<int>(i);
    }
    return -1;
}

// Element items are compared through their element's node, so both kinds of item can be found by
// node.
int TSVGContent::IndexOfNode(pugi::xml_node node) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (node && NodeOfItem(items_[i]) == node)
            return static_cast<int>(i);
    }
    return -1;
}

void TSVGContent::AppendItem(TSVGContentItem item)
{
    InsertItem(std::move(item), CountItems());
}

// The XML node is placed first, then the item. Any index that is negative or not below the count
// appends: -1 on three items lands at index 3.
void TSVGContent::InsertItem(TSVGContentItem item, int referenceIndex)
{
    const pugi::xml_node node = NodeOfItem(item);
    if (referenceIndex < 0 || referenceIndex >= CountItems()) {
        XmlDocument::Append(parent_, node);
        referenceIndex = CountItems();
    } else {
        XmlDocument::InsertBefore(NodeOfItem(items_[static_cast<size_t>(referenceIndex)]), node);
    }
    // Taken before the move, which empties item.element.
    TSVGElement *element = item.element.get();
    items_.insert(items_.begin() + referenceIndex, std::move(item));
    // The element now registers in this list's link rather than the one it had before.
    if (element)
        element->AttachDataLink(dataLink_);
}

// The index is validated first. The data link is cleared before the node leaves the XML tree. The
// caller receives ownership of the element object, while the node stays in the document unlinked.
TSVGContentItem TSVGContent::DetachItem(int index)
{
    CheckedItem(index);
    TSVGContentItem item = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    if (item.element)
        item.element->AttachDataLink(nullptr);
    Document().Detach(NodeOfItem(item));
    return item;
}

// With the source being this same list, the element is moved to the end.
void TSVGContent::MoveElementFrom(TSVGElement *element, TSVGContent &source)
{
    const int index = source.IndexOfElement(element);
    if (index < 0)
        throw Exception("Cannot find element in content");
    AppendItem(source.DetachItem(index));
}

// The object is destroyed while its node still exists, and only then is the node freed.
void TSVGContent::DiscardElement(const TSVGElement *element)
{
    const int index = IndexOfElement(element);
    if (index < 0)
        return;
    TSVGContentItem item = DetachItem(index);
    const pugi::xml_node node = NodeOfItem(item);
    item.element.reset();
    Document().Free(node);
}

// The copy is linked under the parent before its object is built, so the nesting-depth check sees
// its real position. If building fails, the copy is freed so that XML and list stay in step.
void TSVGContent::CopyItem(pugi::xml_node node)
{
    if (!node)
        throw Exception("Unexpected element type");
    XmlDocument &document = Document();
    const pugi::xml_node copy = document.Copy(node);
    XmlDocument::Append(parent_, copy);
    try {
        items_.push_back(CreateItem(copy));
    } catch (...) {
        document.Free(copy);
        throw;
    }
}

// Objects are destroyed, last first, before the XML children they wrap are removed.
void TSVGContent::Clear()
{
    while (!items_.empty())
        items_.pop_back();
    Document().RemoveChildren(parent_);
}

// A TSVGDrawingPass is held for the whole call, and the restorer puts back the canvas transform on
// exit. A zero offset skips the translate. Raw items draw nothing.
void TSVGContent::Draw(Canvas2D &canvas, TCSSUnit unit, float x, float y)
{
    TSVGDrawingPass pass;
    CanvasTransformRestorer restorer(canvas);
    if (x != 0 || y != 0)
        canvas.translate(x, y);
    for (const TSVGContentItem &item : items_) {
        if (item.element)
            item.element->Draw(canvas, unit);
    }
}

// Each displayed element's transform is applied on top of the base and then reset, so one
// sibling's transform never carries into the next.
void TSVGContent::TracePath(Canvas2D &canvas, TCSSUnit unit, float x, float y)
{
    CanvasTransformRestorer restorer(canvas);
    if (x != 0 || y != 0)
        canvas.translate(x, y);
    const TAffineMatrix base = canvas.getTransform();
    for (const TSVGContentItem &item : items_) {
        if (!item.element || !item.element->IsDisplayed())
            continue;
        canvas.transform(item.element->ReadTransformMatrix(unit));
        item.element->TracePath(canvas, unit);
        canvas.setTransform(base);
    }
}

void TSVGContent::ConvertToUnit(TCSSUnit unit)
{
    for (const TSVGContentItem &item : items_) {
        if (item.element)
            item.element->ConvertLengthsToUnit(unit);
    }
}

// The callback may clear descend to skip an element's subtree. It starts at the recursive flag, so
// a non-recursive visit descends only when the callback sets it.
void TSVGContent::VisitElements(const TIterateElementCallback &callback, void *data, bool recursive)
{
    for (const TSVGContentItem &item : items_) {
        if (!item.element)
            continue;
        bool descend = recursive;
        callback(item.element.get(), data, descend);
        if (descend)
            item.element->VisitElements(callback, data, true);
    }
}

void TSVGContent::NotifyUnitChange()
{
    for (const TSVGContentItem &item : items_) {
        if (item.element)
            item.element->HandleUnitChange();
    }
}

// Stored after the children are updated, so elements appended later get the new link too.
void TSVGContent::AttachDataLink(TSVGDataLink *link)
{
    for (const TSVGContentItem &item : items_) {
        if (item.element)
            item.element->AttachDataLink(link);
    }
    dataLink_ = link;
}

void TSVGContent::ListIdentifiers(std::vector<std::string> &list)
{
    for (const TSVGContentItem &item : items_) {
        if (item.element)
            item.element->ListIdentifiers(list);
    }
}

void TSVGContent::RenameIdentifiers(const std::vector<std::string> &oldIds, const std::vector<std::string> &newIds)
{
    for (const TSVGContentItem &item : items_) {
        if (item.element)
            item.element->RenameIdentifiers(oldIds, newIds);
    }
}

TSVGGroup &TSVGContent::AddGroup()
{
    return AppendElement<TSVGGroup>();
}

TSVGDefine &TSVGContent::AppendDefine()
{
    return AppendElement<TSVGDefine>();
}

// The text node is created in the document and appended as a raw item. The returned node is the
// one now under the parent.
pugi::xml_node TSVGContent::AppendDOMText(const std::string &text)
{
    const pugi::xml_node node = Document().CreateText(text);
    AppendItem({nullptr, node});
    return node;
}

TSVGElementWithContent::~TSVGElementWithContent() = default;

// The base binding runs first, then the content is built on the element's node. An element with a
// link of its own builds it from the inherited link, and the children register there instead of in
// the inherited one.
void TSVGElementWithContent::Bind()
{
    TSVGElement::Bind();
    if (HasOwnDataLink())
        ownLink_ = std::make_unique<TSVGDataLink>(DataLink());
    content_ = std::make_unique<TSVGContent>(GetXmlNode(), &Units(), ownLink_ ? ownLink_.get() : DataLink());
}

// Before Bind there is no content to update. An own link is only reparented, so the children stay
// registered in it.
void TSVGElementWithContent::AttachDataLink(TSVGDataLink *link)
{
    TSVGElement::AttachDataLink(link);
    if (!content_)
        return;
    if (ownLink_)
        ownLink_->SetParent(link);
    else
        content_->AttachDataLink(link);
}

void TSVGElementWithContent::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElement::ConvertLengthsToUnit(unit);
    content_->ConvertToUnit(unit);
}

void TSVGElementWithContent::ListIdentifiers(std::vector<std::string> &list)
{
    TSVGElement::ListIdentifiers(list);
    content_->ListIdentifiers(list);
}

void TSVGElementWithContent::RenameIdentifiers(const std::vector<std::string> &oldIds,
                                               const std::vector<std::string> &newIds)
{
    TSVGElement::RenameIdentifiers(oldIds, newIds);
    content_->RenameIdentifiers(oldIds, newIds);
}

// Only the children are passed to the callback; the element itself is not.
void TSVGElementWithContent::VisitElements(const TIterateElementCallback &callback, void *data, bool recursive)
{
    content_->VisitElements(callback, data, recursive);
}

// Children are notified before the element's own handling.
void TSVGElementWithContent::HandleUnitChange()
{
    content_->NotifyUnitChange();
    TSVGElement::HandleUnitChange();
}
