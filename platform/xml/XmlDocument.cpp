#include "XmlDocument.h"

#include "TextConversion.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// Never written and never taken for the root: it only keeps nodes that are not in the tree.
constexpr const char *HoldingName = "ferolux:detached-nodes";

// Expansion of declared entities may grow the text this much beyond the file (ten times the
// file plus 1 MiB), which stops "billion laughs" documents at once.
constexpr size_t ExpansionFactor = 10;
constexpr size_t ExpansionAllowance = 1 << 20;
constexpr int MaxEntityNesting = 64;

std::atomic<uint64_t> entityScanSteps{0};

bool IsText(const pugi::xml_node &node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

class TextCollector : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node &node) override
    {
        if (IsText(node))
            text += node.value();
        return true;
    }
    std::string text;
};

// Names and values are views into the DOCTYPE text, which the decoder keeps.
using EntityTable = std::map<std::string_view, std::string_view, std::less<>>;

// The first position at or after a start that holds one of a set of characters. An answer holds
// for every start from the one it was found for up to itself, and the starts asked only grow, so
// all questions together read the text once.
class ForwardFinder {
public:
    ForwardFinder(std::string_view text, bool (*wanted)(char)) : text_(text), wanted_(wanted) {}

    size_t From(size_t start)
    {
        if (answered_ && start >= start_ && start <= answer_)
            return answer_;
        size_t i = start;
        while (i < text_.size() && !wanted_(text_[i]))
            ++i;
        entityScanSteps += i - std::min(start, i);
        start_ = start;
        answer_ = i;
        answered_ = true;
        return i;
    }

private:
    std::string_view text_;
    bool (*wanted_)(char);
    size_t start_ = 0, answer_ = 0;
    bool answered_ = false;
};

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// The general entities declared in a DOCTYPE's internal subset, with their literal values.
// External entities (SYSTEM or PUBLIC) and parameter entities are not kept: nothing outside
// the document is ever read. Each "<!ENTITY" is read on its own, as the declarations may overlap
// in a malformed subset, but the searches beyond it share one walk through the text.
EntityTable DeclaredEntities(std::string_view doctype)
{
    EntityTable entities;
    ForwardFinder nameEnd(doctype, [](char c) { return IsBlank(c) || c == '"' || c == '\''; });
    ForwardFinder nonBlank(doctype, [](char c) { return !IsBlank(c); });
    ForwardFinder nonBlankAfterName(doctype, [](char c) { return !IsBlank(c); });
    ForwardFinder doubleQuote(doctype, [](char c) { return c == '"'; });
    ForwardFinder singleQuote(doctype, [](char c) { return c == '\''; });
    for (size_t at = doctype.find("<!ENTITY"); at != std::string_view::npos; at = doctype.find("<!ENTITY", at + 1)) {
        size_t i = nonBlank.From(at + 8);
        if (i < doctype.size() && doctype[i] == '%')
            continue;
        const size_t nameStart = i;
        i = nameEnd.From(i);
        const std::string_view name = doctype.substr(nameStart, i - nameStart);
        i = nonBlankAfterName.From(i);
        if (i >= doctype.size() || (doctype[i] != '"' && doctype[i] != '\''))
            continue;
        const char quote = doctype[i];
        const size_t end = (quote == '"' ? doubleQuote : singleQuote).From(i + 1);
        if (end >= doctype.size() || name.empty())
            continue;
        // The first declaration of a name is the one in force.
        entities.emplace(name, doctype.substr(i + 1, end - i - 1));
    }
    return entities;
}

// Decodes character and entity references in one pass, so that "&amp;st0;" stays the text
// "&st0;". Unknown references, and entities whose values hold markup, stay as written.
class ReferenceDecoder {
public:
    ReferenceDecoder(std::string doctype, size_t limit) : doctype_(std::move(doctype)), limit_(limit)
    {
        const EntityTable declared = DeclaredEntities(doctype_);
        declaresEntities_ = !declared.empty();
        for (const auto &[name, value] : declared) {
            // Values holding markup stay unexpanded; decided once, not at every reference.
            if (value.find('<') == std::string_view::npos)
                entities_.emplace(name, value);
        }
    }

    bool DeclaresEntities() const { return declaresEntities_; }

    std::string Decode(std::string_view text)
    {
        std::string out;
        DecodeInto(text, out, 0);
        return out;
    }

private:
    void Grow(std::string &out, std::string_view piece)
    {
        produced_ += piece.size();
        if (produced_ > limit_)
            throw EXmlError("Entity expansion exceeds the limit");
        out += piece;
    }

    void DecodeInto(std::string_view text, std::string &out, int depth)
    {
        for (size_t i = 0; i < text.size();) {
            const size_t amp = text.find('&', i);
            Grow(out, text.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
            if (amp == std::string_view::npos)
                return;
            const size_t semicolon = text.find(';', amp);
            if (semicolon == std::string_view::npos) {
                Grow(out, text.substr(amp));
                return;
            }
            const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
            i = semicolon + 1;
            if (!name.empty() && name[0] == '#') {
                if (!CharacterReference(name, out))
                    Grow(out, text.substr(amp, i - amp));
            } else if (const char *predefined = Predefined(name)) {
                Grow(out, predefined);
            } else if (const auto found = entities_.find(name); found != entities_.end()) {
                if (depth >= MaxEntityNesting || active_.count(found->first))
                    throw EXmlError("Recursive entity reference \"" + std::string(found->first) + "\"");
                active_.insert(found->first);
                DecodeInto(found->second, out, depth + 1);
                active_.erase(found->first);
            } else {
                Grow(out, text.substr(amp, i - amp));
            }
        }
    }

    bool CharacterReference(std::string_view name, std::string &out)
    {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t code = 0;
        for (char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                return false;
            code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        std::string encoded;
        AppendUtf8(encoded, static_cast<char32_t>(code));
        Grow(out, encoded);
        return true;
    }

    static const char *Predefined(std::string_view name)
    {
        if (name == "lt")
            return "<";
        if (name == "gt")
            return ">";
        if (name == "amp")
            return "&";
        if (name == "apos")
            return "'";
        if (name == "quot")
            return "\"";
        return nullptr;
    }

    std::string doctype_;
    bool declaresEntities_ = false;
    EntityTable entities_;
    std::set<std::string_view> active_;
    size_t limit_;
    size_t produced_ = 0;
};

// Every attribute value and text of the document through the decoder, in document order.
class ReferenceExpander : public pugi::xml_tree_walker {
public:
    explicit ReferenceExpander(ReferenceDecoder &decoder) : decoder_(decoder) {}
    bool for_each(pugi::xml_node &node) override
    {
        if (node.type() == pugi::node_pcdata)
            node.set_value(decoder_.Decode(node.value()).c_str());
        for (pugi::xml_attribute attribute : node.attributes())
            attribute.set_value(decoder_.Decode(attribute.value()).c_str());
        return true;
    }

private:
    ReferenceDecoder &decoder_;
};

} // namespace

std::string XmlErrorText(const pugi::xml_parse_result &result)
{
    return std::string(result.description()) + " at byte " + std::to_string(result.offset);
}

std::string XmlTextContent(pugi::xml_node node)
{
    if (IsText(node))
        return node.value();
    TextCollector collector;
    node.traverse(collector);
    return collector.text;
}

namespace {

// Few documents live at once; a list searched by the pugixml document each node points to.
std::mutex livingDocumentsMutex;
std::vector<XmlDocument *> livingDocuments;

} // namespace

uint64_t XmlDocument::EntityScanSteps()
{
    return entityScanSteps.load(std::memory_order_relaxed);
}

XmlDocument::~XmlDocument()
{
    const std::lock_guard lock(livingDocumentsMutex);
    std::erase(livingDocuments, this);
}

XmlDocument *XmlDocument::Owning(pugi::xml_node node)
{
    if (!node)
        return nullptr;
    const pugi::xml_node root = node.root();
    const std::lock_guard lock(livingDocumentsMutex);
    for (XmlDocument *document : livingDocuments) {
        if (document->document_ == root)
            return document;
    }
    return nullptr;
}

XmlDocument::XmlDocument()
{
    {
        const std::lock_guard lock(livingDocumentsMutex);
        livingDocuments.push_back(this);
    }
    pugi::xml_node declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

std::unique_ptr<XmlDocument> XmlDocument::Parse(std::span<const uint8_t> bytes, const std::string &baseUri)
{
    auto document = std::unique_ptr<XmlDocument>(new XmlDocument());
    document->document_.reset();
    document->baseUri_ = baseUri;
    pugi::xml_document &doc = document->document_;
    auto load = [&](unsigned options) {
        const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), options);
        if (!result && result.status != pugi::status_no_document_element)
            throw EXmlError(XmlErrorText(result));
    };
    load(ParseOptions);
    pugi::xml_node doctype;
    for (pugi::xml_node child : doc.children())
        if (child.type() == pugi::node_doctype)
            doctype = child;
    if (doctype) {
        ReferenceDecoder decoder(doctype.value(), bytes.size() * ExpansionFactor + ExpansionAllowance);
        if (decoder.DeclaresEntities()) {
            // Read again with every reference left as written, then decoded in one pass.
            load(ParseOptions & ~pugi::parse_escapes);
            ReferenceExpander expander(decoder);
            doc.traverse(expander);
        }
    }
    return document;
}

pugi::xml_node XmlDocument::Holding()
{
    if (!holding_) {
        holding_ = document_.append_child(pugi::node_element);
        holding_.set_name(HoldingName);
    }
    return holding_;
}

pugi::xml_node XmlDocument::Root() const
{
    for (pugi::xml_node child : document_.children())
        if (child.type() == pugi::node_element && child != holding_)
            return child;
    return {};
}

std::string XmlDocument::Write()
{
    std::ostringstream out;
    for (pugi::xml_node child : document_.children()) {
        if (child == holding_)
            continue;
        if (child.type() == pugi::node_declaration && child.attribute("encoding"))
            child.attribute("encoding").set_value("UTF-8");
        child.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    }
    return out.str();
}

pugi::xml_node XmlDocument::CreateElement(const std::string &name)
{
    pugi::xml_node node = Holding().append_child(pugi::node_element);
    node.set_name(name.c_str());
    return node;
}

pugi::xml_node XmlDocument::CreateText(const std::string &text)
{
    pugi::xml_node node = Holding().append_child(pugi::node_pcdata);
    node.set_value(text.c_str());
    return node;
}

void XmlDocument::Detach(pugi::xml_node node)
{
    if (node && node != holding_)
        Holding().append_move(node);
}

void XmlDocument::Free(pugi::xml_node node)
{
    if (!node || node == holding_)
        return;
    RemoveChildren(node);
    node.parent().remove_child(node);
}

void XmlDocument::RemoveChildren(pugi::xml_node node)
{
    // pugixml frees one nesting level per call frame; removing leaves first keeps the stack
    // flat however deep the tree.
    pugi::xml_node current = node.last_child();
    while (current) {
        while (current.last_child())
            current = current.last_child();
        pugi::xml_node parent = current.parent();
        parent.remove_child(current);
        current = parent == node ? node.last_child() : parent;
    }
}

void XmlDocument::Append(pugi::xml_node parent, pugi::xml_node node)
{
    parent.append_move(node);
}

void XmlDocument::InsertBefore(pugi::xml_node before, pugi::xml_node node)
{
    before.parent().insert_move_before(node, before);
}

pugi::xml_node XmlDocument::Copy(pugi::xml_node node)
{
    return Holding().append_copy(node);
}
