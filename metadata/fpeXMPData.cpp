/*
 * Loads an XMP packet from a stream and repairs it: a missing "<" is restored and trailing zero
 * bytes are dropped. It then parses the packet with pugixml and flattens each rdf:Description
 * under rdf:RDF into "name=value" entries. ReadFromStream feeds Parse, which rebuilds both the
 * document and the entry list. The getters split entries at their first "=". SaveToStream writes
 * back the stored packet text, not the parsed document.
 */
#include "fpeXMPData.h"

#include "XmlDocument.h"
#include "fpeUtils.h"

#include <pugixml.hpp>

namespace {

// The names a DOM gives nodes without a name of their own.
std::string NodeName(const pugi::xml_node &node)
{
    // pugixml gives text and CDATA nodes an empty name, so they get fixed DOM-style names here
    // instead.
    switch (node.type()) {
    case pugi::node_pcdata:
        return "#text";
    case pugi::node_cdata:
        return "#cdata-section";
    default:
        return node.name();
    }
}

// All attribute entries of a description come before its child entries, whatever their order in
// the text.
void AddDescriptionEntries(const pugi::xml_node &description, std::vector<std::string> &properties)
{
    for (const pugi::xml_attribute &attribute : description.attributes())
        properties.push_back(std::string(attribute.name()) + "=" + attribute.value());
    for (const pugi::xml_node &child : description.children())
        properties.push_back(NodeName(child) + "=" + XmlTextContent(child));
}

size_t EntryNameLength(const std::string &entry)
{
    // Only the first "=" splits. XML names cannot contain one, but values may: "a=b=c" gives name
    // "a" and value "b=c".
    const size_t equals = entry.find('=');
    return equals == std::string::npos ? entry.size() : equals;
}

} // namespace

TXMPData::TXMPData() = default;
TXMPData::~TXMPData() = default;

void TXMPData::ReadFromStream(TStream &stream, uint32_t size)
{
    const int64_t start = stream.Position();
    const std::vector<uint8_t> bytes = stream.ReadAll(size == WholeStream ? stream.Size() : size);
    packetText_.assign(bytes.begin(), bytes.end());
    // A writer that left out the signature's zero byte lets the signature take the packet's "<".
    if (packetText_.starts_with("?xpacket"))
        packetText_.insert(0, "<");
    // Trailing zero bytes are removed before parsing and are not written back by SaveToStream.
    while (!packetText_.empty() && packetText_.back() == '\0')
        packetText_.pop_back();
    stream.SetPosition(start);
    Parse();
}

void TXMPData::Parse()
{
    // Both are cleared first, so a parse that throws leaves no document and no entries.
    document_.reset();
    properties_.clear();
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = document->load_buffer(packetText_.data(), packetText_.size());
    if (!result)
        throw Exception(XmlErrorText(result));
    document_ = std::move(document);

    // Only children of an rdf:RDF element directly under the root element are searched. If the
    // root is itself rdf:RDF, the lookup yields a null node, which has no children and so gives no
    // entries.
    const pugi::xml_node rdf = document_->document_element().child("rdf:RDF");
    for (const pugi::xml_node &child : rdf.children())
        if (child.type() == pugi::node_element && std::string_view(child.name()) == "rdf:Description")
            AddDescriptionEntries(child, properties_);
}

std::string TXMPData::GetName(int index) const
{
    // at() throws std::out_of_range for an index outside 0 .. GetCount() - 1.
    const std::string &entry = properties_.at(static_cast<size_t>(index));
    return entry.substr(0, EntryNameLength(entry));
}

std::string TXMPData::GetValueByIndex(int index) const
{
    const std::string &entry = properties_.at(static_cast<size_t>(index));
    const size_t nameLength = EntryNameLength(entry);
    return nameLength < entry.size() ? entry.substr(nameLength + 1) : std::string();
}

std::string TXMPData::GetValue(const std::string &name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (CompareTextIgnoreCase(GetName(i), name))
            return GetValueByIndex(i);
    return std::string();
}

void TXMPData::ExportToStrings(std::vector<std::string> &list, TExportOptions, const std::string &separator) const
{
    if (properties_.empty())
        return;
    if (!list.empty())
        list.emplace_back();
    list.emplace_back("*** XMP ***");
    for (int i = 0; i < GetCount(); ++i) {
        const std::string value = GetValueByIndex(i);
        if (!value.empty())
            list.push_back(GetName(i) + separator + value);
    }
}

void TXMPData::SaveToStream(TStream &stream) const
{
    stream.WriteBuffer(packetText_.data(), static_cast<int64_t>(packetText_.size()));
}
