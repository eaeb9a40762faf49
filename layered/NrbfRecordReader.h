#pragma once

#include "BGRADNetDeserial.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads one serialized stream, record by record, into a container. The stream is read in
// place: after the message-end record it stands right behind it.
class NrbfRecordReader {
public:
    NrbfRecordReader(TDotNetDeserialization &container, TStream &stream) : container_(container), stream_(stream) {}

    void Load();

    // A level of reading that names itself in a failure's text: a fixed text, or the values of
    // an object of the class definition `typeIndex`.
    struct FailureContext {
        const char *text = nullptr;
        int32_t typeIndex = -1;
    };

private:
    void ReadHeader();
    uint32_t ReadRecord();
    uint32_t ReadClassRecord(uint8_t recordType);
    uint32_t ReadStringRecord();
    uint32_t ReadGeneralArray();
    uint32_t ReadSingleArray(uint8_t recordType);
    uint32_t ReadBoxedPrimitive();
    uint32_t ReadReference();
    int32_t ReadClassDefinition(bool withLibrary);
    TFieldType ReadMemberTypeInfo(uint8_t category);
    void ReadMemberValues(TSerializedClass &object);
    std::string ReadMemberValue(TTypeCategory category, TPrimitiveType primitiveType);
    void ReadArrayElements(TSerializedArray &array);
    void ReadReferenceElements(TSerializedArray &array);
    void RequireElementsFit(uint64_t count, const TFieldType &itemType);
    TSerializedArray &AddArray(std::unique_ptr<TSerializedArray> array, uint32_t id);
    std::string ReadLengthPrefixedString();
    std::string ReadUtf8Char();
    uint8_t ReadUInt8();
    int32_t ReadInt32();
    std::string ContextText(const FailureContext &context) const;
    // The levels a failure passed, outermost first, for its message.
    std::string ContextsText() const;

    TDotNetDeserialization &container_;
    TStream &stream_;
    int depth_ = 0;
    std::vector<FailureContext> contexts_;
};
