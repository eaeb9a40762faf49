/*
 * Hashes keys by XORing them with a random seed drawn once per process, then spreading the bits
 * with MixBits.
 */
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

size_t SeededHash::operator()(uint64_t key) const noexcept
{
    return static_cast<size_t>(MixBits(key ^ ProcessSeed()));
}
