#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

// What one entry may spend: steps, time on the clock (time spent waiting for the user aside), bytes held
// in strings (its variables, the temporaries it is building and what the host keeps for it) and message boxes.
struct ScriptRunLimits {
    int64_t steps = 0;
    std::chrono::steady_clock::duration time = std::chrono::steady_clock::duration::max();
    int64_t heldBytes = std::numeric_limits<int64_t>::max();
    int prompts = std::numeric_limits<int>::max();
    // The bytes the host holds for the script (its lists, its controls' texts); nothing when unset.
    std::function<int64_t()> hostHoldings;
};
