#pragma once

#include <cstddef>
#include <memory>

// Memory for whole pictures. Large blocks are mapped straight from the system, which hands them over
// zeroed, and are asked to be backed by huge pages: every first touch of a page costs a fault, dear on
// virtual machines, and a 48 MB picture takes 12,000 of them in small pages but 24 in huge ones.
struct PictureMemoryRelease {
    // Bytes mapped for the block; 0 for a block from malloc.
    size_t mappedBytes = 0;
    void operator()(void *block) const;
};

// Asks for huge pages behind the whole huge pages inside a block, before its first touch. Only advice:
// where the kernel keeps to small pages, nothing changes.
void AdviseHugePages(void *block, size_t bytes);

template <class T> using PictureBuffer = std::unique_ptr<T[], PictureMemoryRelease>;

// The bytes mapped for a block of `bytes` from AllocatePictureBytes; 0 for a block from malloc.
size_t MappedBytesFor(size_t bytes);

// `bytes` of memory, zeroed when asked (large blocks always are); raises std::bad_alloc when there is none.
PictureBuffer<unsigned char> AllocatePictureBytes(size_t bytes, bool zeroed);

// Room for `count` values of a type that lives in plain bytes (pixels, samples).
template <class T> PictureBuffer<T> AllocatePictureMemory(size_t count, bool zeroed)
{
    PictureBuffer<unsigned char> bytes = AllocatePictureBytes(count * sizeof(T), zeroed);
    const PictureMemoryRelease release = bytes.get_deleter();
    return PictureBuffer<T>(reinterpret_cast<T *>(bytes.release()), release);
}
