#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

// A document that could not be read: the parser's description and " at byte N".
class EXmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parser's description of a failed parse with the offset of the fault: "... at byte N".
std::string XmlErrorText(const pugi::xml_parse_result &result);

// The text of a node and all its descendants in document order, without recursion.
std::string XmlTextContent(pugi::xml_node node);

// An XML document for the SVG and OpenRaster readers: pugixml's tree with what a DOM offers
// beyond it. Nodes are pugixml handles. Nodes created but not yet placed, and nodes detached
// from the tree, live below a holding element of the document, which is never written and
// never taken for the root; they can be placed again within the same document. Nothing here
// recurses, however deep the document nests.
class XmlDocument {
public:
    // A new document holding only the declaration <?xml version="1.0" encoding="UTF-8"?>.
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    // pugixml's options for every read: all node kinds, whitespace-only text, normalised line ends
    // and attribute values.
    static constexpr unsigned ParseOptions =
        pugi::parse_full | pugi::parse_ws_pcdata | pugi::parse_wconv_attribute | pugi::parse_eol;

    // The living document a node belongs to, or nullptr.
    static XmlDocument *Owning(pugi::xml_node node);

    // Reads a document: elements, attributes in document order, whitespace-only text, CDATA,
    // comments, processing instructions, the declaration and the DOCTYPE. Entities declared in
    // the DOCTYPE's internal subset are expanded; nothing outside the bytes is ever read.
    // A text without any element gives a document without root. Throws EXmlError.
    static std::unique_ptr<XmlDocument> Parse(std::span<const uint8_t> bytes, const std::string &baseUri = {});
    // Characters the search for entity declarations has read, for tests that check a DOCTYPE is
    // read about once whatever its declarations look like.
    static uint64_t EntityScanSteps();

    const std::string &BaseUri() const { return baseUri_; }

    // The first element of the document, or an empty handle.
    pugi::xml_node Root() const;
    // Every node of the document, the holding element excluded, written in order without
    // indentation, in UTF-8; a declaration is changed to say so.
    std::string Write();

    // New nodes, not yet in the tree.
    pugi::xml_node CreateElement(const std::string &name);
    pugi::xml_node CreateText(const std::string &text);
    // Takes a node out of the tree without freeing it.
    void Detach(pugi::xml_node node);
    // Frees a node and everything below it, leaves first.
    void Free(pugi::xml_node node);
    // Frees every child of `node`.
    void RemoveChildren(pugi::xml_node node);
    // Moves a node of this document to the end of `parent`'s children, or before `before`.
    static void Append(pugi::xml_node parent, pugi::xml_node node);
    static void InsertBefore(pugi::xml_node before, pugi::xml_node node);
    // A deep copy of `node` (from any document), not yet in this document's tree.
    pugi::xml_node Copy(pugi::xml_node node);

    pugi::xml_document &Document() { return document_; }

private:
    pugi::xml_node Holding();

    pugi::xml_document document_;
    pugi::xml_node holding_;
    std::string baseUri_;
};
