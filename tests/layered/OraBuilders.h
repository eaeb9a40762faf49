#pragma once

// Builders of OpenRaster archives for the tests: well-formed archives through libzip ("mimetype"
// first and stored, other members deflated), and hand-laid ZIP files whose entries may declare
// sizes their data does not have.

#include "BGRABitmap.h"
#include "BGRAOpenRaster.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oratest {

using Bytes = std::vector<uint8_t>;
using Members = std::vector<std::pair<std::string, Bytes>>;

Bytes TextBytes(const std::string &text);

// The members in order through libzip; "mimetype" is stored, every other member deflated.
Bytes ZipArchive(const Members &members);
// Every member of an archive, in order, through libzip.
Members ReadZipMembers(const Bytes &file);
// The compression method of every member, in order (0 stored, 8 deflated).
std::vector<uint16_t> ZipMethods(const Bytes &file);
// The named member's content; a test failure and no bytes when there is none.
const Bytes &Member(const Members &members, const std::string &name);
// "mimetype" with "image/openraster", "stack.xml" with the text, then the other members.
Bytes OraArchive(const std::string &stackXml, const Members &members = {});

// The picture as PNG, by our own writer.
Bytes PngOf(const TBGRABitmap &picture);
// A picture file decoded by our readers, by its content.
TBGRABitmap Decoded(const Bytes &file);

// The picture and layered formats registered, once per process.
void RegisterAll();
// The document our reader makes of the archive.
std::unique_ptr<TBGRAOpenRasterDocument> Load(const Bytes &file);
// The archive our writer makes of the document.
Bytes Saved(TBGRAOpenRasterDocument &document);

bool SamePixels(const TBGRABitmap &a, const TBGRABitmap &b);
// The largest difference of one channel between two pictures of the same size.
int LargestChannelDifference(const TBGRABitmap &a, const TBGRABitmap &b);
// The same within the square of the side from the origin.
int LargestChannelDifference(const TBGRABitmap &a, const TBGRABitmap &b, TPoint origin, int side);

// A ZIP entry laid out by hand: the bytes are stored as they are under `method` (0 stored,
// 8 deflated), with the declared uncompressed size and CRC given.
struct RawEntry {
    std::string name;
    uint16_t method = 0;
    Bytes data;
    uint32_t crc = 0;
    uint32_t declaredSize = 0;
};
// Each alias is one more central-directory record, under its own name, for the data of the entry
// of that index.
Bytes RawZip(const std::vector<RawEntry> &entries, const std::vector<std::pair<std::string, size_t>> &aliases = {});
// A stored entry with its true size and CRC.
RawEntry StoredEntry(const std::string &name, const Bytes &content);
// A raw-deflated entry with its true CRC; the declared size is the content's unless given.
RawEntry DeflatedEntry(const std::string &name, const Bytes &content);

// A picture whose pixels follow the seed; channel values stay within [low, high].
TBGRABitmap Pattern(int width, int height, int seed, bool translucent, int low = 0, int high = 255);

} // namespace oratest
