/*
 * Converts libmpv property values between libmpv's mpv_node records and a tree of owned TMPVNode
 * objects, and renders them as a variant or as dump lines. LoadFromMpvNode walks a record into a
 * node, copying every string and byte buffer. ToMpvNode and FillMpvNode walk back, building a
 * record tree from malloc and calloc alone so that FreeMpvNode can release it with std::free. A
 * node's format_ decides which of its value fields counts; the setters change that field and the
 * format but leave the other fields as they were. Children live in a TMPVNodeList of key and
 * owned-node pairs, created the first time they are needed.
 */
#include "MPVNode.h"

#include "Format.h"
#include "LibMpv.h"
#include "SafeFileWriter.h"

#include <QString>
#include <cstdlib>
#include <cstring>

namespace {

bool IsList(mpv_format format)
{
    return format == MPV_FORMAT_NODE_ARRAY || format == MPV_FORMAT_NODE_MAP;
}

bool IsText(mpv_format format)
{
    return format == MPV_FORMAT_STRING || format == MPV_FORMAT_OSD_STRING;
}

// A malloc'ed copy with its terminating zero byte; nullptr when memory runs out.
char *CopyText(const std::string &text)
{
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// True when data points into the count bytes starting at buffer: with buffer at address 1000 and
// count 16, addresses 1000 to 1015 count and 1016 does not.
bool Contains(const uint8_t *buffer, int64_t count, const void *data)
{
    const auto *byte = static_cast<const uint8_t *>(data);
    return buffer != nullptr && byte >= buffer && byte < buffer + count;
}

} // namespace

TMPVNode::~TMPVNode()
{
    // children_ is released by its unique_ptr, but bytes_ is a raw malloc buffer and needs an
    // explicit free.
    FreeBytes();
}

void TMPVNode::FreeBytes()
{
    std::free(bytes_);
    // Pointer and count are reset together, so no later free or copy touches the released buffer.
    bytes_ = nullptr;
    byteCount_ = 0;
}

// Returns the node to an empty MPV_FORMAT_NONE value, dropping the whole child tree and the byte
// buffer.
void TMPVNode::Clear()
{
    format_ = MPV_FORMAT_NONE;
    text_.clear();
    double_ = 0;
    flag_ = 0;
    int64_ = 0;
    children_.reset();
    FreeBytes();
}

void TMPVNode::Assign(const TMPVNode &source)
{
    if (&source == this)
        return;
    // Clearing first frees this node's own buffer and children before the source's values are
    // copied in.
    Clear();
    format_ = source.format_;
    text_ = source.text_;
    double_ = source.double_;
    flag_ = source.flag_;
    int64_ = source.int64_;
    if (source.children_) {
        // Children are copied node by node through TMPVNodeList::Assign, so the copy shares no
        // child with the source.
        children_ = std::make_unique<TMPVNodeList>();
        children_->Assign(*source.children_);
    }
    if (source.bytes_ != nullptr && source.byteCount_ != 0) {
        bytes_ = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(source.byteCount_)));
        if (bytes_ != nullptr)
            std::memcpy(bytes_, source.bytes_, static_cast<size_t>(source.byteCount_));
    }
    // When the source has no bytes or malloc fails, the count drops to 0, so bytes_ and byteCount_
    // never disagree.
    byteCount_ = bytes_ != nullptr ? source.byteCount_ : 0;
}

bool TMPVNode::LoadFromMpvNode(mpv_node *record, bool freeAfter)
{
    if (record == nullptr)
        return false;
    // Clearing before reading keeps fields of an earlier value from lingering beside the new one.
    Clear();
    format_ = record->format;
    switch (format_) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        // A null libmpv string is stored as empty text.
        text_ = record->u.string != nullptr ? record->u.string : "";
        break;
    case MPV_FORMAT_FLAG:
        flag_ = record->u.flag;
        break;
    case MPV_FORMAT_INT64:
        int64_ = record->u.int64;
        break;
    case MPV_FORMAT_DOUBLE:
        double_ = record->u.double_;
        break;
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP: {
        children_ = std::make_unique<TMPVNodeList>();
        const mpv_node_list *list = record->u.list;
        // Children load with freeAfter false, because one free_node_contents call on the root
        // releases the whole record tree.
        for (int i = 0; list != nullptr && list->values != nullptr && i < list->num; ++i) {
            auto child = std::make_unique<TMPVNode>();
            child->LoadFromMpvNode(&list->values[i], false);
            const bool keyed = list->keys != nullptr && list->keys[i] != nullptr;
            // Array items carry no keys and are stored under the empty key, in their array order.
            children_->AddNode(keyed ? list->keys[i] : "", std::move(child));
        }
        break;
    }
    case MPV_FORMAT_BYTE_ARRAY: {
        const mpv_byte_array *array = record->u.ba;
        // The bytes are copied, not taken over, because the buffer still belongs to the record.
        if (array != nullptr && array->data != nullptr)
            SetBytes(array->data, static_cast<int64_t>(array->size), false);
        format_ = MPV_FORMAT_BYTE_ARRAY;
        break;
    }
    default:
        break;
    }
    // The record is read in full before libmpv frees its contents; when libmpv is not loaded it is
    // left untouched.
    if (freeAfter && LoadedMPV() != nullptr)
        LoadedMPV()->free_node_contents(record);
    return true;
}

mpv_node *TMPVNode::ToMpvNode() const
{
    // malloc rather than new, so that FreeMpvNode can release the record with std::free.
    auto *record = static_cast<mpv_node *>(std::malloc(sizeof(mpv_node)));
    if (record != nullptr)
        FillMpvNode(*record);
    return record;
}

void TMPVNode::FillMpvNode(mpv_node &record) const
{
    // Zeroing first leaves every pointer null, so if an allocation below fails the record is still
    // a smaller tree that FreeMpvNode can walk, since std::free ignores null.
    std::memset(&record, 0, sizeof record);
    record.format = format_;
    switch (format_) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        record.u.string = CopyText(text_);
        break;
    case MPV_FORMAT_FLAG:
        record.u.flag = flag_;
        break;
    case MPV_FORMAT_INT64:
        record.u.int64 = int64_;
        break;
    case MPV_FORMAT_DOUBLE:
        record.u.double_ = double_;
        break;
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP: {
        auto *list = static_cast<mpv_node_list *>(std::calloc(1, sizeof(mpv_node_list)));
        record.u.list = list;
        // Even an empty list is allocated, so libmpv gets an empty array or map rather than a null
        // list.
        const int count = children_ ? children_->Count() : 0;
        if (list == nullptr || count == 0)
            break;
        list->values = static_cast<mpv_node *>(std::calloc(static_cast<size_t>(count), sizeof(mpv_node)));
        list->keys = static_cast<char **>(std::calloc(static_cast<size_t>(count), sizeof(char *)));
        if (list->values == nullptr || list->keys == nullptr) {
            std::free(list->values);
            std::free(list->keys);
            list->values = nullptr;
            list->keys = nullptr;
            break;
        }
        // num is set only after both arrays exist, so after a failed allocation num stays 0 and
        // FreeMpvNode frees just the list.
        list->num = count;
        for (int i = 0; i < count; ++i) {
            // An entry without a node keeps its zeroed record from calloc, whose format is
            // MPV_FORMAT_NONE.
            if (const TMPVNode *child = children_->NodeAt(i))
                child->FillMpvNode(list->values[i]);
            // Every entry gets its own key copy, an empty string for array items.
            list->keys[i] = CopyText(children_->Key(i));
        }
        break;
    }
    case MPV_FORMAT_BYTE_ARRAY: {
        auto *array = static_cast<mpv_byte_array *>(std::calloc(1, sizeof(mpv_byte_array)));
        record.u.ba = array;
        if (array == nullptr)
            break;
        // One byte more, so even an empty array has a buffer of its own.
        array->data = std::malloc(static_cast<size_t>(byteCount_) + 1);
        if (array->data == nullptr)
            break;
        // size is set only once the buffer exists, so a failed malloc leaves an empty array.
        array->size = static_cast<size_t>(byteCount_);
        if (byteCount_ != 0)
            std::memcpy(array->data, bytes_, static_cast<size_t>(byteCount_));
        break;
    }
    default:
        break;
    }
}

void TMPVNode::FreeMpvNode(mpv_node *record, bool keepRecord)
{
    if (record == nullptr)
        return;
    // Each branch undoes an allocation made by FillMpvNode, using std::free to match malloc and
    // calloc.
    if (IsText(record->format)) {
        std::free(record->u.string);
    } else if (IsList(record->format) && record->u.list != nullptr) {
        mpv_node_list *list = record->u.list;
        for (int i = 0; i < list->num; ++i) {
            // Items are released in place with keepRecord, because they sit inside the values
            // array that is freed as one block below.
            if (list->values != nullptr)
                FreeMpvNode(&list->values[i], true);
            if (list->keys != nullptr)
                std::free(list->keys[i]);
        }
        std::free(list->values);
        std::free(list->keys);
        std::free(list);
    } else if (record->format == MPV_FORMAT_BYTE_ARRAY && record->u.ba != nullptr) {
        std::free(record->u.ba->data);
        std::free(record->u.ba);
    }
    // A zeroed record has format MPV_FORMAT_NONE, so releasing it a second time frees nothing.
    if (keepRecord)
        std::memset(record, 0, sizeof *record);
    else
        std::free(record);
}

TMPVNodeList &TMPVNode::GetChildren()
{
    // The list is created on first request, so a node holds no list until it gets children.
    if (!children_)
        children_ = std::make_unique<TMPVNodeList>();
    return *children_;
}

void TMPVNode::SetFlag(bool value)
{
    // libmpv keeps flags as an int, so this stores 0 or 1; the other value fields keep their old
    // contents but are ignored once format_ changes.
    flag_ = value ? 1 : 0;
    format_ = MPV_FORMAT_FLAG;
}

void TMPVNode::SetDouble(double value)
{
    double_ = value;
    format_ = MPV_FORMAT_DOUBLE;
}

void TMPVNode::SetInt64(int64_t value)
{
    int64_ = value;
    format_ = MPV_FORMAT_INT64;
}

void TMPVNode::SetText(const std::string &value)
{
    text_ = value;
    // Always the plain string format, even when the node held OSD text before.
    format_ = MPV_FORMAT_STRING;
}

void TMPVNode::SetBytes(const void *data, int64_t size, bool takeOver)
{
    // The format becomes a byte array even when the steps below end with no bytes.
    format_ = MPV_FORMAT_BYTE_ARRAY;
    if (takeOver) {
        // Handing over the node's own buffer again must not free it.
        if (data != bytes_)
            std::free(bytes_);
        bytes_ = static_cast<uint8_t *>(const_cast<void *>(data));
        // A null buffer forces the count to 0 whatever size says.
        byteCount_ = bytes_ != nullptr ? size : 0;
        return;
    }
    // Copying zero or fewer bytes empties the node and frees the present buffer.
    if (size <= 0) {
        FreeBytes();
        return;
    }
    // Setting the buffer to itself at its own size changes nothing.
    if (data == bytes_ && size == byteCount_)
        return;
    // Even a shrink, such as the last 4 of 16 own bytes, takes this path and gets a new 4-byte
    // buffer.
    if (Contains(bytes_, byteCount_, data)) {
        // The bytes live in the buffer about to be replaced: copy them out first.
        auto *copy = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
        if (copy == nullptr)
            return;
        std::memcpy(copy, data, static_cast<size_t>(size));
        std::free(bytes_);
        bytes_ = copy;
        byteCount_ = size;
        return;
    }
    // AllocBytes reuses the buffer when it is big enough, so a smaller copy lands in the old
    // buffer with a lowered count; null data leaves zeroed bytes.
    uint8_t *buffer = AllocBytes(size);
    if (buffer != nullptr && data != nullptr)
        std::memcpy(buffer, data, static_cast<size_t>(size));
}

uint8_t *TMPVNode::AllocBytes(int64_t size)
{
    if (size <= 0)
        return nullptr;
    format_ = MPV_FORMAT_BYTE_ARRAY;
    // Reuse keeps the larger allocation but reports the requested size: a 100-byte buffer asked
    // for 40 bytes is zeroed in full and then counts 40.
    if (bytes_ != nullptr && byteCount_ >= size) {
        std::memset(bytes_, 0, static_cast<size_t>(byteCount_));
        byteCount_ = size;
        return bytes_;
    }
    FreeBytes();
    // calloc gives a zeroed buffer, as the reuse branch does; if it fails the count drops to 0.
    bytes_ = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(size), 1));
    byteCount_ = bytes_ != nullptr ? size : 0;
    return bytes_;
}

void TMPVNode::SetStrings(const std::vector<std::string> &texts)
{
    bool anyKey = false;
    // One non-empty text makes the whole list a map: {"", "a"} gives a map, while {"", ""} gives
    // an array.
    for (const std::string &text : texts)
        anyKey = anyKey || !text.empty();
    format_ = anyKey ? MPV_FORMAT_NODE_MAP : MPV_FORMAT_NODE_ARRAY;
    TMPVNodeList &children = GetChildren();
    // Earlier children are dropped, and each text becomes a key with no node.
    children.Clear();
    for (const std::string &text : texts)
        children.AddNode(text, nullptr);
}

void TMPVNode::BecomeListFor(const std::string &key)
{
    // A node that is already an array or map keeps its format, so a keyed child added to an array
    // leaves it an array.
    if (!IsList(format_))
        format_ = key.empty() ? MPV_FORMAT_NODE_ARRAY : MPV_FORMAT_NODE_MAP;
}

int TMPVNode::AddChild(const std::string &key, std::unique_ptr<TMPVNode> node)
{
    BecomeListFor(key);
    // Returns the index of the new entry, which is always the last one.
    return GetChildren().AddNode(key, std::move(node));
}

int TMPVNode::AddChildCopy(const std::string &key, const TMPVNode &node)
{
    BecomeListFor(key);
    return GetChildren().AddNodeCopy(key, node);
}

QVariant TMPVNode::ToVariant() const
{
    // Lists and byte buffers become a short description with their count rather than their
    // contents; strings and formats not listed here return text_.
    switch (format_) {
    case MPV_FORMAT_FLAG:
        // A flag becomes the integer 0 or 1 rather than a bool.
        return QVariant(flag_ != 0 ? 1 : 0);
    case MPV_FORMAT_INT64:
        return QVariant(static_cast<qlonglong>(int64_));
    case MPV_FORMAT_DOUBLE:
        return QVariant(double_);
    case MPV_FORMAT_NODE:
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP:
        return QString::fromStdString(::Format("nodes[%d]", {children_ ? children_->Count() : 0}));
    case MPV_FORMAT_BYTE_ARRAY:
        return QString::fromStdString(::Format("bytes[%d]", {byteCount_}));
    default:
        return QString::fromStdString(text_);
    }
}

void TMPVNode::DumpLines(std::vector<std::string> &lines, const std::string &indent) const
{
    // A scalar gives one line. A list gives its count, then one line per entry with its index and
    // key, followed by that entry's node indented four spaces further. An empty list gives
    // nothing.
    switch (format_) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        lines.push_back(indent + "str:" + text_);
        break;
    case MPV_FORMAT_FLAG:
        lines.push_back(indent + ::Format("flag:%d", {flag_}));
        break;
    case MPV_FORMAT_INT64:
        lines.push_back(indent + ::Format("int64:%d", {int64_}));
        break;
    case MPV_FORMAT_DOUBLE:
        lines.push_back(indent + ::Format("double:%f", {double_}));
        break;
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP:
        if (!children_ || children_->Count() == 0)
            break;
        lines.push_back(indent + ::Format("nodes[%d]", {children_->Count()}));
        for (int i = 0; i < children_->Count(); ++i) {
            lines.push_back(indent + ::Format("node[%d]:%s", {i, children_->Key(i)}));
            if (const TMPVNode *child = children_->NodeAt(i))
                child->DumpLines(lines, indent + "    ");
        }
        break;
    case MPV_FORMAT_BYTE_ARRAY:
        lines.push_back(indent + ::Format("bytes[%d]", {byteCount_}));
        break;
    default:
        break;
    }
}

void TMPVNode::DumpToFile(const std::string &fileName) const
{
    std::vector<std::string> lines;
    // All lines are built before the file is written, each followed by a newline byte.
    DumpLines(lines, "");
    WriteFileAtomically(fileName, [&](TStream &stream) {
        for (const std::string &line : lines) {
            stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
            stream.WriteByte('\n');
        }
    });
}

TMPVNode *TMPVNodeList::NodeByKey(const std::string &key) const
{
    // The scan is linear and compares through QString; an entry found without a node returns
    // nullptr, the same as no match.
    const QString wanted = QString::fromStdString(key);
    for (const Entry &entry : entries_)
        if (QString::fromStdString(entry.key).compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.node.get();
    return nullptr;
}

int TMPVNodeList::AddNode(const std::string &key, std::unique_ptr<TMPVNode> node)
{
    // Duplicate keys are kept side by side, and NodeByKey finds only the first of them.
    entries_.push_back({key, std::move(node)});
    return Count() - 1;
}

int TMPVNodeList::AddNodeCopy(const std::string &key, const TMPVNode &node)
{
    auto copy = std::make_unique<TMPVNode>();
    copy->Assign(node);
    return AddNode(key, std::move(copy));
}

void TMPVNodeList::Assign(const TMPVNodeList &source)
{
    if (&source == this)
        return;
    // Entries without a node are copied as such; the others are deep copied with TMPVNode::Assign.
    Clear();
    for (const Entry &entry : source.entries_) {
        if (entry.node)
            AddNodeCopy(entry.key, *entry.node);
        else
            AddNode(entry.key, nullptr);
    }
}

void MpvValueToVariant(QVariant &variant, int format, const void *value)
{
    // value must point to a char pointer for text, an int for a flag, an int64 or a double, and an
    // mpv_node for the three node formats.
    if (value == nullptr)
        return;
    switch (format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING: {
        const char *text = *static_cast<const char *const *>(value);
        variant = QString::fromUtf8(text != nullptr ? text : "");
        break;
    }
    case MPV_FORMAT_FLAG:
        variant = *static_cast<const int *>(value);
        break;
    case MPV_FORMAT_INT64:
        variant = static_cast<qlonglong>(*static_cast<const int64_t *>(value));
        break;
    case MPV_FORMAT_DOUBLE:
        variant = *static_cast<const double *>(value);
        break;
    case MPV_FORMAT_NODE:
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP: {
        // Nodes go through a temporary TMPVNode without freeAfter, because libmpv still owns the
        // value; a node that holds a string or number comes out as that value, and a list comes
        // out as its count text.
        TMPVNode node;
        node.LoadFromMpvNode(const_cast<mpv_node *>(static_cast<const mpv_node *>(value)), false);
        variant = node.ToVariant();
        break;
    }
    default:
        break;
    }
}
