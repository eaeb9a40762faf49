/*
 * Checks for and writes the signature that marks a JPEG APP1 segment as XMP. The writer builds the
 * packet in memory first so that its size can go into the segment header.
 */
#include "fpeXMPReadWrite.h"

#include "fpestrconsts.h"

#include <cstring>

namespace {

// Two length bytes and the signature come before the packet.
constexpr int64_t SegmentHeadSize = 2 + XmpSignatureSize;

} // namespace

bool CheckXmpSignature(TStream &stream, int64_t payloadSize)
{
    if (payloadSize < XmpSignatureSize)
        return false;
    const int64_t start = stream.Position();
    char signature[XmpSignatureSize];
    if (stream.Read(signature, XmpSignatureSize) == XmpSignatureSize &&
        std::memcmp(signature, XmpSignature, XmpSignatureSize) == 0)
        return true;
    stream.SetPosition(start);
    return false;
}

void TXMPWriter::WriteToStream(TStream &stream, TImgFormat format)
{
    imgFormat_ = format;
    TMemoryStream packet;
    if (const TXMPData *xmpData = ImgInfo().XmpData())
        xmpData->SaveToStream(packet);
    WriteXMPHeader(stream, packet.Size());
    stream.WriteBuffer(packet.Memory(), packet.Size());
}

void TXMPWriter::WriteXMPHeader(TStream &stream, int64_t packetSize)
{
    const int64_t length = packetSize + SegmentHeadSize;
    if (length > MaxJpegSegmentLength)
        Error(fpestrconsts::rsXmpDataSizeTooLarge());
    // The length is stored high byte first. A 1000-byte packet gives 1000 + 2 + 29 = 1031, written
    // as 04 07.
    const uint8_t head[4] = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    stream.WriteBuffer(head, 4);
    stream.WriteBuffer(XmpSignature, XmpSignatureSize);
}
