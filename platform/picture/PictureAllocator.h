#pragma once

#include "PictureMemory.h"

#include <cstddef>

// The bytes mapped for a block of `bytes` from AllocatePictureBytes; 0 for a block from malloc.
size_t MappedBytesFor(size_t bytes);

// An allocator over picture memory, for containers that grow to a picture's size.
template <class T> struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <class U> PictureAllocator(const PictureAllocator<U> &) {}

    T *allocate(size_t count) { return AllocatePictureMemory<T>(count, false).release(); }
    void deallocate(T *block, size_t count) { PictureMemoryRelease{MappedBytesFor(count * sizeof(T))}(block); }
    template <class U> bool operator==(const PictureAllocator<U> &) const { return true; }
};
