#include "SvgDataLink.h"

#include "Exceptions.h"
#include "SvgElement.h"
#include "SvgValues.h"

#include <algorithm>

TSVGDataLink::TSVGDataLink(TSVGDataLink *parent) : parent_(parent)
{
    if (parent_)
        parent_->children_.push_back(this);
}

TSVGDataLink::~TSVGDataLink()
{
    while (!children_.empty())
        children_.back()->SetParent(nullptr);
    SetParent(nullptr);
}

void TSVGDataLink::SetParent(TSVGDataLink *parent)
{
    if (parent == parent_)
        return;
    // A cycle would make every lookup and every notification go round for ever.
    for (const TSVGDataLink *link = parent; link; link = link->parent_) {
        if (link == this)
            throw Exception("A data link cannot be placed below itself");
    }
    NotifyForTablesOf(parent_, false);
    if (parent_) {
        auto &siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    NotifyForTablesOf(parent_, true);
}

void TSVGDataLink::NotifyForTablesOf(TSVGDataLink *first, bool link)
{
    for (TSVGDataLink *ancestor = first; ancestor; ancestor = ancestor->parent_) {
        // Copied: a listener may register or unregister elements of that link meanwhile.
        std::vector<TSVGElement *> elements;
        elements.reserve(ancestor->table_.size());
        for (const auto &entry : ancestor->table_)
            elements.push_back(entry.second);
        for (TSVGElement *element : elements)
            Notify(element, link);
    }
}

TSVGElement *TSVGDataLink::GetElement(int index) const
{
    if (index < 0 || index >= ElementCount())
        throw Exception("Invalid index");
    return table_.find_by_order(static_cast<size_t>(index))->second;
}

TSVGElement *TSVGDataLink::GetStyle(int index) const
{
    if (index < 0 || index >= StyleCount())
        throw Exception("Invalid index");
    return styles_[static_cast<size_t>(index)];
}

int TSVGDataLink::IndexOfElement(const TSVGElement *element) const
{
    const auto registered = registeredIds_.find(element);
    if (registered == registeredIds_.end())
        return -1;
    return static_cast<int>(table_.order_of_key(registered->second));
}

int TSVGDataLink::IndexOfStyle(const TSVGElement *element) const
{
    const auto found = std::find(styles_.begin(), styles_.end(), element);
    return found == styles_.end() ? -1 : static_cast<int>(found - styles_.begin());
}

int TSVGDataLink::Link(TSVGElement *element)
{
    const std::string id = element->GetID();
    int position = -1;
    if (!id.empty()) {
        if (!table_.insert({id, element}).second)
            return -1;
        registeredIds_[element] = id;
        position = static_cast<int>(table_.order_of_key(id));
    }
    if (element->AsStyleSheet())
        styles_.push_back(element);
    Notify(element, true);
    return position;
}

void TSVGDataLink::Unlink(TSVGElement *element)
{
    // By pointer: a style sheet's destructor has already left its own class when it unlinks.
    const auto style = std::find(styles_.begin(), styles_.end(), element);
    if (style != styles_.end())
        styles_.erase(style);
    const auto registered = registeredIds_.find(element);
    if (registered == registeredIds_.end())
        return;
    table_.erase(registered->second);
    registeredIds_.erase(registered);
    Notify(element, false);
}

void TSVGDataLink::ClearLinks()
{
    std::vector<TSVGElement *> dropped;
    dropped.reserve(table_.size());
    for (const auto &entry : table_)
        dropped.push_back(entry.second);
    table_.clear();
    registeredIds_.clear();
    styles_.clear();
    for (TSVGElement *element : dropped)
        Notify(element, false);
}

void TSVGDataLink::RegisterLinkListener(TSVGLinkEvent listener, bool registering)
{
    if (registering) {
        listeners_.push_back({listener});
        return;
    }
    // From the end: listeners mostly leave in the reverse order of their coming (a content list frees
    // its elements last first), which keeps tearing down many listeners linear.
    const auto reversed = std::find_if(listeners_.rbegin(), listeners_.rend(), [&](const Listener &entry) {
        return !entry.removed && entry.event == listener;
    });
    if (reversed == listeners_.rend())
        return;
    const auto found = std::prev(reversed.base());
    // During a round the entry is only marked, so the round's walk stays valid and linear.
    if (notifying_ > 0)
        found->removed = true;
    else
        listeners_.erase(found);
}

void TSVGDataLink::CompactListeners()
{
    std::erase_if(listeners_, [](const Listener &entry) { return entry.removed; });
}

void TSVGDataLink::NotifyHere(TSVGElement *element, bool link)
{
    ++notifying_;
    // Listeners registered during the round are not called in it.
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i) {
        if (listeners_[i].removed)
            continue;
        const TSVGLinkEvent event = listeners_[i].event;
        event.method(event.object, this, element, link);
    }
    if (--notifying_ == 0)
        CompactListeners();
}

void TSVGDataLink::Notify(TSVGElement *element, bool link)
{
    // This link, then its child links from the last to the first, depth first, without recursion.
    std::vector<TSVGDataLink *> pending{this};
    while (!pending.empty()) {
        TSVGDataLink *current = pending.back();
        pending.pop_back();
        current->NotifyHere(element, link);
        pending.insert(pending.end(), current->children_.begin(), current->children_.end());
    }
}

TSVGElement *TSVGDataLink::FindElementById(std::string_view id, ElementClassTest isOfClass) const
{
    for (const TSVGDataLink *link = this; link; link = link->parent_) {
        const auto found = link->table_.find(std::string(id));
        if (found != link->table_.end())
            return isOfClass(found->second) ? found->second : nullptr;
    }
    return nullptr;
}

TSVGElement *TSVGDataLink::FindElementByRef(std::string_view reference, bool onlyUrl, ElementClassTest isOfClass,
                                            bool &notFound) const
{
    notFound = false;
    std::optional<std::string> id;
    if (reference.starts_with("url("))
        id = IdFromUrlReference(reference).value_or("");
    else if (!onlyUrl && reference.starts_with("#"))
        id = std::string(reference.substr(1));
    if (!id)
        return nullptr;
    TSVGElement *element = FindElementById(*id, isOfClass);
    notFound = element == nullptr;
    return element;
}

TSVGElement *TSVGDataLink::FindElementByRef(std::string_view reference, ElementClassTest isOfClass) const
{
    bool notFound = false;
    return FindElementByRef(reference, false, isOfClass, notFound);
}

int TSVGDataLink::FindStyleRule(std::string_view selector, std::string &declarations) const
{
    for (const TSVGDataLink *link = this; link; link = link->parent_) {
        for (const TSVGElement *style : link->styles_) {
            const ISVGStyleSheet *sheet = style->AsStyleSheet();
            if (!sheet)
                continue;
            const int index = sheet->FindRuleset(selector);
            if (index >= 0) {
                declarations = sheet->GetRuleset(index);
                return index;
            }
        }
    }
    return -1;
}
