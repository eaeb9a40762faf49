#include "SeededHash.h"

#include <random>

namespace {

uint64_t ProcessSeed()
{
    static const uint64_t seed = [] {
        std::random_device device;
        return (uint64_t{device()} << 32) ^ device();
    }();
    return seed;
}

} // namespace

// The finaliser of SplitMix64: every bit of the key reaches every bit of the hash.
size_t SeededHash::operator()(uint64_t key) const noexcept
{
    uint64_t z = key ^ ProcessSeed();
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<size_t>(z ^ (z >> 31));
}
