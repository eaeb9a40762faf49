#pragma once

#include <cstddef>
#include <cstdint>

// A hash for keys a file chooses (colour values, identifiers): mixed with a seed drawn once per
// process, so no file can pick keys that all fall into one bucket of an unordered container, as it
// can under the standard library's identity hash of integers.
struct SeededHash {
    size_t operator()(uint64_t key) const noexcept;
};
