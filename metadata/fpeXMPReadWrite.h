#pragma once

#include "Streams.h"
#include "fpeMetadata.h"
#include "fpeXMPData.h"

#include <cstdint>
#include <limits>
#include <string>

// The namespace identifier and its zero byte that open a JPEG APP1 segment holding XMP.
inline constexpr char XmpSignature[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr int64_t XmpSignatureSize = sizeof(XmpSignature);

// Reads the signature at the stream's position: on a match the stream stays after it,
// otherwise its position is kept. A payload smaller than the signature is never XMP.
bool CheckXmpSignature(TStream &stream, int64_t payloadSize = std::numeric_limits<int64_t>::max());

// Writes the container's XMP packet as a JPEG APP1 segment.
class TXMPWriter : public TBasicMetadataWriter {
public:
    using TBasicMetadataWriter::TBasicMetadataWriter;

    void WriteToStream(TStream &stream, TImgFormat format) override;
    // FF E1, the segment length and the signature; raises when the packet cannot fit one segment.
    void WriteXMPHeader(TStream &stream, int64_t packetSize);
};
