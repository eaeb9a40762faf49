#pragma once

#include "StyleDeclarations.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSVGElement;
class TSVGDataLink;
class TSVGPictureBudget;

// What the style cascade asks of a style sheet.
class ISVGStyleSheet {
public:
    virtual ~ISVGStyleSheet() = default;
    // The index of the rule whose selector is exactly `selector`, or -1.
    virtual int FindRuleset(std::string_view selector) const = 0;
    // The declaration text of the rule.
    virtual std::string GetRuleset(int index) const = 0;
    // The rule's declarations as the sheet keeps them, for elements to refer to; a sheet that keeps
    // only texts hands out a block read from the text.
    virtual TSVGRuleBody RuleBody(int index) const
    {
        return std::make_shared<const TStyleDeclarationBlock>(GetRuleset(index));
    }
};

// A listener: an object and one of its methods; two are equal when both are.
struct TSVGLinkEvent {
    void *object = nullptr;
    void (*method)(void *object, TSVGDataLink *sender, TSVGElement *element, bool link) = nullptr;
    bool operator==(const TSVGLinkEvent &) const = default;
};

template <typename T, void (T::*Method)(TSVGDataLink *, TSVGElement *, bool)> TSVGLinkEvent MakeLinkEvent(T *object)
{
    return {object, [](void *self, TSVGDataLink *sender, TSVGElement *element, bool link) {
                (static_cast<T *>(self)->*Method)(sender, element, link);
            }};
}

// The registry references resolve through: identifiers of the elements registered here, the style
// sheets, and listeners told when an element becomes reachable or stops being reachable. A lookup
// searches this link, then its ancestors. Links own none of the elements.
class TSVGDataLink {
public:
    explicit TSVGDataLink(TSVGDataLink *parent = nullptr);
    ~TSVGDataLink();
    TSVGDataLink(const TSVGDataLink &) = delete;
    TSVGDataLink &operator=(const TSVGDataLink &) = delete;

    TSVGDataLink *Parent() const { return parent_; }
    // Raises when the new parent is this link or one of its descendants.
    void SetParent(TSVGDataLink *parent);

    int ElementCount() const { return static_cast<int>(table_.size()); }
    // In ascending identifier order; "Invalid index" outside.
    TSVGElement *GetElement(int index) const;
    int StyleCount() const { return static_cast<int>(styles_.size()); }
    TSVGElement *GetStyle(int index) const;
    int IndexOfElement(const TSVGElement *element) const;
    int IndexOfStyle(const TSVGElement *element) const;
    bool IsLinkElement(const TSVGElement *element) const { return IndexOfElement(element) >= 0; }
    bool IsLinkStyle(const TSVGElement *element) const { return IndexOfStyle(element) >= 0; }
    bool IsLink(const TSVGElement *element) const { return IsLinkElement(element) || IsLinkStyle(element); }

    // The element's position in the table, or -1 when it has no identifier or when its identifier is
    // taken (the element is then not registered at all).
    int Link(TSVGElement *element);
    void Unlink(TSVGElement *element);
    // Drops every registration, telling the listeners of each identified element.
    void ClearLinks();
    void RegisterLinkListener(TSVGLinkEvent listener, bool registering);
    // A listener told only about elements registered under one identifier: a shape waiting for the
    // gradient it names has no use for the coming and going of every other element.
    void RegisterIdentifierListener(const std::string &id, TSVGLinkEvent listener, bool registering);
    // Links visited and listeners called to tell of elements coming and going, for tests that check
    // the telling reaches only the links and listeners concerned.
    static uint64_t NotificationStepCount();

    using ElementClassTest = bool (*)(const TSVGElement *);
    // An identifier held by an element of another class ends the search with nothing.
    TSVGElement *FindElementById(std::string_view id, ElementClassTest isOfClass) const;
    // "url(#id)" (also with blanks or quotes inside the parentheses) or, unless onlyUrl, "#id".
    // notFound tells that the text was a reference but nothing answered it.
    TSVGElement *FindElementByRef(std::string_view reference, bool onlyUrl, ElementClassTest isOfClass,
                                  bool &notFound) const;
    TSVGElement *FindElementByRef(std::string_view reference, ElementClassTest isOfClass) const;

    template <typename T> T *FindElementById(std::string_view id) const
    {
        return static_cast<T *>(FindElementById(id, &IsOfClass<T>));
    }
    template <typename T> T *FindElementByRef(std::string_view reference, bool onlyUrl, bool &notFound) const
    {
        return static_cast<T *>(FindElementByRef(reference, onlyUrl, &IsOfClass<T>, notFound));
    }
    template <typename T> static bool IsOfClass(const TSVGElement *element)
    {
        return dynamic_cast<const T *>(element) != nullptr;
    }

    // The declarations of the first rule for the selector in the style sheets of this link, in
    // registration order, then of its ancestors; -1 as index when there is none.
    int FindStyleRule(std::string_view selector, TSVGRuleBody &declarations) const;
    // Style sheets asked for a selector, for tests that check a drawing asks each link once.
    static uint64_t SheetLookupCount();

    // The picture budget of the topmost link, made on first use: the decoding's budget when the
    // document is being read for a picture, a new one otherwise.
    std::shared_ptr<TSVGPictureBudget> PictureBudget();

private:
    struct Listener {
        TSVGLinkEvent event;
        bool removed = false;
    };

    struct IdentifierListeners {
        std::vector<Listener> entries;
        bool holdsRemoved = false;
    };

    // `id` is the identifier the element is (or was) registered under, empty for none.
    void Notify(TSVGElement *element, const std::string &id, bool link);
    void NotifyHere(TSVGElement *element, const std::string &id, bool link);
    void NotifyForTablesOf(TSVGDataLink *first, bool link);
    void CompactListeners();
    // Adds to the listeners counted in this link and every link above it.
    void CountListeners(int64_t change);
    // Removes the last entry equal to the listener; during a round only marks it.
    bool RemoveListener(std::vector<Listener> &entries, TSVGLinkEvent listener);

    // Ordered by identifier and counting each subtree, so a position in the table and the entry at a
    // position both cost a logarithm: registering a drawing's many identifiers stays n log n.
    using IdentifierTable = __gnu_pbds::tree<std::string, TSVGElement *, std::less<std::string>,
                                             __gnu_pbds::rb_tree_tag, __gnu_pbds::tree_order_statistics_node_update>;
    IdentifierTable table_;
    // The identifier each element was entered under, so that a rewritten id still unregisters it.
    std::unordered_map<const TSVGElement *, std::string> registeredIds_;
    std::vector<TSVGElement *> styles_;
    TSVGDataLink *parent_ = nullptr;
    std::vector<TSVGDataLink *> children_;
    std::vector<Listener> listeners_;
    std::unordered_map<std::string, IdentifierListeners> identifierListeners_;
    // Listeners of this link and of the links below it: notifications pass by links without any.
    int64_t listenersBelow_ = 0;
    int notifying_ = 0;
    std::shared_ptr<TSVGPictureBudget> pictureBudget_;
};
