#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "SeededHash.h"

// The first position in load order of every object id, in one open-addressed table: graphs hold
// hundreds of thousands of small objects, and a node per entry would cost more than the objects.
//
// Ids come from the file, so slots are chosen by a hash keyed afresh for every table: ids picked
// to crowd into a few slots of a fixed hash cannot know where this table puts them. The key goes
// through a full mix rather than an affine map, whose top bits still cluster for some keys when
// the ids form an arithmetic progression, as serialized object ids usually do.
class ObjectIdIndex {
public:
    ObjectIdIndex() : key_(RandomKey()) {}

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
        for (size_t i = Home(id);; i = (i + 1) & (slots_.size() - 1)) {
            ++probes_;
            const Slot &slot = slots_[i];
            if (slot.positionPlusOne == 0)
                return -1;
            if (slot.id == id)
                return static_cast<int64_t>(slot.positionPlusOne - 1);
        }
    }

    // Slots looked at by every Add and Find so far: the table's work, for tests.
    uint64_t Probes() const { return probes_; }

private:
    struct Slot {
        uint32_t id = 0;
        uint64_t positionPlusOne = 0; // 0: empty
    };

    static uint64_t RandomKey()
    {
        std::random_device source;
        return uint64_t{source()} << 32 | source();
    }

    size_t Home(uint32_t id) const { return HomeIn(id, slots_.size()); }
    size_t HomeIn(uint32_t id, size_t capacity) const
    {
        const int bits = std::countr_zero(capacity);
        return static_cast<size_t>(MixBits(id ^ key_) >> (64 - bits));
    }

    bool Place(std::vector<Slot> &table, uint32_t id, uint64_t position) const
    {
        for (size_t i = HomeIn(id, table.size());; i = (i + 1) & (table.size() - 1)) {
            ++probes_;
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

    uint64_t key_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
    mutable uint64_t probes_ = 0;
};
