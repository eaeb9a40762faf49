// The identifier registry: registration, duplicates, lookups up the chain of links, references,
// listeners and the order of notifications.
#include "SvgTestElements.h"

#include <gtest/gtest.h>

using svgtest::SheetElement;
using svgtest::SquareElement;

namespace {

// Elements of their own document, made one at a time.
class Registry : public ::testing::Test {
protected:
    // Add makes a plain SquareElement; AddOf lets a test choose the class, and each new element
    // registers itself in the link it is given, as the tests below expect.
    TSVGElement &Add(TSVGDataLink &link, const std::string &id) { return AddOf<SquareElement>(link, id); }
    template <typename T> T &AddOf(TSVGDataLink &link, const std::string &id)
    {
        // The node is always tagged "rect", whatever T is, so the class of the element comes from
        // T alone.
        pugi::xml_node node = document.CreateElement("rect");
        // An empty identifier leaves the node with no id attribute, so the element cannot be found
        // by identifier; a SheetElement made this way is still counted as a style.
        if (!id.empty())
            node.append_attribute("id").set_value(id.c_str());
        auto element = TSVGElement::CreateForNode<T>(node, &units, &link);
        T &added = *element;
        // The fixture owns every element, and the returned reference stays good while the vector
        // grows because each element lives in its own heap block.
        elements.push_back(std::move(element));
        return added;
    }
    void Destroy(TSVGElement &element)
    {
        // Unregistering is left to the element's destructor, which erasing its owner runs; the
        // tests rely on this rather than on any explicit unlink call.
        std::erase_if(elements, [&](const auto &owned) { return owned.get() == &element; });
    }

    XmlDocument document;
    TCSSUnitConverter units;
    // The top of every chain of links built in these tests; elements are declared after it, so
    // they are destroyed first and unregister while it still exists.
    TSVGDataLink root;
    // Declared last so it is destroyed before root and units, which the elements point to.
    std::vector<std::unique_ptr<TSVGElement>> elements;
};

// Records every notification it gets, with the link that sent it.
struct Recorder {
    // The flag is true when an element becomes reachable through the sender and false when it
    // stops being reachable.
    void OnLink(TSVGDataLink *sender, TSVGElement *element, bool link) { calls.push_back({sender, element, link}); }
    // A fresh event is built on each call, and the tests unregister with such a fresh one.
    TSVGLinkEvent Event() { return MakeLinkEvent<Recorder, &Recorder::OnLink>(this); }

    struct Call {
        TSVGDataLink *sender;
        TSVGElement *element;
        bool link;
        // The defaulted equality lets whole call sequences be checked with one EXPECT_EQ.
        bool operator==(const Call &) const = default;
    };
    std::vector<Call> calls;
};

} // namespace

TEST_F(Registry, DuplicatesAreNotRegisteredAndTheFirstStaysFindable)
{
    TSVGElement &first = Add(root, "a");
    pugi::xml_node node = document.CreateElement("style");
    node.append_attribute("id").set_value("a");
    // The sheet is made with no link of its own and is then linked into root by hand, where "a" is
    // already taken.
    auto duplicateSheet = TSVGElement::CreateForNode<SheetElement>(node, &units, nullptr);
    // A taken identifier makes Link return -1 and registers the element neither as an element nor
    // as a style.
    EXPECT_EQ(root.Link(duplicateSheet.get()), -1);
    EXPECT_FALSE(root.IsLink(duplicateSheet.get()));
    EXPECT_EQ(root.StyleCount(), 0);

    // The second "a" is built into root but not registered, so the count stays at 1.
    TSVGElement &second = Add(root, "a");
    EXPECT_EQ(root.ElementCount(), 1);
    EXPECT_EQ(root.FindElementById<TSVGElement>("a"), &first);
    // Destroying the unregistered duplicate must not remove the entry that belongs to the first
    // element.
    Destroy(second);
    EXPECT_EQ(root.FindElementById<TSVGElement>("a"), &first);
    EXPECT_EQ(root.IndexOfElement(&first), 0);
}

TEST_F(Registry, TableInIdentifierOrderAndStyleSheetsInRegistrationOrder)
{
    TSVGElement &b = Add(root, "b");
    TSVGElement &upper = Add(root, "B");
    TSVGElement &a = Add(root, "a");
    ASSERT_EQ(root.ElementCount(), 3);
    // Capital letters sort before small ones in byte order, so the order is "B", "a", "b".
    EXPECT_EQ(root.GetElement(0), &upper); // byte order: capitals first
    EXPECT_EQ(root.GetElement(1), &a);
    EXPECT_EQ(root.GetElement(2), &b);
    EXPECT_EQ(root.IndexOfElement(&b), 2);
    // An index past either end raises rather than returning null.
    EXPECT_THROW(root.GetElement(3), Exception);
    EXPECT_THROW(root.GetElement(-1), Exception);
    try {
        root.GetStyle(0);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid index");
    }

    // Styles are kept in the order they were registered, whatever their identifiers, and a style
    // with no identifier is still listed.
    SheetElement &anonymous = AddOf<SheetElement>(root, "");
    SheetElement &named = AddOf<SheetElement>(root, "s");
    EXPECT_EQ(root.StyleCount(), 2);
    EXPECT_EQ(root.GetStyle(0), &anonymous);
    EXPECT_EQ(root.IndexOfStyle(&named), 1);
    EXPECT_TRUE(root.IsLinkStyle(&anonymous));
    EXPECT_FALSE(root.IsLinkElement(&anonymous));
    EXPECT_TRUE(root.IsLink(&anonymous));
    // Unlink removes the entry by hand while the element lives on; the fixture still destroys it
    // later.
    root.Unlink(&anonymous);
    EXPECT_EQ(root.StyleCount(), 1);
    // Destroying a registered style removes its entry, and its identifier can no longer be found.
    Destroy(named);
    EXPECT_EQ(root.StyleCount(), 0);
    EXPECT_EQ(root.FindElementById<TSVGElement>("s"), nullptr);
}

TEST_F(Registry, LookupsGoUpTheChainOfLinksButNotDown)
{
    // The group is a child of root, so searches that start at the group continue on to root.
    TSVGDataLink group(&root);
    TSVGElement &inGroup = Add(group, "g");
    TSVGElement &inRoot = Add(root, "r");
    EXPECT_EQ(group.FindElementById<TSVGElement>("g"), &inGroup);
    EXPECT_EQ(group.FindElementById<TSVGElement>("r"), &inRoot);
    EXPECT_EQ(root.FindElementById<TSVGElement>("g"), nullptr);

    // An identifier held by another class ends the search even when an ancestor has the right one.
    AddOf<SheetElement>(root, "x");
    Add(group, "x");
    // The group's own "x" ends the search even though it is the wrong class, so the sheet in root
    // is never reached.
    EXPECT_EQ(group.FindElementById<SheetElement>("x"), nullptr);
    EXPECT_NE(root.FindElementById<SheetElement>("x"), nullptr);

    bool notFound = true;
    // With false, both the url(#id) form and the bare #id form are accepted.
    EXPECT_EQ(group.FindElementByRef<TSVGElement>("url(#g)", false, notFound), &inGroup);
    EXPECT_FALSE(notFound);
    EXPECT_EQ(group.FindElementByRef<TSVGElement>("#g", false, notFound), &inGroup);
    // With true, only the url() form counts: "#g" gives null but does not set notFound.
    EXPECT_EQ(group.FindElementByRef<TSVGElement>("#g", true, notFound), nullptr);
    EXPECT_FALSE(notFound);
    EXPECT_EQ(group.FindElementByRef<TSVGElement>("url(#nothing)", true, notFound), nullptr);
    // notFound is set only when the text is a well-formed reference whose target is missing.
    EXPECT_TRUE(notFound);
    // A plain colour is no reference, and notFound is reset to false by this call.
    EXPECT_EQ(group.FindElementByRef<TSVGElement>("red", false, notFound), nullptr);
    EXPECT_FALSE(notFound);
    // Single quotes, double quotes, spaces inside the brackets and text after the closing bracket
    // all still resolve to the element.
    for (const char *quoted : {"url('#r')", "url(\"#r\")", "url( #r )", "url(#r) red"}) {
        EXPECT_EQ(group.FindElementByRef<TSVGElement>(quoted, true, notFound), &inRoot) << quoted;
        EXPECT_FALSE(notFound);
    }
    // This overload takes a class test in place of a template argument.
    EXPECT_EQ(group.FindElementByRef("#r", &TSVGDataLink::IsOfClass<TSVGElement>), &inRoot);
    // Elements registered in group must be destroyed while that local link still exists, before
    // the fixture members go.
    elements.clear();
}

TEST_F(Registry, AnIdRewrittenBehindTheRegistryStillUnregisters)
{
    TSVGElement &element = Add(root, "a");
    // The attribute is changed without telling the registry, so the registry still holds the
    // element under "a".
    element.WriteAttribute("id", "b");
    // The element is still unregistered on destruction under the name it was registered with.
    Destroy(element);
    EXPECT_EQ(root.FindElementById<TSVGElement>("a"), nullptr);
    EXPECT_EQ(root.ElementCount(), 0);
}

TEST_F(Registry, SetIdMovesTheRegistration)
{
    TSVGElement &element = Add(root, "a");
    Recorder recorder;
    root.RegisterLinkListener(recorder.Event(), true);
    element.SetID("b");
    EXPECT_EQ(root.FindElementById<TSVGElement>("b"), &element);
    EXPECT_EQ(root.FindElementById<TSVGElement>("a"), nullptr);
    // Changing the identifier sends an unlink followed by a link for the same element.
    EXPECT_EQ(recorder.calls, (std::vector<Recorder::Call>{{&root, &element, false}, {&root, &element, true}}));
    recorder.calls.clear();
    // Setting the identifier it already has sends nothing.
    element.SetID("b");
    EXPECT_TRUE(recorder.calls.empty());
    // Unregistered here because the recorder is a local that is destroyed before root.
    root.RegisterLinkListener(recorder.Event(), false);
}

TEST_F(Registry, NotificationsGoToChildLinksLastToFirst)
{
    TSVGDataLink first(&root), second(&root);
    TSVGDataLink belowFirst(&first);
    Recorder recorder;
    // Every link shares one recorder, so the recorded sequence shows the order in which links are
    // told.
    for (TSVGDataLink *link : {&root, &first, &second, &belowFirst})
        link->RegisterLinkListener(recorder.Event(), true);
    TSVGElement &a = Add(root, "a");
    // Root is told first, then its children from the last to the first, each child followed by its
    // own descendants: second, first, then belowFirst.
    EXPECT_EQ(recorder.calls,
              (std::vector<Recorder::Call>{
                  {&root, &a, true}, {&second, &a, true}, {&first, &a, true}, {&belowFirst, &a, true}}));

    // Moving a link tells it what it no longer reaches, then what it reaches now.
    recorder.calls.clear();
    TSVGDataLink other;
    TSVGElement &o = Add(other, "o");
    // Only second and its descendants are told: they lose a, which they reached through root, and
    // gain o, which they now reach through other.
    second.SetParent(&other);
    EXPECT_EQ(recorder.calls, (std::vector<Recorder::Call>{{&second, &a, false}, {&second, &o, true}}));
    // Making a link the parent of its own ancestor, or of itself, raises.
    EXPECT_THROW(root.SetParent(&belowFirst), Exception);
    EXPECT_THROW(root.SetParent(&root), Exception);

    // ClearLinks tells every listener about each element it drops.
    recorder.calls.clear();
    // second is no longer under root, so it is not told about a being dropped.
    root.ClearLinks();
    EXPECT_EQ(recorder.calls,
              (std::vector<Recorder::Call>{{&root, &a, false}, {&first, &a, false}, {&belowFirst, &a, false}}));
    EXPECT_EQ(root.ElementCount(), 0);

    // Destroying a link detaches its children from the last to the first.
    auto doomed = std::make_unique<TSVGDataLink>(&other);
    TSVGDataLink child1(doomed.get()), child2(doomed.get());
    child1.RegisterLinkListener(recorder.Event(), true);
    child2.RegisterLinkListener(recorder.Event(), true);
    recorder.calls.clear();
    doomed.reset();
    // Each child in turn loses o, which it reached through doomed's parent, last child first.
    EXPECT_EQ(recorder.calls, (std::vector<Recorder::Call>{{&child2, &o, false}, {&child1, &o, false}}));
    EXPECT_EQ(child1.Parent(), nullptr);
    // Elements registered in the local links must be destroyed before those links go out of scope.
    elements.clear();
}

namespace {

// Unregisters another listener when it is called.
struct Unregisterer {
    // Removes the victim from the very link that is notifying, in the middle of its round of
    // calls.
    void OnLink(TSVGDataLink *sender, TSVGElement *, bool)
    {
        sender->RegisterLinkListener(victim, false);
        ++calls;
    }
    TSVGLinkEvent victim;
    int calls = 0;
};

} // namespace

TEST_F(Registry, AListenerUnregisteredDuringARoundIsNotCalledInIt)
{
    Recorder victim;
    Unregisterer killer{victim.Event()};
    // The killer is registered first, so it runs before the victim and removes it in each round.
    root.RegisterLinkListener(MakeLinkEvent<Unregisterer, &Unregisterer::OnLink>(&killer), true);
    root.RegisterLinkListener(victim.Event(), true);
    Add(root, "a");
    // One call for each Add; the victim is never reached.
    EXPECT_EQ(killer.calls, 1);
    EXPECT_TRUE(victim.calls.empty());
    Add(root, "b");
    EXPECT_EQ(killer.calls, 2);
    EXPECT_TRUE(victim.calls.empty());
    // Unregistered here because killer is a local that is destroyed before root.
    root.RegisterLinkListener(MakeLinkEvent<Unregisterer, &Unregisterer::OnLink>(&killer), false);
}

namespace {

// Listens for the whole of its life, as the gradient users do.
class ListeningElement : public SquareElement {
public:
    // link_ keeps the link so the destructor can unregister from the same one it registered with.
    ListeningElement(pugi::xml_node element, TCSSUnitConverter *units, TSVGDataLink *dataLink)
        : SquareElement(element, units, dataLink), link_(dataLink)
    {
        link_->RegisterLinkListener(MakeLinkEvent<ListeningElement, &ListeningElement::OnLink>(this), true);
    }
    ~ListeningElement() override
    {
        link_->RegisterLinkListener(MakeLinkEvent<ListeningElement, &ListeningElement::OnLink>(this), false);
    }
    void OnLink(TSVGDataLink *, TSVGElement *, bool) { ++heard; }
    long heard = 0;

private:
    TSVGDataLink *link_;
};

} // namespace

// 10000 identified elements, then 10000 listeners that have no identifier.
TEST_F(Registry, ManyIdentifiedElementsBeforeManyListenersGoAwayInOneLinearRoundEach)
{
    constexpr int count = 10000;
    for (int i = 0; i < count; ++i)
        Add(root, "g" + std::to_string(i));
    std::vector<ListeningElement *> listeners;
    for (int i = 0; i < count; ++i)
        listeners.push_back(&AddOf<ListeningElement>(root, ""));
    // Counts are reset so that only the removals below are counted, not anything heard while the
    // listeners were being added.
    for (ListeningElement *listener : listeners)
        listener->heard = 0;
    // The identified elements go first, each telling every listener once.
    elements.erase(elements.begin(), elements.begin() + count);
    const auto wrong = std::count_if(listeners.begin(), listeners.end(),
                                     [](const ListeningElement *listener) { return listener->heard != count; });
    EXPECT_EQ(wrong, 0);
    // Destroys the listeners, which unregister in their destructors, while root still exists.
    elements.clear();
    EXPECT_EQ(root.ElementCount(), 0);
}
