#include "PictureMemory.h"

#include "PictureAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr size_t HugePageBytes = size_t{2} << 20;
// Below this a block goes through malloc, whose small blocks are reused without new faults.
constexpr size_t MappedFromBytes = size_t{4} << 20;

// A mapping of whole huge pages starting on a huge-page boundary, or nothing.
void *MapAligned(size_t usable)
{
    const size_t mapped = usable + HugePageBytes;
    void *region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(region);
    const uintptr_t aligned = (start + HugePageBytes - 1) & ~(uintptr_t{HugePageBytes} - 1);
    const size_t head = aligned - start;
    const size_t tail = mapped - head - usable;
    if (head != 0)
        munmap(region, head);
    if (tail != 0)
        munmap(reinterpret_cast<void *>(aligned + usable), tail);
    AdviseHugePages(reinterpret_cast<void *>(aligned), usable);
    return reinterpret_cast<void *>(aligned);
}

} // namespace

void AdviseHugePages(void *block, size_t bytes)
{
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + HugePageBytes - 1) & ~(uintptr_t{HugePageBytes} - 1);
    const uintptr_t end = (start + bytes) & ~(uintptr_t{HugePageBytes} - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

void PictureMemoryRelease::operator()(void *block) const
{
    if (mappedBytes != 0)
        munmap(block, mappedBytes);
    else
        std::free(block);
}

size_t MappedBytesFor(size_t bytes)
{
    return bytes >= MappedFromBytes ? (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes : 0;
}

PictureBuffer<unsigned char> AllocatePictureBytes(size_t bytes, bool zeroed)
{
    if (bytes == 0)
        return nullptr;
    // Whether a block is mapped follows from its size alone, so a release given only the size finds the right way.
    if (const size_t usable = MappedBytesFor(bytes)) {
        void *block = MapAligned(usable);
        if (!block)
            throw std::bad_alloc();
        return PictureBuffer<unsigned char>(static_cast<unsigned char *>(block), PictureMemoryRelease{usable});
    }
    void *block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    return PictureBuffer<unsigned char>(static_cast<unsigned char *>(block), PictureMemoryRelease{});
}
