#pragma once

#include "Exceptions.h"

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

// The imaging kit's own picture model: pixel formats numbered as the kit numbers them, image
// records that hold pixels in any of them, and the kit's error. Its own namespace keeps its
// enumerators apart from the bitmap platform's format enumeration.
namespace Imaging {

enum TImageFormat : int {
    ifUnknown = 0,
    ifDefault = 1,
    ifIndex8 = 10,
    ifGray8 = 40,
    ifA8Gray8 = 41,
    ifGray16 = 42,
    ifGray32 = 43,
    ifGray64 = 44,
    ifA16Gray16 = 45,
    ifX5R1G1B1 = 80,
    ifR3G3B2 = 81,
    ifR5G6B5 = 82,
    ifA1R5G5B5 = 83,
    ifA4R4G4B4 = 84,
    ifX1R5G5B5 = 85,
    ifX4R4G4B4 = 86,
    ifR8G8B8 = 87,
    ifA8R8G8B8 = 88,
    ifX8R8G8B8 = 89,
    ifR16G16B16 = 90,
    ifA16R16G16B16 = 91,
    ifB16G16R16 = 92,
    ifA16B16G16R16 = 93,
    ifR32F = 160,
    ifA32R32G32B32F = 161,
    ifA32B32G32R32F = 162,
    ifR16F = 163,
    ifA16R16G16B16F = 164,
    ifA16B16G16R16F = 165,
    ifR32G32B32F = 166,
    ifB32G32R32F = 167,
    ifDXT1 = 200,
    ifDXT3 = 201,
    ifDXT5 = 202,
    ifBTC = 203,
    ifATI1N = 204,
    ifATI2N = 205,
    ifBinary = 206,
};

// A set of pixel formats, as the format classes declare what they write.
class TImageFormats {
public:
    TImageFormats() = default;
    TImageFormats(std::initializer_list<TImageFormat> formats)
    {
        for (const TImageFormat format : formats)
            Include(format);
    }
    void Include(TImageFormat format) { bits_.set(static_cast<size_t>(format) & 255); }
    bool Contains(TImageFormat format) const
    {
        return format >= 0 && format <= 255 && bits_.test(static_cast<size_t>(format));
    }
    bool Empty() const { return bits_.none(); }

private:
    std::bitset<256> bits_;
};

// What the kit knows of one pixel format.
struct TImageFormatInfo {
    TImageFormat Format = ifUnknown;
    std::string Name;
    int BytesPerPixel = 0; // 0 for block formats and Binary
    int ChannelCount = 0;
    int PaletteEntries = 0;
    bool HasGrayChannel = false;
    bool HasAlphaChannel = false;
    bool IsFloatingPoint = false;
    bool UsePixelFormat = false; // packed bit fields
    // True for both members of a pair that differ only in the order of red and blue.
    bool HasRBSwappedTwin = false;
    bool IsIndexed = false;
    bool IsSpecial = false; // block-compressed or bit-packed: no whole bytes per pixel
    TImageFormat RBSwapFormat = ifUnknown;
    // Block formats and Binary: the ordinary format their pixels are converted through.
    TImageFormat SpecialNearestFormat = ifUnknown;
    // Bytes of one 4 x 4 block of a block format.
    int BlockBytes = 0;

    bool IsKnown() const { return Format != ifUnknown; }
};

// The record of a known format; the record of ifUnknown for any other number.
const TImageFormatInfo &PixelFormatInfo(TImageFormat format);
// Byte size of a picture's pixel data in 64 bits; 0 for unknown formats and empty sides.
uint64_t ImageDataSize(int64_t width, int64_t height, TImageFormat format);

// One colour of an Index8 palette, an A8R8G8B8 value.
using TColor32 = uint32_t;

// One picture: rows from top to bottom without padding, in the memory layout of its format.
struct TImageData {
    int32_t Width = 0;
    int32_t Height = 0;
    TImageFormat Format = ifUnknown;
    uint64_t Size = 0;
    std::vector<uint8_t> Bits;
    std::vector<TColor32> Palette; // 256 entries for Index8, else empty

    uint8_t *Row(int y) { return Bits.data() + static_cast<size_t>(y) * RowBytes(); }
    const uint8_t *Row(int y) const { return Bits.data() + static_cast<size_t>(y) * RowBytes(); }
    // Bytes of one row for formats with whole bytes per pixel.
    size_t RowBytes() const
    {
        return static_cast<size_t>(Width) * static_cast<size_t>(PixelFormatInfo(Format).BytesPerPixel);
    }
};

using TDynImageDataArray = std::vector<TImageData>;

// Known format, pixel data present and of the size the format gives for the sides.
bool TestImage(const TImageData &image);

// The kit's one exception class; format classes report bad data with it.
class EImagingError : public Exception {
public:
    using Exception::Exception;
};

// A picture refused for its size: more pixels or bytes than a picture may take, or than memory holds.
class EImagingTooLarge : public EImagingError {
public:
    EImagingTooLarge(const std::string &message, int64_t width, int64_t height)
        : EImagingError(message), Width(width), Height(height)
    {
    }
    int64_t Width;
    int64_t Height;
};

// Raises EImagingError with the message; while another exception is being handled its message
// follows as " Exception Message: " and the inner text, so the cause survives the wrapping. A picture
// refused for its size stays an EImagingTooLarge through the wrapping.
[[noreturn]] void RaiseImaging(const std::string &message);

// Replaces the record with a zero-filled picture (Default stands for A8R8G8B8; Index8 gets a
// zero-filled palette). False, with the record left empty, for empty sides or an unknown format.
// Pictures past the byte limit, or past what is left of the current load's budget, raise the
// allocation message before anything is allocated; pictures of more pixels than a bitmap may hold
// (one-byte and one-bit ones pass the byte limit) raise "Image too large", also before. A picture
// the record held is freed but stays counted against the load: only ReleaseImage gives back.
bool AllocateImage(int64_t width, int64_t height, TImageFormat format, TImageData &image);
// Frees the pixels and palette and clears the record; pixels AllocateImage counted against the
// current load's budget are given back to it.
void ReleaseImage(TImageData &image);
// A deep copy; false, with the copy empty, when the source is not valid.
bool DuplicateImage(const TImageData &source, TImageData &copy);

// The limits of AllocateImage in bytes of pixel data: one picture, and every picture one load
// allocates together. Tests and fuzz targets lower them; the defaults come from CheckedSize.
struct TImagingAllocationLimits {
    uint64_t ImageBytes;
    uint64_t LoadBytes;
};
TImagingAllocationLimits ImagingAllocationLimits();
void SetImagingAllocationLimits(const TImagingAllocationLimits &limits);

// Whether pictures of so many bytes together still fit in what is left of the current load's
// budget (the load limit when no load is open); decoders of many pictures ask before allocating any.
bool FitsImagingLoadBudget(uint64_t bytes);

// Counts what AllocateImage hands out while it lives, against the load budget; the load road
// opens one around each decode.
class TImagingLoadBudget {
public:
    TImagingLoadBudget();
    ~TImagingLoadBudget();
    TImagingLoadBudget(const TImagingLoadBudget &) = delete;
    TImagingLoadBudget &operator=(const TImagingLoadBudget &) = delete;

    // Bytes counted and not given back; for tests.
    uint64_t Used() const { return used_; }

private:
    TImagingLoadBudget *outer_;
    uint64_t used_ = 0;
    // The pixel blocks counted, by address, so only what was counted is given back: copies are
    // not counted, and a picture freed without ReleaseImage stays counted.
    std::unordered_map<const uint8_t *, uint64_t> counted_;
    friend bool AllocateImage(int64_t, int64_t, TImageFormat, TImageData &);
    friend void ReleaseImage(TImageData &);
    friend bool FitsImagingLoadBudget(uint64_t);
    friend const TImagingLoadBudget *CurrentImagingLoadBudget();
};

// The budget of the load under way, or null; for tests.
const TImagingLoadBudget *CurrentImagingLoadBudget();

} // namespace Imaging
