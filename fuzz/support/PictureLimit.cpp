#include "CheckedSize.h"

#include <cstdint>

// Every target starts with a lower picture limit, so fuzzing spends its time on faults rather than on
// filling huge pictures that a few header bytes announce.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CheckedSize::SetMaxPixelCount(uint64_t{1} << 24);
    return 0;
}
