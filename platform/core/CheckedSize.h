#pragma once

#include <cstdint>
#include <string>

// The single place where sizes announced by files are turned into allocation sizes.
// Products are computed in 64 bits; anything past the limits raises EImageTooLarge.
namespace CheckedSize {

// Largest picture a bitmap may hold unless the program sets another: 2^28 pixels (16384 x 16384, 1 GiB of RGBA).
inline constexpr uint64_t DefaultMaxPixelCount = uint64_t{1} << 28;
// Largest single side; keeps row byte counts inside 32-bit signed arithmetic.
inline constexpr int64_t MaxDimension = 1 << 24;
// Largest pixel data of one picture of the imaging kit, counted in bytes so that pictures of wide
// samples (floats, 16-bit channels) get no more memory than an RGBA bitmap of the default pixel limit.
inline constexpr uint64_t MaxImageBytes = DefaultMaxPixelCount * 4;
// Everything one decode of the imaging kit allocates together: a surface with all its smaller
// levels, or a few frames of the largest size, but not thousands of frames of a small file.
inline constexpr uint64_t MaxLoadBytes = MaxImageBytes * 2;

// The process-wide limit on decoded pixels that every reader and writer checks before allocating.
uint64_t MaxPixelCount();
void SetMaxPixelCount(uint64_t count);

// Every layer of one layered document together (a layer drawn from an original counting its rendered size):
// four times the picture limit, so a stack of full-size layers opens, while a file that names one small
// member as a huge layer a thousand times is refused before its pixels exist. It also bounds flattening.
uint64_t MaxDocumentPixelCount();
// Raises EImageTooLarge when `added` pixels would take a document already holding `used` past the budget.
void RequireDocumentRoom(uint64_t used, uint64_t added);

// Raises unless width and height are each in 0..MaxDimension and their product is within MaxPixelCount().
void RequireImageSize(int64_t width, int64_t height);

// a * b, or a raise when it overflows or exceeds `limit`.
uint64_t Multiply(uint64_t a, uint64_t b, uint64_t limit = UINT64_MAX / 2);
uint64_t Multiply(uint64_t a, uint64_t b, uint64_t c, uint64_t limit);

// Raises `message` (as Exception) when a buffer of `needed` bytes is announced but fewer remain.
void RequireAvailable(uint64_t needed, uint64_t remaining, const std::string &message);

} // namespace CheckedSize
