/*
 * Holds the process-wide pixel limit and the checks that turn sizes read from files into
 * allocation sizes. Size checks raise EImageTooLarge, and RequireAvailable raises Exception with
 * the caller's message. The limit is an atomic read and written with relaxed order, so a thread
 * sees a new setting without any ordering against other memory. Each check reads the limit when it
 * runs, so a change affects only the checks made after it.
 */
#include "CheckedSize.h"

#include "Exceptions.h"

#include <atomic>

namespace CheckedSize {

namespace {
// Batch conversions decode on worker threads while the viewer decodes on the GUI thread.
std::atomic<uint64_t> maxPixelCount{DefaultMaxPixelCount};
} // namespace

uint64_t MaxPixelCount()
{
    return maxPixelCount.load(std::memory_order_relaxed);
}

void SetMaxPixelCount(uint64_t count)
{
    maxPixelCount.store(count, std::memory_order_relaxed);
}

uint64_t MaxDocumentPixelCount()
{
    // With the default limit of 2^28 this gives 2^30 pixels.
    return MaxPixelCount() * 4;
}

void RequireDocumentRoom(uint64_t used, uint64_t added)
{
    const uint64_t limit = MaxDocumentPixelCount();
    // Testing used > limit first keeps limit - used from wrapping. For example, with limit 1000
    // and used 900, an added 200 exceeds 100 and raises.
    if (used > limit || added > limit - used)
        throw EImageTooLarge("Layered document too large: its layers would hold more than " + std::to_string(limit) +
                             " pixels");
}

void RequireImageSize(int64_t width, int64_t height)
{
    // Negative sides are refused before the casts to unsigned below could turn them into huge
    // values.
    if (width < 0 || height < 0)
        throw EImageTooLarge("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));
    // Both sides are at most 2^24 once the first two tests pass, so their product, at most 2^48,
    // cannot wrap in 64 bits.
    if (width > MaxDimension || height > MaxDimension ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > MaxPixelCount())
        throw EImageTooLarge("Image too large: " + std::to_string(width) + " x " + std::to_string(height));
}

uint64_t Multiply(uint64_t a, uint64_t b, uint64_t limit)
{
    uint64_t product = 0;
    // The compiler builtin reports whether the true product wrapped, and a wrapped product raises
    // just as one over the limit does.
    if (__builtin_mul_overflow(a, b, &product) || product > limit)
        throw EImageTooLarge("Size too large");
    return product;
}

uint64_t Multiply(uint64_t a, uint64_t b, uint64_t c, uint64_t limit)
{
    // The limit also applies to a * b on its own, so that product raises when it is too large even
    // if c is 0.
    return Multiply(Multiply(a, b, limit), c, limit);
}

void RequireAvailable(uint64_t needed, uint64_t remaining, const std::string &message)
{
    if (needed > remaining)
        throw Exception(message);
}

} // namespace CheckedSize
