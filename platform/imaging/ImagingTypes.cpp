/*
 * Describes each pixel format through a 256-entry table built once from FormatRows, computes the
 * bytes a picture of a given size and format needs, and allocates and frees picture buffers under
 * two global byte limits. A TImagingLoadBudget is a scope object: it becomes the current budget
 * when constructed and restores the one before it when destroyed, so budgets nest and end in
 * reverse order. While one is current, AllocateImage charges each new buffer to it under the
 * buffer's address and ReleaseImage takes that charge back. Errors raised here append the message
 * of any exception being handled.
 */
#include "ImagingTypes.h"

#include "CheckedSize.h"
#include "Format.h"
#include "PictureMemory.h"

#include <array>
#include <cstdint>
#include <exception>
#include <new>

namespace Imaging {

namespace {

// One row per format; bytes per pixel is 0 for the special formats, whose data size comes from
// blockBytes per 4x4 block or, for Binary, from one bit per pixel.
struct FormatRow {
    TImageFormat format;
    const char *name;
    int bytesPerPixel;
    int channels;
    bool gray, alpha, floating, packed, indexed, special;
    TImageFormat swapped;
    TImageFormat nearest;
    int blockBytes;
};

// clang-format off
constexpr FormatRow FormatRows[] = {
    // format           name             bpp ch gray   alpha  float  packed index  special swapped            nearest     block
    {ifIndex8,          "Index8",          1, 1, false, false, false, false, true,  false, ifUnknown,         ifUnknown,   0},
    {ifGray8,           "Gray8",           1, 1, true,  false, false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifA8Gray8,         "A8Gray8",         2, 2, true,  true,  false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifGray16,          "Gray16",          2, 1, true,  false, false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifGray32,          "Gray32",          4, 1, true,  false, false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifGray64,          "Gray64",          8, 1, true,  false, false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifA16Gray16,       "A16Gray16",       4, 2, true,  true,  false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifX5R1G1B1,        "X5R1G1B1",        1, 3, false, false, false, true,  false, false, ifUnknown,         ifUnknown,   0},
    {ifR3G3B2,          "R3G3B2",          1, 3, false, false, false, true,  false, false, ifUnknown,         ifUnknown,   0},
    {ifR5G6B5,          "R5G6B5",          2, 3, false, false, false, true,  false, false, ifUnknown,         ifUnknown,   0},
    {ifA1R5G5B5,        "A1R5G5B5",        2, 4, false, true,  false, true,  false, false, ifUnknown,         ifUnknown,   0},
    {ifA4R4G4B4,        "A4R4G4B4",        2, 4, false, true,  false, true,  false, false, ifUnknown,         ifUnknown,   0},
    {ifX1R5G5B5,        "X1R5G5B5",        2, 3, false, false, false, true,  false, false, ifUnknown,         ifUnknown,   0},
    {ifX4R4G4B4,        "X4R4G4B4",        2, 3, false, false, false, true,  false, false, ifUnknown,         ifUnknown,   0},
    {ifR8G8B8,          "R8G8B8",          3, 3, false, false, false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifA8R8G8B8,        "A8R8G8B8",        4, 4, false, true,  false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifX8R8G8B8,        "X8R8G8B8",        4, 3, false, false, false, false, false, false, ifUnknown,         ifUnknown,   0},
    {ifR16G16B16,       "R16G16B16",       6, 3, false, false, false, false, false, false, ifB16G16R16,       ifUnknown,   0},
    {ifA16R16G16B16,    "A16R16G16B16",    8, 4, false, true,  false, false, false, false, ifA16B16G16R16,    ifUnknown,   0},
    {ifB16G16R16,       "B16G16R16",       6, 3, false, false, false, false, false, false, ifR16G16B16,       ifUnknown,   0},
    {ifA16B16G16R16,    "A16B16G16R16",    8, 4, false, true,  false, false, false, false, ifA16R16G16B16,    ifUnknown,   0},
    {ifR32F,            "R32F",            4, 1, false, false, true,  false, false, false, ifUnknown,         ifUnknown,   0},
    {ifA32R32G32B32F,   "A32R32G32B32F",  16, 4, false, true,  true,  false, false, false, ifA32B32G32R32F,   ifUnknown,   0},
    {ifA32B32G32R32F,   "A32B32G32R32F",  16, 4, false, true,  true,  false, false, false, ifA32R32G32B32F,   ifUnknown,   0},
    {ifR16F,            "R16F",            2, 1, false, false, true,  false, false, false, ifUnknown,         ifUnknown,   0},
    {ifA16R16G16B16F,   "A16R16G16B16F",   8, 4, false, true,  true,  false, false, false, ifA16B16G16R16F,   ifUnknown,   0},
    {ifA16B16G16R16F,   "A16B16G16R16F",   8, 4, false, true,  true,  false, false, false, ifA16R16G16B16F,   ifUnknown,   0},
    {ifR32G32B32F,      "R32G32B32F",     12, 3, false, false, true,  false, false, false, ifB32G32R32F,      ifUnknown,   0},
    {ifB32G32R32F,      "B32G32R32F",     12, 3, false, false, true,  false, false, false, ifR32G32B32F,      ifUnknown,   0},
    {ifDXT1,            "DXT1",            0, 4, false, true,  false, false, false, true,  ifUnknown,         ifA8R8G8B8,  8},
    {ifDXT3,            "DXT3",            0, 4, false, true,  false, false, false, true,  ifUnknown,         ifA8R8G8B8, 16},
    {ifDXT5,            "DXT5",            0, 4, false, true,  false, false, false, true,  ifUnknown,         ifA8R8G8B8, 16},
    {ifBTC,             "BTC",             0, 1, true,  false, false, false, false, true,  ifUnknown,         ifGray8,     2},
    {ifATI1N,           "ATI1N",           0, 1, true,  false, false, false, false, true,  ifUnknown,         ifGray8,     8},
    {ifATI2N,           "ATI2N",           0, 2, false, false, false, false, false, true,  ifUnknown,         ifA8R8G8B8, 16},
    {ifBinary,          "Binary",          0, 1, true,  false, false, false, false, true,  ifUnknown,         ifGray8,     0},
};
// clang-format on

std::array<TImageFormatInfo, 256> BuildInfoTable()
{
    // Formats absent from FormatRows keep a default-constructed entry.
    std::array<TImageFormatInfo, 256> table;
    for (const FormatRow &row : FormatRows) {
        TImageFormatInfo &info = table[static_cast<size_t>(row.format)];
        info.Format = row.format;
        info.Name = row.name;
        info.BytesPerPixel = row.bytesPerPixel;
        info.ChannelCount = row.channels;
        // Only indexed formats get a palette, always with 256 entries.
        info.PaletteEntries = row.indexed ? 256 : 0;
        info.HasGrayChannel = row.gray;
        info.HasAlphaChannel = row.alpha;
        info.IsFloatingPoint = row.floating;
        info.UsePixelFormat = row.packed;
        info.IsIndexed = row.indexed;
        info.IsSpecial = row.special;
        // The twin flag is derived from the swapped column, so the two cannot disagree.
        info.HasRBSwappedTwin = row.swapped != ifUnknown;
        info.RBSwapFormat = row.swapped;
        info.SpecialNearestFormat = row.nearest;
        info.BlockBytes = row.blockBytes;
    }
    // ifUnknown has no row, so it only gets a name here.
    table[ifUnknown].Name = "Unknown";
    return table;
}

const std::array<TImageFormatInfo, 256> &InfoTable()
{
    static const std::array<TImageFormatInfo, 256> table = BuildInfoTable();
    return table;
}

TImagingAllocationLimits &Limits()
{
    // Starts from the CheckedSize defaults until SetImagingAllocationLimits replaces both values.
    static TImagingAllocationLimits limits{CheckedSize::MaxImageBytes, CheckedSize::MaxLoadBytes};
    return limits;
}

TImagingLoadBudget *&CurrentBudget()
{
    // The innermost live budget, or null when no load is being counted; a single pointer for the
    // whole program.
    static TImagingLoadBudget *budget = nullptr;
    return budget;
}

uint64_t BlocksAlong(int64_t side)
{
    // Rounds up to whole 4-pixel blocks: side 4 gives 1, side 5 gives 2.
    return static_cast<uint64_t>((side + 3) / 4);
}

} // namespace

const TImageFormatInfo &PixelFormatInfo(TImageFormat format)
{
    // A value outside 0..255 falls back to the ifUnknown entry instead of indexing past the table.
    if (format < 0 || format > 255)
        return InfoTable()[ifUnknown];
    return InfoTable()[static_cast<size_t>(format)];
}

uint64_t ImageDataSize(int64_t width, int64_t height, TImageFormat format)
{
    // ifDefault is sized as A8R8G8B8, the same format AllocateImage substitutes for it.
    const TImageFormatInfo &info = PixelFormatInfo(format == ifDefault ? ifA8R8G8B8 : format);
    // A result of 0 stands for an unknown format or a side out of range; AllocateImage returns
    // false on it.
    if (!info.IsKnown() || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return 0;
    const auto w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    // Binary packs 8 pixels per byte, each row padded to whole bytes: width 10 and height 3 give 2
    // × 3 = 6 bytes.
    if (info.Format == ifBinary)
        return (w + 7) / 8 * h;
    // Block formats: a 10 × 10 DXT1 picture has 3 × 3 blocks of 8 bytes, 72 bytes in all.
    if (info.BlockBytes > 0)
        return BlocksAlong(width) * BlocksAlong(height) * static_cast<uint64_t>(info.BlockBytes);
    // Ordinary formats: 100 × 50 in R8G8B8 is 15000 bytes.
    return w * h * static_cast<uint64_t>(info.BytesPerPixel);
}

bool TestImage(const TImageData &image)
{
    // ifDefault is refused here even though ImageDataSize sizes it, and the stored Size, the
    // buffer length and the computed size must all agree.
    return PixelFormatInfo(image.Format).IsKnown() && image.Format != ifDefault && !image.Bits.empty() &&
           image.Size == image.Bits.size() && image.Size == ImageDataSize(image.Width, image.Height, image.Format);
}

namespace {

// Raises `E` with the message and the message of the exception being handled, if any.
template <class E, class... Sizes> [[noreturn]] void RaiseWithCause(const std::string &message, Sizes... sizes)
{
    std::string text = message;
    // Outside a catch block current_exception is null and the message is used as given.
    if (const std::exception_ptr inner = std::current_exception()) {
        try {
            std::rethrow_exception(inner);
        } catch (const EImagingTooLarge &error) {
            // A too-large error being handled stays a too-large error, keeping its width and
            // height, whatever type E asks for.
            throw EImagingTooLarge(text + " Exception Message: " + error.what(), error.Width, error.Height);
        } catch (const std::exception &error) {
            // Other standard exceptions add their text; anything else adds nothing.
            text += std::string(" Exception Message: ") + error.what();
        } catch (...) {
        }
    }
    throw E(text, sizes...);
}

} // namespace

void RaiseImaging(const std::string &message)
{
    RaiseWithCause<EImagingError>(message);
}

TImagingAllocationLimits ImagingAllocationLimits()
{
    return Limits();
}

void SetImagingAllocationLimits(const TImagingAllocationLimits &limits)
{
    Limits() = limits;
}

// Saves the current budget and becomes current; the destructor puts the saved one back.
TImagingLoadBudget::TImagingLoadBudget() : outer_(CurrentBudget())
{
    CurrentBudget() = this;
}

TImagingLoadBudget::~TImagingLoadBudget()
{
    CurrentBudget() = outer_;
}

bool FitsImagingLoadBudget(uint64_t bytes)
{
    const TImagingLoadBudget *budget = CurrentBudget();
    // Used bytes are capped at LoadBytes so the subtraction below cannot wrap: LoadBytes 100 with
    // 120 used leaves room 0.
    const uint64_t used = budget ? std::min(budget->used_, Limits().LoadBytes) : 0;
    return bytes <= Limits().LoadBytes - used;
}

bool AllocateImage(int64_t width, int64_t height, TImageFormat format, TImageData &image)
{
    // The image is emptied first, so every failure path below leaves it empty.
    image = TImageData{};
    if (format == ifDefault)
        format = ifA8R8G8B8;
    // A size of 0 returns false without raising.
    const uint64_t size = ImageDataSize(width, height, format);
    if (size == 0)
        return false;
    // When called from the bad_alloc handler, RaiseWithCause also appends the allocation error's
    // text.
    const auto refuse = [&] {
        RaiseWithCause<EImagingTooLarge>(Format("Error while creating image data with params: Width=%d Height=%d "
                                                "Format=%s.",
                                                {width, height, PixelFormatInfo(format).Name}),
                                         width, height);
    };
    TImagingLoadBudget *budget = CurrentBudget();
    // Two limits apply: the bytes of one picture, and the room left in the current load budget.
    if (size > Limits().ImageBytes ||
        (budget && size > Limits().LoadBytes - std::min(budget->used_, Limits().LoadBytes)))
        refuse();
    // The pixel count is checked apart from the byte count, so even a picture with few bytes, such
    // as Binary, is refused when it has too many pixels.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > CheckedSize::MaxPixelCount())
        throw EImagingTooLarge(Format("Image too large: %d x %d", {width, height}), width, height);
    try {
        // Room first, so the advice reaches the block before the zero fill touches it.
        image.Bits.reserve(size);
        AdviseHugePages(image.Bits.data(), size);
        image.Bits.assign(size, 0);
        // Index8 pictures get a 256-entry palette of zeros.
        if (format == ifIndex8)
            image.Palette.assign(256, 0);
    } catch (const std::bad_alloc &) {
        // Freed first so that the image is empty when refuse throws.
        ReleaseImage(image);
        refuse();
    }
    if (budget) {
        // The charge is keyed by buffer address so that ReleaseImage can find and return exactly
        // this amount.
        budget->used_ += size;
        budget->counted_[image.Bits.data()] += size;
    }
    // The casts are exact because ImageDataSize rejected sides above INT32_MAX.
    image.Width = static_cast<int32_t>(width);
    image.Height = static_cast<int32_t>(height);
    image.Format = format;
    image.Size = size;
    return true;
}

void ReleaseImage(TImageData &image)
{
    // Only a buffer charged to the current budget is taken back; one allocated under another
    // budget or under none leaves the count alone.
    if (TImagingLoadBudget *budget = CurrentBudget(); budget && !image.Bits.empty()) {
        const auto counted = budget->counted_.find(image.Bits.data());
        if (counted != budget->counted_.end()) {
            // min keeps used_ from wrapping below zero.
            budget->used_ -= std::min(budget->used_, counted->second);
            budget->counted_.erase(counted);
        }
    }
    // Replacing the image with a default TImageData frees its buffer.
    image = TImageData{};
}

const TImagingLoadBudget *CurrentImagingLoadBudget()
{
    return CurrentBudget();
}

bool DuplicateImage(const TImageData &source, TImageData &copy)
{
    // An invalid source empties the copy and returns false.
    if (!TestImage(source)) {
        ReleaseImage(copy);
        return false;
    }
    // A plain copy: its new buffer is not charged to any load budget.
    copy = source;
    return true;
}

} // namespace Imaging
