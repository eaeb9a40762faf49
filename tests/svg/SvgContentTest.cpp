// The element factory, content lists kept in step with the XML children, and groups.
#include "../formats/MessageOf.h"
#include "SvgGroup.h"
#include "SvgTestElements.h"

#include <gtest/gtest.h>

#include <typeinfo>

using svgtest::ParseXml;
using svgtest::SquareElement;

namespace {

// A parsed text with a content list on its root element, as a document keeps one.
class Tree {
public:
    // Members are built in declaration order: document first, then units and link, then content,
    // which is built from the document's root and holds pointers to units and link. Destruction
    // runs in reverse, so content goes before the objects it points to.
    explicit Tree(const std::string &xml)
        : document(ParseXml(xml)), content(std::make_unique<TSVGContent>(document->Root(), &units, &link))
    {
    }
    // Serialises the XML, so tests can check that edits to the content list reach the document
    // itself.
    std::string Written() { return document->Write(); }

    std::unique_ptr<XmlDocument> document;
    TCSSUnitConverter units;
    TSVGDataLink link;
    std::unique_ptr<TSVGContent> content;
};

// A bare root element with no namespace or size.
std::string Svg(const std::string &inner)
{
    return "<svg>" + inner + "</svg>";
}

// Records the font size current while it is drawn.
class FontProbe : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    // FontProbe draws nothing. DrawContent converts 1 em to pixels, so seen holds the em height in
    // force while it is drawn, and stays -1 if it is never drawn.
    static std::string_view ElementTagName() { return "probe"; }
    void DrawContent(Canvas2D &, TCSSUnit) override
    {
        seen = Units().ConvertHeight(1, TCSSUnit::cuFontEmHeight, TCSSUnit::cuPixel);
    }
    float seen = -1;
};

} // namespace

// "g" and "G" both become groups. A prefixed "svg:g" and the other names become plain TSVGElement.
// Such an element registers its own id, but the group inside it is not registered.
TEST(SvgFactory, TagsBecomeTheirClassesAndEveryOtherNameAGenericElement)
{
    for (const char *group : {"g", "G"}) {
        Tree tree(Svg(std::string("<") + group + "/>"));
        EXPECT_NE(dynamic_cast<TSVGGroup *>(tree.content->ElementAt(0)), nullptr) << group;
    }
    for (const char *other : {"svg:g", "color-profile", "use", "symbol", "switch", "svg", "title", "image"}) {
        Tree tree(Svg(std::string("<") + other + " id='o'><g id='inside'/></" + other + ">"));
        TSVGElement *element = tree.content->ElementAt(0);
        EXPECT_EQ(typeid(*element), typeid(TSVGElement)) << other;
        EXPECT_EQ(tree.link.FindElementById<TSVGElement>("o"), element) << other;
        EXPECT_EQ(tree.link.FindElementById<TSVGElement>("inside"), nullptr) << other;
    }
    // A use naming itself is a generic element: it draws nothing and ends at once.
    Tree tree(Svg("<use id='u' xlink:href='#u'/>"));
    TBGRABitmap bitmap(4, 4);
    Canvas2D canvas(bitmap);
    tree.content->Draw(canvas, TCSSUnit::cuPixel);
    // The whole bitmap stays transparent; this pixel is one sample of it.
    EXPECT_EQ(bitmap.GetPixelAt(1, 1), (TBGRAPixel{0, 0, 0, 0}));
}

// Every child node is an item: the leading whitespace text, g a, the comment, the text "text" and
// g b make 5, and only items 1 and 4 are elements.
TEST(SvgContent, RawItemsStayInStepWithTheXml)
{
    Tree tree(Svg("\n  <g id='a'/><!--c-->text<g id='b'/>"));
    TSVGContent &content = *tree.content;
    ASSERT_EQ(content.CountItems(), 5);
    EXPECT_FALSE(content.ItemIsElement(0));
    EXPECT_TRUE(content.ItemIsElement(1));
    EXPECT_FALSE(content.ItemIsElement(2));
    EXPECT_EQ(content.ItemNodeAt(2).type(), pugi::node_comment);
    EXPECT_EQ(content.IndexOfElement(tree.link.FindElementById<TSVGElement>("b")), 4);
    EXPECT_EQ(content.IndexOfNode(content.ItemNodeAt(3)), 3);

    // Detaching removes the node from the XML too, leaving the comment directly before g b.
    const TSVGContentItem text = content.DetachItem(3);
    EXPECT_EQ(std::string(text.node.value()), "text");
    EXPECT_EQ(content.CountItems(), 4);
    EXPECT_NE(tree.Written().find("<!--c--><g id=\"b\""), std::string::npos) << tree.Written();

    content.InsertItem({nullptr, tree.document->CreateText("x")}, 0);
    EXPECT_EQ(content.CountItems(), 5);
    // Item 4 is g b again after the text insert. Detaching it and inserting it at 0 keeps the same
    // element, which is still found under "b".
    content.InsertItem(content.DetachItem(4), 0);
    EXPECT_EQ(content.ElementAt(0)->GetID(), "b");
    EXPECT_EQ(tree.link.FindElementById<TSVGElement>("b"), content.ElementAt(0));
    EXPECT_NE(tree.Written().find("<svg><g id=\"b\"/>x\n  <g id=\"a\"/><!--c--></svg>"), std::string::npos)
        << tree.Written();

    // An element the list does not hold is left alone.
    XmlDocument other;
    // The element belongs to another document and is not in the list, so discarding it changes
    // nothing.
    auto stranger = TSVGElement::Create<SquareElement>(other, &tree.units, nullptr);
    content.DiscardElement(stranger.get());
    EXPECT_EQ(content.CountItems(), 5);
    // Discarding a held element removes it and also unregisters its id.
    content.DiscardElement(content.ElementAt(0));
    EXPECT_EQ(content.CountItems(), 4);
    EXPECT_EQ(tree.link.FindElementById<TSVGElement>("b"), nullptr);

    // Clearing empties the list, unregisters every element and leaves an empty root in the XML.
    content.Clear();
    EXPECT_EQ(content.CountItems(), 0);
    EXPECT_EQ(tree.link.ElementCount(), 0);
    EXPECT_NE(tree.Written().find("<svg/>"), std::string::npos) << tree.Written();
}

TEST(SvgContent, MovingAndCopyingKeepIdentifiersRight)
{
    Tree tree(Svg("<g id='layer'><g id='child'/></g>"));
    auto &layer = dynamic_cast<TSVGGroup &>(*tree.content->ElementAt(0));
    TSVGElement *child = layer.Content().ElementAt(0);
    // A group's children register in the group's own link, not in the tree's link.
    EXPECT_EQ(tree.link.FindElementById<TSVGElement>("child"), nullptr);
    // Moving the child into the top list registers it in the tree's link and empties the group.
    tree.content->MoveElementFrom(child, layer.Content());
    EXPECT_EQ(tree.link.FindElementById<TSVGElement>("child"), child);
    EXPECT_EQ(layer.Content().CountItems(), 0);
    // A second move throws, because the child is no longer in the group's content.
    EXPECT_EQ(MessageOf([&] { tree.content->MoveElementFrom(child, layer.Content()); }),
              "Cannot find element in content");

    // The copy is an object of its own; its identifier is taken, so it stays unregistered.
    tree.content->CopyItem(tree.content->ItemNodeAt(0));
    // The top list holds the group, the moved child and the copy.
    ASSERT_EQ(tree.content->CountItems(), 3);
    TSVGElement *copy = tree.content->ElementAt(2);
    EXPECT_NE(copy, tree.content->ElementAt(0));
    EXPECT_NE(dynamic_cast<TSVGGroup *>(copy), nullptr);
    EXPECT_EQ(copy->GetID(), "layer");
    EXPECT_EQ(tree.link.FindElementById<TSVGElement>("layer"), tree.content->ElementAt(0));
    EXPECT_FALSE(tree.link.IsLink(copy));

    // An empty item is rejected, both on its own and when copying.
    EXPECT_EQ(MessageOf([&] { TSVGContent::NodeOfItem({}); }), "Unexpected element type");
    EXPECT_EQ(MessageOf([&] { tree.content->CopyItem({}); }), "Unexpected element type");
    // Only 3 items exist, so index 5 is out of range.
    EXPECT_EQ(MessageOf([&] { tree.content->ElementAt(5); }), "List index (5) out of bounds");
    tree.content->AppendDOMText(" ");
    // Item 3 is now the appended text node, which is not an element.
    EXPECT_EQ(MessageOf([&] { tree.content->ElementAt(3); }), "Invalid type cast");
}

TEST(SvgContent, VisitingGoesDownOnlyWhenAsked)
{
    Tree tree(Svg("<g id='a'><g id='a1'><g id='a11'/></g></g><g id='b'/>"));
    std::vector<std::string> seen;
    tree.content->VisitElements([&](TSVGElement *element, void *, bool &) { seen.push_back(element->GetID()); },
                                nullptr, false);
    // With the flag false and the callback never changing it, only top-level elements are visited.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    seen.clear();
    tree.content->VisitElements([&](TSVGElement *element, void *, bool &) { seen.push_back(element->GetID()); },
                                nullptr, true);
    // With the flag true, visiting is depth first, each element before its children.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a1", "a11", "b"}));
    seen.clear();
    tree.content->VisitElements(
        [&](TSVGElement *element, void *, bool &recursive) {
            seen.push_back(element->GetID());
            // The flag is set per element by the callback, and it is true only after "a" is
            // visited.
            recursive = element->GetID() == "a";
        },
        nullptr, false);
    // Inside "a" the callback clears the flag again, so "a11" is not reached.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a1", "b"}));
    std::vector<std::string> ids;
    // Collects the ids of the element and all of its descendants, in document order.
    tree.content->ElementAt(0)->ListIdentifiers(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "a1", "a11"}));
}

TEST(SvgGroups, LayersLabelsAndOwnLinks)
{
    Tree tree(Svg("<g id='l' inkscape:groupmode='layer' inkscape:label='Sky'/><g id='n' inkscape:groupmode='Layer'/>"));
    auto &layer = dynamic_cast<TSVGGroup &>(*tree.content->ElementAt(0));
    auto &notLayer = dynamic_cast<TSVGGroup &>(*tree.content->ElementAt(1));
    EXPECT_TRUE(layer.GetIsLayer());
    // The groupmode value must match "layer" exactly; "Layer" does not count.
    EXPECT_FALSE(notLayer.GetIsLayer());
    EXPECT_EQ(layer.GetLabel(), "Sky");
    notLayer.SetIsLayer(true);
    notLayer.SetLabel("Ground");
    EXPECT_TRUE(notLayer.GetIsLayer());
    layer.SetIsLayer(false);
    EXPECT_FALSE(layer.GetIsLayer());
    // Turning the layer off leaves no groupmode value on the node.
    EXPECT_EQ(std::string(layer.GetXmlNode().attribute("inkscape:groupmode").value()), "");
    EXPECT_EQ(std::string(notLayer.GetXmlNode().attribute("inkscape:label").value()), "Ground");

    // Children of a group register in its own link, whose parent follows the group.
    TSVGGroup &inner = layer.Content().AddGroup();
    inner.SetID("inner");
    EXPECT_EQ(layer.Content().DataLink()->FindElementById<TSVGElement>("inner"), &inner);
    EXPECT_EQ(tree.link.FindElementById<TSVGElement>("inner"), nullptr);
    // A lookup in the group's link reaches its parent link, where the sibling "n" is registered.
    EXPECT_EQ(layer.Content().DataLink()->FindElementById<TSVGElement>("n"), &notLayer);
    TSVGDataLink elsewhere;
    layer.AttachDataLink(&elsewhere);
    EXPECT_EQ(layer.Content().DataLink()->Parent(), &elsewhere);
    // Attaching the group elsewhere also takes its own id out of the tree's link.
    EXPECT_EQ(tree.link.FindElementById<TSVGElement>("l"), nullptr);
    // elsewhere is destroyed before tree, so the group is attached back to tree's link first.
    layer.AttachDataLink(&tree.link);
}

TEST(SvgGroups, DrawChildrenInOrderInsideTheGroupsFontSizeAndTransform)
{
    Tree tree(Svg("<g font-size='20px' transform='translate(5 5)'/>"));
    auto &group = dynamic_cast<TSVGGroup &>(*tree.content->ElementAt(0));
    SquareElement &below = group.Content().AppendElement<SquareElement>();
    below.SetFillColor({255, 0, 0, 255});
    SquareElement &above = group.Content().AppendElement<SquareElement>();
    above.SetFillColor({0, 0, 255, 255});
    above.SetTransformText("translate(5 0)");
    FontProbe &probe = group.Content().AppendElement<FontProbe>();
    TBGRABitmap bitmap(30, 30);
    Canvas2D canvas(bitmap);
    // The group translates by 5 in each direction, and above adds 5 more on x. That puts red under
    // below at (7, 7), blue at (13, 7), and nothing at (5, 7).
    tree.content->Draw(canvas, TCSSUnit::cuPixel, 1, 0);
    EXPECT_EQ(bitmap.GetPixelAt(7, 7), (TBGRAPixel{255, 0, 0, 255}));
    EXPECT_EQ(bitmap.GetPixelAt(13, 7), (TBGRAPixel{0, 0, 255, 255}));
    EXPECT_EQ(bitmap.GetPixelAt(5, 7), (TBGRAPixel{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(probe.seen, 20);
    // After drawing, the group has restored both the canvas transform and the converter's font
    // size to what they were before it drew.
    EXPECT_EQ(canvas.getTransform(), AffineMatrixIdentity());
    EXPECT_EQ(tree.units.CurrentFontEmHeight(), (TFloatWithCSSUnit{12, TCSSUnit::cuPoint}));
    EXPECT_EQ(group.GetFontSize(), (TFloatWithCSSUnit{20, TCSSUnit::cuPixel}));

    below.SetStrokeWidth({1, TCSSUnit::cuInch});
    // Converts the group and its children: 20px × 25.4 / 96 = 5.291667mm, and 1in = 25.4mm.
    group.ConvertLengthsToUnit(TCSSUnit::cuMillimeter);
    EXPECT_EQ(std::string(group.GetXmlNode().attribute("font-size").value()), "5.291667mm");
    EXPECT_EQ(std::string(below.GetXmlNode().attribute("stroke-width").value()), "25.4mm");
}

namespace {

// Builds depth nested groups; each level adds "<g>" and "</g>", 7 characters, plus room for the
// root tags.
std::string Nested(int depth)
{
    std::string xml = "<svg>";
    xml.reserve(static_cast<size_t>(depth) * 7 + 20);
    for (int i = 0; i < depth; ++i)
        xml += "<g>";
    for (int i = 0; i < depth; ++i)
        xml += "</g>";
    return xml + "</svg>";
}

} // namespace

TEST(SvgContent, NestingIsLimitedWhereverObjectsAreBuilt)
{
    // The root element is one level: 1023 groups below it make 1024 levels, which build and draw.
    {
        Tree tree(Nested(MaxSvgNestingDepth - 1));
        TBGRABitmap bitmap(4, 4);
        Canvas2D canvas(bitmap);
        tree.content->Draw(canvas, TCSSUnit::cuPixel);
        int depth = 0;
        tree.content->VisitElements([&](TSVGElement *, void *, bool &) { ++depth; }, nullptr, true);
        // The root element is not an element of the list, so only the 1023 groups are counted.
        EXPECT_EQ(depth, MaxSvgNestingDepth - 1);
    }
    // One more level, or a million, goes past the limit.
    for (int depth : {MaxSvgNestingDepth, 1000000}) {
        const std::string xml = Nested(depth);
        auto document = ParseXml(xml);
        TCSSUnitConverter units;
        TSVGDataLink link;
        // Building a list straight from the document throws the same nesting error.
        EXPECT_EQ(MessageOf([&] { TSVGContent(document->Root(), &units, &link); }), "SVG elements nested too deeply")
            << depth;
    }
    // A copy too deep for the list fails and leaves the list as it was.
    Tree shallow(Svg(""));
    const std::string xml = Nested(MaxSvgNestingDepth);
    auto deep = ParseXml(xml);
    // Copying the deep tree's first group throws the nesting error.
    EXPECT_EQ(MessageOf([&] { shallow.content->CopyItem(deep->Root().first_child()); }),
              "SVG elements nested too deeply");
    // After the failed copy, both the list and the XML are left empty.
    EXPECT_EQ(shallow.content->CountItems(), 0);
    EXPECT_NE(shallow.Written().find("<svg/>"), std::string::npos);
}
