#include "Exceptions.h"
#include "Streams.h"
#include "fpeIptcReadWrite.h"
#include "fpeMetadata.h"
#include "fpeXMPData.h"

#include <cstddef>
#include <cstdint>

// The same bytes as an APP13 payload, as the datasets of a TIFF IPTC tag and as an
// XMP packet, each listed afterwards: the metadata's own exceptions are valid outcomes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<std::string> lines;
    {
        TImgInfo info;
        TIptcData &iptc = *info.CreateIptcData();
        TMemoryStream stream(bytes);
        try {
            TIPTCReader(info).ReadFromStream(stream, TImgFormat::ifJpeg);
        } catch (const Exception &) {
        }
        iptc.ExportToStrings(lines, {eoShowHexTagID}, ": ");
    }
    {
        TImgInfo info;
        TIptcData &iptc = *info.CreateIptcData();
        try {
            TIPTCReader(info).ReadIPTCData(bytes);
        } catch (const Exception &) {
        }
        iptc.ExportToStrings(lines, {}, ": ");
    }
    TXMPData xmp;
    TMemoryStream stream(bytes);
    try {
        xmp.ReadFromStream(stream, TXMPData::WholeStream);
    } catch (const Exception &) {
    }
    xmp.ExportToStrings(lines, {}, ": ");
    return 0;
}
