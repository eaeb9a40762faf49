#pragma once

#include "Exceptions.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The vocabulary every metadata unit shares.

// A set of enumeration values held in one byte, bit n for value n.
template <typename Enum> class TSmallSet {
public:
    constexpr TSmallSet() = default;
    constexpr TSmallSet(std::initializer_list<Enum> values)
    {
        for (Enum value : values)
            bits_ |= Bit(value);
    }

    constexpr bool Contains(Enum value) const { return (bits_ & Bit(value)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr TSmallSet operator+(Enum value) const { return FromBits(bits_ | Bit(value)); }
    constexpr TSmallSet operator-(Enum value) const { return FromBits(bits_ & ~Bit(value)); }
    constexpr TSmallSet operator+(TSmallSet other) const { return FromBits(bits_ | other.bits_); }
    constexpr bool operator==(const TSmallSet &) const = default;

private:
    static constexpr uint8_t Bit(Enum value) { return static_cast<uint8_t>(1u << static_cast<unsigned>(value)); }
    static constexpr TSmallSet FromBits(unsigned bits)
    {
        TSmallSet set;
        set.bits_ = static_cast<uint8_t>(bits);
        return set;
    }
    uint8_t bits_ = 0;
};

// Type codes of TIFF directory entries.
enum TTagType : uint8_t {
    ttUInt8 = 1,
    ttString = 2,
    ttUInt16 = 3,
    ttUInt32 = 4,
    ttURational = 5,
    ttSInt8 = 6,
    ttBinary = 7,
    ttSInt16 = 8,
    ttSInt32 = 9,
    ttSRational = 10,
    ttSingle = 11,
    ttDouble = 12,
    ttIFD = 13,
};

// Bytes per element of a type; 0 for a value outside 1..13.
int TagElementSize(int tagType);
// The 8-, 16- and 32-bit integer types, signed or unsigned (not ttIFD).
bool IsIntegerType(int tagType);

enum TTagGroup : uint8_t {
    tgUnknown,
    tgJFIF,
    tgExifPrimary,
    tgExifThumbnail,
    tgExifSub,
    tgExifInterop,
    tgExifGps,
    tgExifMakerNote,
    tgExifMakerNoteSub,
    tgIPTC,
};
inline constexpr int TagGroupCount = tgIPTC + 1;

// Short names used in "group.name" lookups, and the headings of exports.
extern const char *const GroupNames[TagGroupCount];
extern const char *const GroupDescriptions[TagGroupCount];

// A TagID split into its tag number (low word) and the number of the directory's pointer tag (high word).
struct TTagIDRec {
    uint16_t Tag = 0;
    uint16_t Parent = 0;

    static TTagIDRec FromTagID(uint32_t tagID)
    {
        return {static_cast<uint16_t>(tagID & 0xFFFF), static_cast<uint16_t>(tagID >> 16)};
    }
    uint32_t TagID() const { return (static_cast<uint32_t>(Parent) << 16) | Tag; }
};

enum TTagOption : uint8_t {
    toBigEndian,      // the raw data is big-endian
    toDecodeValue,    // texts of lookup lists replace codes
    toReadOnly,       // containers refuse to replace or delete the tag
    toTruncateBinary, // long listings are cut
    toBinaryAsASCII,  // byte data shown as characters
    toVolatile,       // the writer leaves the tag out
};
using TTagOptions = TSmallSet<TTagOption>;

enum TExportOption : uint8_t {
    eoShowTagName,
    eoShowDecimalTagID,
    eoShowHexTagID,
    eoDecodeValue,
    eoTruncateBinary,
    eoBinaryAsASCII,
};
using TExportOptions = TSmallSet<TExportOption>;

enum TMetaDataKind : uint8_t { mdkExif, mdkExifNoMakerNotes, mdkXMP, mdkIPTC, mdkComment };
using TMetaDataKinds = TSmallSet<TMetaDataKind>;

// Scoped: the picture format enumeration uses the same value names.
enum class TImgFormat : uint8_t { ifUnknown, ifJpeg, ifTiff };

// 64-bit parts: a RATIONAL's unsigned parts reach 2^32 - 1, an SRATIONAL's signed ones go down to -2^31.
struct TExifRational {
    int64_t Numerator = 0;
    int64_t Denominator = 0;
    bool operator==(const TExifRational &) const = default;
};
using PExifRational = TExifRational *;
using TExifIntegerArray = std::vector<int32_t>;
using TExifDoubleArray = std::vector<double>;
using TExifRationalArray = std::vector<TExifRational>;

enum TExifOrientation : uint8_t {
    eoUnknown,
    eoNormal,
    eoMirrorHor,
    eoRotate180,
    eoMirrorVert,
    eoMirrorHorRot270,
    eoRotate90,
    eoMirrorHorRot90,
    eoRotate270,
};

// Compares a lookup list's part (first) with the key (second).
using TLookupCompareFunc = bool (*)(const std::string &AValue1, const std::string &AValue2);

// How many values a truncated listing shows.
inline constexpr int MaxBinaryElements = 10;
// The syntax of lookup lists: "code:text,code:text".
inline constexpr char LookupItemSeparator = ',';
inline constexpr char LookupKeySeparator = ':';
// Between the values of a repeated IPTC dataset shown as one text.
inline constexpr const char *IptcMultiTagSeparator = ", ";

// Errors of the metadata units.
class EFpExif : public Exception {
public:
    using Exception::Exception;
};
class EFpExifReader : public EFpExif {
public:
    using EFpExif::EFpExif;
};
class EFpExifWriter : public EFpExif {
public:
    using EFpExif::EFpExif;
};
