/*
 * Walks a JPEG's marker segments up to its first scan and records each one's position, size and
 * kind, which comes from the signature its payload starts with. It also copies single segments, or
 * the rest of the file, from one stream to another. ReadJpegLayout leaves the stream wherever its
 * last read stopped, so the copy functions set the position before reading.
 */
#include "JpegSegmentLayout.h"

#include "ByteReader.h"
#include "Format.h"
#include "fpeGlobal.h"
#include "fpeXMPReadWrite.h"
#include "fpestrconsts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace fpestrconsts;
using namespace jpegmarker;

namespace {

constexpr std::string_view ExifSignature("Exif\0\0", 6);
constexpr std::string_view PhotoshopSignature("Photoshop 3.0\0", 14);
// The namespace identifier alone: a writer that left out its zero byte still wrote XMP.
constexpr std::string_view XmpNamespace(XmpSignature, XmpSignatureSize - 1);
// Only this many payload bytes are read for KindOf; a shorter payload gives fewer, and StartsWith
// then fails on its size check.
constexpr int64_t LongestSignature = XmpSignatureSize - 1;

constexpr int64_t CopyChunkSize = 64 * 1024;

bool StartsWith(const std::vector<uint8_t> &payload, std::string_view signature)
{
    return payload.size() >= signature.size() && std::memcmp(payload.data(), signature.data(), signature.size()) == 0;
}

TJpegSegmentKind KindOf(uint8_t marker, const std::vector<uint8_t> &payloadHead)
{
    using enum TJpegSegmentKind;
    switch (marker) {
    case APP0:
        // A literal here becomes a four-byte view without its terminator, so only the four letters
        // are compared.
        return StartsWith(payloadHead, "JFIF") ? Jfif : StartsWith(payloadHead, "JFXX") ? Jfxx : OtherApp0;
    case APP1:
        return StartsWith(payloadHead, ExifSignature) ? Exif : StartsWith(payloadHead, XmpNamespace) ? Xmp : OtherApp1;
    case APP13:
        return StartsWith(payloadHead, PhotoshopSignature) ? PhotoshopResources : OtherApp13;
    case COM:
        return Comment;
    default:
        return Other;
    }
}

// Markers without a length field.
bool StandsAlone(uint8_t marker)
{
    return marker == TEM || (marker >= RST0 && marker <= RST7);
}

// Position of the first FF after `position`.
int64_t NextMarkerStart(TStream &image, int64_t position)
{
    // Scanning starts one past `position`, so the zero byte there is skipped; running out of data
    // before any FF raises rather than looping.
    image.SetPosition(position + 1);
    std::vector<uint8_t> chunk(CopyChunkSize);
    for (;;) {
        const int64_t chunkStart = image.Position();
        const int64_t got = image.Read(chunk.data(), CopyChunkSize);
        if (got <= 0)
            throw EFpExif(rsIncompleteJpegSegmentHeader());
        const auto end = chunk.begin() + got;
        const auto found = std::find(chunk.begin(), end, 0xFF);
        if (found != end)
            return chunkStart + (found - chunk.begin());
    }
}

// False when the image holds fewer bytes than asked.
bool CopyRange(TStream &image, TStream &output, int64_t start, int64_t count)
{
    image.SetPosition(start);
    // The buffer is the smaller of count and one chunk, so a 10-byte copy allocates 10 bytes; a
    // short read returns false with the earlier chunks already written.
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, CopyChunkSize)));
    while (count > 0) {
        const int64_t part = std::min(count, CopyChunkSize);
        if (image.Read(chunk.data(), part) != part)
            return false;
        output.WriteBuffer(chunk.data(), part);
        count -= part;
    }
    return true;
}

[[noreturn]] void RaiseSegmentError(uint8_t marker)
{
    throw EFpExif(Format(rsJpegReadWriteErrorInSegment(), {marker}));
}

} // namespace

TJpegLayout ReadJpegLayout(TStream &image)
{
    TJpegLayout layout;
    const int64_t size = image.Size();
    int64_t position = 0;
    while (position < size) {
        uint8_t pair[2];
        image.SetPosition(position);
        if (image.Read(pair, 2) < 2)
            throw EFpExif(rsIncompleteJpegSegmentHeader());
        // A zero byte where a marker belongs is stray data: the walk jumps to the next FF.
        if (pair[0] == 0x00) {
            position = NextMarkerStart(image, position);
            continue;
        }
        if (pair[0] != 0xFF)
            throw EFpExif(rsJpegSegmentMarkerExpected());
        const uint8_t marker = pair[1];
        // An FF after FF is fill, so the walk moves one byte and reads the pair again; SOI takes
        // both bytes and is not recorded.
        if (marker == 0xFF || marker == SOI) {
            position += marker == 0xFF ? 1 : 2;
            continue;
        }
        // SOS and EOI are not recorded; they start the tail.
        if (marker == SOS || marker == EOI) {
            layout.TailStart = position;
            return layout;
        }
        if (StandsAlone(marker)) {
            layout.Segments.push_back({marker, position, 2, TJpegSegmentKind::Other});
            position += 2;
            continue;
        }
        uint8_t lengthBytes[2];
        if (image.Read(lengthBytes, 2) < 2)
            throw EFpExif(rsIncompleteJpegSegmentHeader());
        const int64_t length = LoadU16BE(lengthBytes);
        // The length counts its own two bytes but not the marker: length 16 at position 2 gives an
        // 18-byte segment spanning bytes 2 to 19.
        if (length < 2 || position + 2 + length > size)
            RaiseSegmentError(marker);
        // The stream now stands at the payload, so only its head is read.
        const std::vector<uint8_t> payloadHead = image.ReadAll(std::min(length - 2, LongestSignature));
        layout.Segments.push_back({marker, position, 2 + length, KindOf(marker, payloadHead)});
        position += 2 + length;
    }
    // A file with no SOS or EOI has an empty tail.
    layout.TailStart = size;
    return layout;
}

void CopyJpegSegment(TStream &image, TStream &output, const TJpegSegment &segment)
{
    if (!CopyRange(image, output, segment.Start, segment.Size))
        RaiseSegmentError(segment.Marker);
}

void CopyJpegTail(TStream &image, TStream &output, int64_t tailStart)
{
    if (!CopyRange(image, output, tailStart, image.Size() - tailStart))
        throw EFpExif(rsJpegCompressedDataWriteError());
}
