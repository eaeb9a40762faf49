#include "SvgDataLink.h"

#include "Exceptions.h"
#include "SvgCascadeMemo.h"
#include "SvgElement.h"
#include "SvgPictureBudget.h"
#include "SvgValues.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<uint64_t> sheetLookups{0};
std::atomic<uint64_t> notificationSteps{0};

} // namespace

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
        // From the end: a content list frees its groups last first, each link then the last sibling.
        auto &siblings = parent_->children_;
        siblings.erase(std::prev(std::find(siblings.rbegin(), siblings.rend(), this).base()));
        parent_->CountListeners(-listenersBelow_);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        parent_->CountListeners(listenersBelow_);
    }
    NotifyForTablesOf(parent_, true);
}

void TSVGDataLink::NotifyForTablesOf(TSVGDataLink *first, bool link)
{
    // Nobody to tell: a group's link torn down after its content has no listener left.
    if (listenersBelow_ == 0)
        return;
    for (TSVGDataLink *ancestor = first; ancestor; ancestor = ancestor->parent_) {
        // Copied: a listener may register or unregister elements of that link meanwhile.
        std::vector<TSVGElement *> elements;
        elements.reserve(ancestor->table_.size());
        for (const auto &entry : ancestor->table_)
            elements.push_back(entry.second);
        for (TSVGElement *element : elements) {
            ++notificationSteps;
            const auto registered = ancestor->registeredIds_.find(element);
            Notify(element, registered == ancestor->registeredIds_.end() ? std::string() : registered->second, link);
        }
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
    Notify(element, id, true);
    return position;
}

void TSVGDataLink::Unlink(TSVGElement *element)
{
    // By pointer: a style sheet's destructor has already left its own class when it unlinks. From the
    // end, as style sheets are freed last first.
    const auto style = std::find(styles_.rbegin(), styles_.rend(), element);
    if (style != styles_.rend())
        styles_.erase(std::prev(style.base()));
    const auto registered = registeredIds_.find(element);
    if (registered == registeredIds_.end())
        return;
    const std::string id = registered->second;
    table_.erase(id);
    registeredIds_.erase(registered);
    Notify(element, id, false);
}

void TSVGDataLink::ClearLinks()
{
    std::vector<std::pair<std::string, TSVGElement *>> dropped;
    dropped.reserve(table_.size());
    for (const auto &entry : table_)
        dropped.emplace_back(entry.first, entry.second);
    table_.clear();
    registeredIds_.clear();
    styles_.clear();
    for (const auto &[id, element] : dropped)
        Notify(element, id, false);
}

void TSVGDataLink::RegisterLinkListener(TSVGLinkEvent listener, bool registering)
{
    if (registering) {
        listeners_.push_back({listener});
        CountListeners(1);
    } else if (RemoveListener(listeners_, listener)) {
        CountListeners(-1);
    }
}

void TSVGDataLink::RegisterIdentifierListener(const std::string &id, TSVGLinkEvent listener, bool registering)
{
    if (registering) {
        identifierListeners_[id].entries.push_back({listener});
        CountListeners(1);
        return;
    }
    const auto found = identifierListeners_.find(id);
    if (found == identifierListeners_.end() || !RemoveListener(found->second.entries, listener))
        return;
    CountListeners(-1);
    IdentifierListeners &listeners = found->second;
    if (notifying_ > 0) {
        listeners.holdsRemoved = true;
        return;
    }
    if (std::exchange(listeners.holdsRemoved, false))
        std::erase_if(listeners.entries, [](const Listener &entry) { return entry.removed; });
    if (listeners.entries.empty())
        identifierListeners_.erase(found);
}

bool TSVGDataLink::RemoveListener(std::vector<Listener> &entries, TSVGLinkEvent listener)
{
    // From the end: listeners mostly leave in the reverse order of their coming (a content list frees
    // its elements last first), which keeps tearing down many listeners linear.
    const auto reversed = std::find_if(entries.rbegin(), entries.rend(), [&](const Listener &entry) {
        return !entry.removed && entry.event == listener;
    });
    if (reversed == entries.rend())
        return false;
    const auto found = std::prev(reversed.base());
    // During a round the entry is only marked, so the round's walk stays valid and linear.
    if (notifying_ > 0)
        found->removed = true;
    else
        entries.erase(found);
    return true;
}

void TSVGDataLink::CountListeners(int64_t change)
{
    for (TSVGDataLink *link = this; link; link = link->parent_)
        link->listenersBelow_ += change;
}

void TSVGDataLink::CompactListeners()
{
    std::erase_if(listeners_, [](const Listener &entry) { return entry.removed; });
}

void TSVGDataLink::NotifyHere(TSVGElement *element, const std::string &id, bool link)
{
    ++notifying_;
    // Listeners registered during the round are not called in it. Entries are reached by index:
    // a listener registering another may move them, and removed ones are only marked meanwhile.
    const auto call = [&](const std::vector<Listener> &entries) {
        const size_t count = entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (entries[i].removed)
                continue;
            ++notificationSteps;
            const TSVGLinkEvent event = entries[i].event;
            event.method(event.object, this, element, link);
        }
    };
    call(listeners_);
    if (!id.empty()) {
        // The map's values stay where they are while the map grows.
        if (const auto found = identifierListeners_.find(id); found != identifierListeners_.end())
            call(found->second.entries);
    }
    if (--notifying_ == 0)
        CompactListeners();
}

void TSVGDataLink::Notify(TSVGElement *element, const std::string &id, bool link)
{
    // This link, then its child links from the last to the first, depth first, without recursion;
    // links with no listener at or below them are passed by.
    if (listenersBelow_ == 0)
        return;
    std::vector<TSVGDataLink *> pending{this};
    while (!pending.empty()) {
        TSVGDataLink *current = pending.back();
        pending.pop_back();
        ++notificationSteps;
        current->NotifyHere(element, id, link);
        for (TSVGDataLink *child : current->children_) {
            if (child->listenersBelow_ > 0)
                pending.push_back(child);
        }
    }
}

uint64_t TSVGDataLink::NotificationStepCount()
{
    return notificationSteps.load(std::memory_order_relaxed);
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

int TSVGDataLink::FindStyleRule(std::string_view selector, TSVGRuleBody &declarations) const
{
    // A pass asks each link once per selector: every element of a tag asks for the same selector,
    // and a link may hold thousands of style sheets.
    struct Found {
        int index = -1;
        TSVGRuleBody declarations;
    };
    TSVGCascadeMemo *memo = TSVGCascadeMemo::Current();
    const std::string key = memo ? "rule " + std::string(selector) : std::string();
    std::vector<std::shared_ptr<void> *> walked;
    std::shared_ptr<Found> found;
    for (const TSVGDataLink *link = this; link && !found; link = link->parent_) {
        if (memo) {
            std::shared_ptr<void> &slot = memo->ObjectSlot(link, key);
            if (slot) {
                found = std::static_pointer_cast<Found>(slot);
                break;
            }
            walked.push_back(&slot);
        }
        for (const TSVGElement *style : link->styles_) {
            const ISVGStyleSheet *sheet = style->AsStyleSheet();
            if (!sheet)
                continue;
            ++sheetLookups;
            const int index = sheet->FindRuleset(selector);
            if (index >= 0) {
                found = std::make_shared<Found>(Found{index, sheet->RuleBody(index)});
                break;
            }
        }
    }
    if (!found)
        found = std::make_shared<Found>();
    for (std::shared_ptr<void> *slot : walked)
        *slot = found;
    declarations = found->declarations;
    return found->index;
}

uint64_t TSVGDataLink::SheetLookupCount()
{
    return sheetLookups.load(std::memory_order_relaxed);
}

std::shared_ptr<TSVGPictureBudget> TSVGDataLink::PictureBudget()
{
    TSVGDataLink *root = this;
    while (root->parent_)
        root = root->parent_;
    if (!root->pictureBudget_) {
        root->pictureBudget_ = TSVGPictureDecoding::CurrentBudget();
        if (!root->pictureBudget_)
            root->pictureBudget_ = std::make_shared<TSVGPictureBudget>();
    }
    return root->pictureBudget_;
}
