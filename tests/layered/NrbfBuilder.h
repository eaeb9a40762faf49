/*
 * Writes binary serialization streams for tests, record by record. Each record method writes its
 * tag byte and then its fields in little-endian order into one growing buffer, and returns the
 * builder, so records chain in stream order. Nothing is checked, so tests can also write lengths,
 * counts or categories that a reader must refuse. Class definitions go through Definition and
 * TypeInfo, which lay out the members as all names, then all category bytes, then each member's
 * extra type information.
 */
#pragma once

#include "BGRADNetDeserial.h"
#include "BinaryBuilder.h"

#include <string>
#include <vector>

// Writes serialized streams by hand, record by record, as the format document lays them out.
class NrbfBuilder {
public:
    // A member of a class definition: its name, category and the type information that follows.
    struct Member {
        std::string name;
        TTypeCategory category = ftPrimitiveType;
        TPrimitiveType primitive = ptNone; // categories 0 and 7
        std::string className = {};        // categories 3 and 4
        int32_t libraryId = 0;             // category 4
    };

    // Without the header the buffer starts empty, and the caller writes whatever comes first.
    explicit NrbfBuilder(bool withHeader = true)
    {
        if (withHeader)
            Header();
    }

    // Tag 0, then the root and header ids, then the major and minor version numbers.
    NrbfBuilder &Header(int32_t rootId = 1, int32_t headerId = -1, int32_t major = 1, int32_t minor = 0)
    {
        return U8(0).I32(rootId).I32(headerId).I32(major).I32(minor);
    }

    NrbfBuilder &U8(uint8_t v)
    {
        bytes_.U8(v);
        return *this;
    }
    NrbfBuilder &I32(int32_t v)
    {
        bytes_.I32LE(v);
        return *this;
    }
    // The low half goes first. For example, 0x3FF8000000000000 writes 00 00 00 00 00 00 F8 3F.
    NrbfBuilder &I64(int64_t v)
    {
        bytes_.U32LE(static_cast<uint32_t>(v));
        bytes_.U32LE(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
        return *this;
    }
    NrbfBuilder &Raw(std::string_view bytes)
    {
        bytes_.Text(bytes);
        return *this;
    }
    // Length in 7-bit groups, then the bytes.
    NrbfBuilder &String(std::string_view text)
    {
        // Seven bits per byte from the low end, with the high bit set while more bytes follow, so
        // a length of 200 writes 0xC8 then 0x01. The do-while writes a single 0 for empty text.
        size_t length = text.size();
        do {
            U8(static_cast<uint8_t>((length & 0x7F) | (length >= 0x80 ? 0x80 : 0)));
            length >>= 7;
        } while (length > 0);
        return Raw(text);
    }

    NrbfBuilder &Library(int32_t id, std::string_view name) { return U8(12).I32(id).String(name); }
    NrbfBuilder &ClassWithMembersAndTypes(int32_t id, std::string_view className, const std::vector<Member> &members,
                                          int32_t libraryId)
    {
        // Tag 5 carries the library id after the member definitions, whereas the tag 4 record
        // written below has none.
        U8(5).I32(id);
        Definition(className, members);
        return I32(libraryId);
    }
    NrbfBuilder &SystemClassWithMembersAndTypes(int32_t id, std::string_view className,
                                                const std::vector<Member> &members)
    {
        U8(4).I32(id);
        return Definition(className, members);
    }
    NrbfBuilder &ClassWithId(int32_t id, int32_t metadataId) { return U8(1).I32(id).I32(metadataId); }
    NrbfBuilder &ObjectString(int32_t id, std::string_view text) { return U8(6).I32(id).String(text); }
    NrbfBuilder &Boxed(TPrimitiveType type) { return U8(8).U8(type); }
    NrbfBuilder &Reference(int32_t id) { return U8(9).I32(id); }
    NrbfBuilder &Null() { return U8(10); }
    NrbfBuilder &MessageEnd() { return U8(11); }
    NrbfBuilder &NullMultiple256(uint8_t count) { return U8(13).U8(count); }
    NrbfBuilder &NullMultiple(int32_t count) { return U8(14).I32(count); }
    // Writes only the array header; the caller appends the elements.
    NrbfBuilder &ArraySinglePrimitive(int32_t id, int32_t count, TPrimitiveType type)
    {
        return U8(15).I32(id).I32(count).U8(type);
    }
    NrbfBuilder &ArraySingleObject(int32_t id, int32_t count) { return U8(16).I32(id).I32(count); }
    NrbfBuilder &ArraySingleString(int32_t id, int32_t count) { return U8(17).I32(id).I32(count); }
    // Lengths, then a lower bound each for the shapes that have them, then the item type.
    NrbfBuilder &BinaryArray(int32_t id, uint8_t shape, const std::vector<int32_t> &lengths,
                             const std::vector<int32_t> &lowerBounds, const Member &item)
    {
        // The rank comes from the number of lengths. The lower bounds are written with no count of
        // their own, so the caller must give as many as the shape is read with.
        U8(7).I32(id).U8(shape).I32(static_cast<int32_t>(lengths.size()));
        for (int32_t length : lengths)
            I32(length);
        for (int32_t bound : lowerBounds)
            I32(bound);
        U8(item.category);
        return TypeInfo(item);
    }

    size_t Size() const { return bytes_.Size(); }
    const std::vector<uint8_t> &Bytes() const { return bytes_.Bytes(); }

private:
    NrbfBuilder &Definition(std::string_view className, const std::vector<Member> &members)
    {
        String(className).I32(static_cast<int32_t>(members.size()));
        for (const Member &m : members)
            String(m.name);
        for (const Member &m : members)
            U8(m.category);
        for (const Member &m : members)
            TypeInfo(m);
        return *this;
    }
    // Primitive members and primitive arrays add their primitive byte. Runtime and generic types
    // add their class name, and generic types also add the library id. Every other category adds
    // nothing.
    NrbfBuilder &TypeInfo(const Member &m)
    {
        if (m.category == ftPrimitiveType || m.category == ftArrayOfPrimitiveType)
            U8(m.primitive);
        if (m.category == ftRuntimeType || m.category == ftGenericType)
            String(m.className);
        if (m.category == ftGenericType)
            I32(m.libraryId);
        return *this;
    }

    BinaryBuilder bytes_;
};
