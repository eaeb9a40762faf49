#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The first position in load order of every object id, in one open-addressed table: graphs hold
// hundreds of thousands of small objects, and a node per entry would cost more than the objects.
class ObjectIdIndex {
public:
    // Keeps the earlier position when the id is already there.
    void Add(uint32_t id, size_t position)
    {
        if ((used_ + 1) * 2 > slots_.size())
            Grow();
        if (Place(slots_, id, position))
            ++used_;
    }

    // -1 when no object has the id.
    int64_t Find(uint32_t id) const
    {
        if (slots_.empty())
            return -1;
        for (size_t i = Home(id, slots_.size());; i = (i + 1) & (slots_.size() - 1)) {
            const Slot &slot = slots_[i];
            if (slot.positionPlusOne == 0)
                return -1;
            if (slot.id == id)
                return static_cast<int64_t>(slot.positionPlusOne - 1);
        }
    }

private:
    struct Slot {
        uint32_t id = 0;
        uint64_t positionPlusOne = 0; // 0: empty
    };

    static size_t Home(uint32_t id, size_t capacity)
    {
        return static_cast<size_t>((uint64_t{id} * 0x9E3779B97F4A7C15u) >> 32) & (capacity - 1);
    }

    static bool Place(std::vector<Slot> &table, uint32_t id, uint64_t position)
    {
        for (size_t i = Home(id, table.size());; i = (i + 1) & (table.size() - 1)) {
            Slot &slot = table[i];
            if (slot.positionPlusOne == 0) {
                slot = {id, position + 1};
                return true;
            }
            if (slot.id == id)
                return false;
        }
    }

    void Grow()
    {
        std::vector<Slot> larger(slots_.empty() ? 64 : slots_.size() * 2);
        for (const Slot &slot : slots_)
            if (slot.positionPlusOne != 0)
                Place(larger, slot.id, slot.positionPlusOne - 1);
        slots_ = std::move(larger);
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};
