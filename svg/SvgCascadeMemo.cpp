/*
 * Keeps the memo of the current drawing pass in a per-thread pointer, along with that memo's
 * caches. Caches are keyed by the node's internal object, so every handle to one node shares an
 * entry. A Scope installs a memo or none and restores the previous one when destroyed, so scopes
 * must end in the reverse order they were opened.
 */
#include "SvgCascadeMemo.h"

namespace {

thread_local TSVGCascadeMemo *currentMemo = nullptr;

const void *Key(pugi::xml_node node)
{
    return node.internal_object();
}

} // namespace

TSVGCascadeMemo *TSVGCascadeMemo::Current()
{
    return currentMemo;
}

TSVGCascadeMemo::Scope::Scope(bool open)
    : memo_(open ? std::make_unique<TSVGCascadeMemo>() : nullptr), saved_(currentMemo)
{
    currentMemo = memo_.get();
}

TSVGCascadeMemo::Scope::~Scope()
{
    currentMemo = saved_;
}

const TStyleDeclarationBlock &TSVGCascadeMemo::Style(pugi::xml_node node)
{
    // Held through unique_ptr so the returned reference survives later insertions; the style
    // attribute is read only on the first request.
    std::unique_ptr<TStyleDeclarationBlock> &style = styles_[Key(node)];
    if (!style)
        style = std::make_unique<TStyleDeclarationBlock>(node.attribute("style").value());
    return *style;
}

std::shared_ptr<const std::string> TSVGCascadeMemo::Inherited(pugi::xml_node node, const void *context,
                                                              const std::string &name) const
{
    const auto entry = nodes_.find({Key(node), context});
    if (entry == nodes_.end())
        return nullptr;
    const auto found = entry->second.inherited.find(name);
    return found == entry->second.inherited.end() ? nullptr : found->second;
}

void TSVGCascadeMemo::KeepInherited(pugi::xml_node node, const void *context, const std::string &name,
                                    std::shared_ptr<const std::string> value)
{
    nodes_[{Key(node), context}].inherited[name] = std::move(value);
}

std::shared_ptr<void> &TSVGCascadeMemo::NodeSlot(pugi::xml_node node, const void *context)
{
    return nodes_[{Key(node), context}].slot;
}

std::shared_ptr<void> &TSVGCascadeMemo::ObjectSlot(const void *object, const std::string &key)
{
    return objects_[object][key];
}
