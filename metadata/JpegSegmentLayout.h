#pragma once

#include "Streams.h"

#include <cstdint>
#include <vector>

// The segments of a JPEG file in front of its scan data, as rewriting its metadata sees them.

// The markers the metadata units look at.
namespace jpegmarker {
inline constexpr uint8_t TEM = 0x01;
inline constexpr uint8_t SOF0 = 0xC0;
inline constexpr uint8_t RST0 = 0xD0;
inline constexpr uint8_t RST7 = 0xD7;
inline constexpr uint8_t SOI = 0xD8;
inline constexpr uint8_t EOI = 0xD9;
inline constexpr uint8_t SOS = 0xDA;
inline constexpr uint8_t APP0 = 0xE0;
inline constexpr uint8_t APP1 = 0xE1;
inline constexpr uint8_t APP13 = 0xED;
inline constexpr uint8_t COM = 0xFE;
} // namespace jpegmarker

// What a segment carries, by its marker and the signature its payload starts with.
enum class TJpegSegmentKind : uint8_t {
    Jfif,
    Jfxx,
    OtherApp0,
    Exif,
    Xmp,
    OtherApp1,
    PhotoshopResources,
    OtherApp13,
    Comment,
    Other,
};

struct TJpegSegment {
    uint8_t Marker = 0;
    // Position of the segment's FF and its size from there to the end of its payload.
    int64_t Start = 0;
    int64_t Size = 0;
    TJpegSegmentKind Kind = TJpegSegmentKind::Other;
};

struct TJpegLayout {
    // Every segment after the start of image, fill and stray bytes left out.
    std::vector<TJpegSegment> Segments;
    // The first scan (or an end of image before any), from where the file is copied as it stands.
    int64_t TailStart = 0;
};

// Walks the image from its first byte. Stray zero bytes between segments and fill bytes
// before a marker are skipped; a structure that cannot be walked raises EFpExif.
TJpegLayout ReadJpegLayout(TStream &image);

// Copies one segment, or the image from `tailStart` to its end; raises EFpExif when bytes are missing.
void CopyJpegSegment(TStream &image, TStream &output, const TJpegSegment &segment);
void CopyJpegTail(TStream &image, TStream &output, int64_t tailStart);
