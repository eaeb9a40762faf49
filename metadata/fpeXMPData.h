#pragma once

#include "Streams.h"
#include "fpeGlobal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

// An XMP packet as read from a JPEG, parsed, with its properties as a flat list of
// "name=value" entries in document order.
class TXMPData {
public:
    TXMPData();
    ~TXMPData();
    TXMPData(const TXMPData &) = delete;
    TXMPData &operator=(const TXMPData &) = delete;

    // The size with all 32 bits set stands for the whole stream.
    static constexpr uint32_t WholeStream = 0xFFFFFFFF;

    // Takes `size` packet bytes from the stream's position, repairs and parses them and
    // puts the position back. A malformed packet raises with the XML parser's message.
    void ReadFromStream(TStream &stream, uint32_t size);
    void Parse();

    int GetCount() const { return static_cast<int>(properties_.size()); }
    std::string GetName(int index) const;
    std::string GetValueByIndex(int index) const;
    // The first entry's value, names compared without ASCII case; empty when absent.
    std::string GetValue(const std::string &name) const;

    // Options are accepted for the same call as the other containers; none applies.
    void ExportToStrings(std::vector<std::string> &list, TExportOptions options, const std::string &separator) const;
    void SaveToStream(TStream &stream) const;

    const std::string &PacketText() const { return packetText_; }
    const pugi::xml_document *Document() const { return document_.get(); }
    const std::vector<std::string> &Properties() const { return properties_; }

private:
    std::string packetText_;
    std::unique_ptr<pugi::xml_document> document_;
    std::vector<std::string> properties_;
};
