#pragma once

#include <cstddef>
#include <cstdint>

// A hash for keys a file chooses (colour values, identifiers): mixed with a seed drawn once per
// process, so no file can pick keys that all fall into one bucket of an unordered container, as it
// can under the standard library's identity hash of integers.
// The finaliser of SplitMix64, a bijection in which every bit of the input reaches every bit of the
// output: keys in any regular pattern (arithmetic progressions, shared low bits) come out spread.
constexpr uint64_t MixBits(uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

struct SeededHash {
    size_t operator()(uint64_t key) const noexcept;
};
