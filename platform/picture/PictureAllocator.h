#pragma once

#include "PictureMemory.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// An allocator over picture memory, for containers that grow to a picture's size.
template <class T> struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <class U> PictureAllocator(const PictureAllocator<U> &) {}

    T *allocate(size_t count) { return AllocatePictureMemory<T>(count, false).release(); }
    void deallocate(T *block, size_t count) { PictureMemoryRelease{MappedBytesFor(count * sizeof(T))}(block); }
    template <class U> bool operator==(const PictureAllocator<U> &) const { return true; }
};

// The same for containers whose every new element is written straight after they grow: new elements are left
// as memory holds them instead of being cleared first.
template <class T> struct UnclearedPictureAllocator : PictureAllocator<T> {
    UnclearedPictureAllocator() = default;
    template <class U> UnclearedPictureAllocator(const UnclearedPictureAllocator<U> &) {}

    template <class U> void construct(U *place) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(place)) U;
    }
    template <class U, class... Args> void construct(U *place, Args &&...args)
    {
        ::new (static_cast<void *>(place)) U(std::forward<Args>(args)...);
    }
};

// Vectors in picture memory compare with ordinary ones element by element.
template <class T, class A, class B>
requires(!std::is_same_v<A, B>) bool operator==(const std::vector<T, A> &left, const std::vector<T, B> &right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end());
}
