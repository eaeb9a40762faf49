#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// Builders of IPTC datasets and Photoshop resource segments for the reader tests.
namespace iptctest {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Text(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes U16BE(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

inline Bytes U32BE(uint32_t v)
{
    return U16BE(v >> 16) + U16BE(v & 0xFFFF);
}

// One dataset with a plain 16-bit size.
inline Bytes Dataset(uint8_t record, uint8_t dataset, const Bytes &data)
{
    return Bytes{0x1C, record, dataset} + U16BE(static_cast<uint32_t>(data.size())) + data;
}

inline Bytes Dataset(uint8_t record, uint8_t dataset, const std::string &text)
{
    return Dataset(record, dataset, Text(text));
}

// A block as Photoshop lays it out: name and data each padded to an even size by a byte
// the length byte and the size do not count; `padData` false leaves out the data's pad.
inline Bytes ResourceBlock(uint16_t id, const std::string &name, const Bytes &data, bool padData = true)
{
    Bytes block = Text("8BIM") + U16BE(id) + Bytes{static_cast<uint8_t>(name.size())} + Text(name);
    if (name.size() % 2 == 0)
        block.push_back(0);
    block = block + U32BE(static_cast<uint32_t>(data.size())) + data;
    if (padData && data.size() % 2 == 1)
        block.push_back(0);
    return block;
}

inline Bytes PhotoshopSignature()
{
    return Text("Photoshop 3.0") + Bytes{0};
}

// Sets the zone of this process for one test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
    {
        const char *old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

} // namespace iptctest
