/*
 * Lowers the imaging kit's allocation limits for one scope. The constructor saves the current
 * limits before setting the new ones, and the destructor sets the saved ones back.
 */
#pragma once

#include "ImagingTypes.h"

namespace testsupport {

// Restores the imaging kit's allocation limits a test lowered.
class ScopedAllocationLimits {
public:
    explicit ScopedAllocationLimits(Imaging::TImagingAllocationLimits limits)
        : saved_(Imaging::ImagingAllocationLimits())
    {
        Imaging::SetImagingAllocationLimits(limits);
    }
    ~ScopedAllocationLimits() { Imaging::SetImagingAllocationLimits(saved_); }
    // Not copyable, so the saved limits are set back exactly once.
    ScopedAllocationLimits(const ScopedAllocationLimits &) = delete;
    ScopedAllocationLimits &operator=(const ScopedAllocationLimits &) = delete;

private:
    Imaging::TImagingAllocationLimits saved_;
};

} // namespace testsupport
