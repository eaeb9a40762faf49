#pragma once

#include "BGRABitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tifftest {

enum FieldType : uint16_t { BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SBYTE = 6, UNDEFINED = 7 };

// Builds small classic TIFF files entry by entry, in the order the entries are given,
// so that tests can make every kind of damaged or unusual directory.
class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian = false) : bigEndian_(bigEndian) {}

    // SHORT and LONG values as numbers; other types take raw bytes through Raw().
    TiffBuilder &Entry(uint16_t tag, FieldType type, const std::vector<uint32_t> &values);
    TiffBuilder &Short(uint16_t tag, uint32_t value) { return Entry(tag, SHORT, {value}); }
    TiffBuilder &Long(uint16_t tag, uint32_t value) { return Entry(tag, LONG, {value}); }
    TiffBuilder &Ascii(uint16_t tag, const std::string &text);
    TiffBuilder &Rational(uint16_t tag, uint32_t numerator, uint32_t denominator);
    TiffBuilder &Raw(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t> &bytes);
    // The chunks' offsets and byte counts as LONG entries under the two tags, at this place.
    TiffBuilder &Chunks(const std::vector<std::vector<uint8_t>> &chunks, uint16_t offsetsTag = 273,
                        uint16_t countsTag = 279);
    // The usual tags of a stripped picture in one strip, without the data entries.
    TiffBuilder &Basic(uint32_t width, uint32_t height, const std::vector<uint32_t> &bits, uint32_t photometric);
    // Starts the next directory of the chain.
    TiffBuilder &NextDirectory();
    // Entries are sorted by tag unless the test wants them exactly as given.
    TiffBuilder &KeepEntryOrder()
    {
        keepOrder_ = true;
        return *this;
    }
    // The chain's last directory points back to directory `index` instead of ending.
    TiffBuilder &LoopBackTo(size_t index);

    std::vector<uint8_t> Build() const;

private:
    struct PendingEntry {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> bytes;
        int chunkList = -1; // index into chunkLists_ for offset tables
    };
    struct Directory {
        std::vector<PendingEntry> entries;
        std::vector<std::vector<std::vector<uint8_t>>> chunkLists;
    };
    std::vector<uint8_t> Encode(const std::vector<uint32_t> &values, unsigned size) const;

    bool bigEndian_;
    std::vector<Directory> directories_{1};
    int loopTarget_ = -1;
    bool keepOrder_ = false;
};

// Decodes with the program's reader into a bitmap; raises what the reader raises.
TBGRABitmap DecodeTiff(const std::vector<uint8_t> &bytes);
// The message of the exception the reader raises, or "" when it raises none.
std::string DecodeFailure(const std::vector<uint8_t> &bytes);

// Where stored pixel (x, y) of a storedWidth x storedHeight picture lands for a TIFF orientation.
std::pair<int, int> OrientedPlace(int orientation, int x, int y, int storedWidth, int storedHeight);
// The stored picture's pixels that are not where the orientation puts them in `turned`.
int OrientationMismatches(int orientation, const TBGRABitmap &stored, const TBGRABitmap &turned);

// libtiff's RGBA picture of directory `directory`, top-left oriented, premultiplied as libtiff gives it.
struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<TBGRAPixel> pixels;
    bool ok = false;
    std::string error;
};
RgbaPicture LibTiffRGBA(const std::string &path, int directory = 0);

// The largest difference of any channel, alpha included, comparing premultiplied values.
int MaxPremultipliedDifference(const TBGRABitmap &ours, const RgbaPicture &reference);

} // namespace tifftest
