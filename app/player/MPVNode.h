#pragma once

#include <mpv/client.h>

#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMPVNodeList;

// One libmpv property value kept as a program object: a scalar, a text, a byte buffer, or an array or
// map of child nodes. It converts to and from libmpv's `mpv_node` records.
class TMPVNode {
public:
    TMPVNode() = default;
    ~TMPVNode();
    TMPVNode(const TMPVNode &) = delete;
    TMPVNode &operator=(const TMPVNode &) = delete;

    void Clear();
    // A deep copy of `source`; assigning a node to itself changes nothing.
    void Assign(const TMPVNode &source);

    // Takes the value of `record`; false when there is none. With `freeAfter`, libmpv then frees the
    // record's contents, so the record must come from libmpv.
    bool LoadFromMpvNode(mpv_node *record, bool freeAfter);
    // A record built from the program's own allocations; release it with FreeMpvNode only.
    mpv_node *ToMpvNode() const;
    void FillMpvNode(mpv_node &record) const;
    // Releases a record tree made by FillMpvNode or ToMpvNode; with `keepRecord` the record itself is
    // only zeroed (it lives inside an array or on the stack).
    static void FreeMpvNode(mpv_node *record, bool keepRecord);

    mpv_format Format() const { return format_; }
    bool GetFlag() const { return flag_ != 0; }
    double GetDouble() const { return double_; }
    int64_t GetInt64() const { return int64_; }
    const std::string &GetText() const { return text_; }
    TMPVNodeList &GetChildren();
    // The children when there are any yet, else nullptr.
    const TMPVNodeList *Children() const { return children_.get(); }
    const uint8_t *Bytes() const { return bytes_; }
    int64_t ByteCount() const { return byteCount_; }

    void SetFlag(bool value);
    void SetDouble(double value);
    void SetInt64(int64_t value);
    void SetText(const std::string &value);
    // Without `takeOver` the bytes are copied (they may lie in the node's own buffer). With it the
    // node owns `data` from then on; it must come from malloc.
    void SetBytes(const void *data, int64_t size, bool takeOver);
    // A zero-filled buffer of `size` bytes, reusing the present one when it is large enough;
    // nullptr and no change for size 0.
    uint8_t *AllocBytes(int64_t size);
    // An array of the texts as keys without nodes, or a map when any text is not empty.
    void SetStrings(const std::vector<std::string> &texts);
    // Adds `node` (owned from then on, may be null) under `key`; a scalar node becomes an array for an
    // empty key and a map otherwise.
    int AddChild(const std::string &key, std::unique_ptr<TMPVNode> node);
    int AddChildCopy(const std::string &key, const TMPVNode &node);

    QVariant ToVariant() const;
    void DumpLines(std::vector<std::string> &lines, const std::string &indent) const;
    // Raises the file layer's exception when the file cannot be written.
    void DumpToFile(const std::string &fileName) const;

private:
    void FreeBytes();
    void BecomeListFor(const std::string &key);

    mpv_format format_ = MPV_FORMAT_NONE;
    std::string text_;
    double double_ = 0;
    int32_t flag_ = 0;
    int64_t int64_ = 0;
    std::unique_ptr<TMPVNodeList> children_;
    // From malloc, so a buffer handed over by a caller and one of our own are freed alike.
    uint8_t *bytes_ = nullptr;
    int64_t byteCount_ = 0;
};

// The children of an array or map node: a key (empty for array items) with an owned node, which may be
// none, per entry, in order.
class TMPVNodeList {
public:
    TMPVNodeList() = default;
    TMPVNodeList(const TMPVNodeList &) = delete;
    TMPVNodeList &operator=(const TMPVNodeList &) = delete;

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string &Key(int index) const { return entries_.at(static_cast<size_t>(index)).key; }
    TMPVNode *NodeAt(int index) const { return entries_.at(static_cast<size_t>(index)).node.get(); }
    // The first entry's node whose key matches ignoring case, else nullptr.
    TMPVNode *NodeByKey(const std::string &key) const;

    int AddNode(const std::string &key, std::unique_ptr<TMPVNode> node);
    int AddNodeCopy(const std::string &key, const TMPVNode &node);
    // Deep copies of the source's entries; assigning a list to itself changes nothing.
    void Assign(const TMPVNodeList &source);
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        std::string key;
        std::unique_ptr<TMPVNode> node;
    };
    std::vector<Entry> entries_;
};

// The value libmpv hands over at `value` in `format` (a property event's data) as a variant; formats
// without a value leave `variant` as it was.
void MpvValueToVariant(QVariant &variant, int format, const void *value);
