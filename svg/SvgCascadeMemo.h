#pragma once

#include "StyleDeclarations.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

// What the style cascade works out while one drawing pass runs: each node's style read once, and
// each inherited value found once per node, so that a drawing of deeply nested groups costs its
// size rather than its size times its depth. Nothing changes the document while it draws; the
// memo lives exactly as long as the pass that opened it.
class TSVGCascadeMemo {
public:
    // The memo of the pass open on this thread; none outside a pass.
    static TSVGCascadeMemo *Current();

    // Makes a memo current for its scope (a pass opening), or none (a picture's own document
    // decoded in the middle of a pass, whose nodes are not the pass's).
    class Scope {
    public:
        explicit Scope(bool open);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::unique_ptr<TSVGCascadeMemo> memo_;
        TSVGCascadeMemo *saved_;
    };

    // The node's style attribute, read into declarations once.
    const TStyleDeclarationBlock &Style(pugi::xml_node node);

    // The value a node and its ancestors give a property for an asker with `context` (what decides
    // which style-sheet rules reach), once found.
    std::shared_ptr<const std::string> Inherited(pugi::xml_node node, const void *context,
                                                 const std::string &name) const;
    void KeepInherited(pugi::xml_node node, const void *context, const std::string &name,
                       std::shared_ptr<const std::string> value);

    // Anything else kept per node and context, such as the style-sheet rules matching a node.
    std::shared_ptr<void> &NodeSlot(pugi::xml_node node, const void *context);
    // Kept per object (a data link) and key, such as the rule a link finds for a selector.
    std::shared_ptr<void> &ObjectSlot(const void *object, const std::string &key);

private:
    using NodeKey = std::pair<const void *, const void *>;
    struct NodeKeyHash {
        size_t operator()(const NodeKey &key) const
        {
            return std::hash<const void *>()(key.first) * 31 + std::hash<const void *>()(key.second);
        }
    };
    struct NodeEntry {
        // Shared along a chain of ancestors, however long the value.
        std::unordered_map<std::string, std::shared_ptr<const std::string>> inherited;
        std::shared_ptr<void> slot;
    };

    std::unordered_map<const void *, std::unique_ptr<TStyleDeclarationBlock>> styles_;
    std::unordered_map<NodeKey, NodeEntry, NodeKeyHash> nodes_;
    std::unordered_map<const void *, std::unordered_map<std::string, std::shared_ptr<void>>> objects_;
};
