#pragma once

#include "ObjectIdIndex.h"
#include "Streams.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// Reader of the .NET binary serialization format (MS-NRBF): the object graph a .NET program
// saved with its binary formatter, held as texts and raw element buffers, with look-ups by
// type name, member name and backslash-separated member paths.

// Member type category, one byte in the stream (MS-NRBF's BinaryTypeEnumeration).
enum TTypeCategory : uint8_t {
    ftPrimitiveType = 0,
    ftString = 1,
    ftObjectType = 2,
    ftRuntimeType = 3, // a system class named by text
    ftGenericType = 4, // a class named by text in a library
    ftArrayOfObject = 5,
    ftArrayOfString = 6,
    ftArrayOfPrimitiveType = 7
};

// One byte in the stream; 4, 12 (time span) and 17 (null) have no member and are refused.
enum TPrimitiveType : uint8_t {
    ptNone = 0,
    ptBoolean = 1,
    ptByte = 2,
    ptChar = 3,
    ptDecimal = 5,
    ptDouble = 6,
    ptInt16 = 7,
    ptInt32 = 8,
    ptInt64 = 9,
    ptSByte = 10,
    ptSingle = 11,
    ptDateTime = 13,
    ptUInt16 = 14,
    ptUInt32 = 15,
    ptUInt64 = 16,
    ptString = 18
};

// The shape byte of a general array record; stored, not interpreted.
enum TGenericArrayType : uint8_t { gatSingleDimension = 0, gatJagged = 1, gatMultidimensional = 2 };

// The type of one member or array element.
struct TFieldType {
    TTypeCategory Category = ftPrimitiveType;
    TPrimitiveType PrimitiveType = ptNone; // categories 0 and 7 only
    uint32_t AssemblyId = 0;               // category 4 only
    std::string Name;
};

// One class definition.
struct TSerializedType {
    std::string ClassName;
    int32_t MemberCount = 0;
    std::vector<std::string> MemberNames;
    std::vector<TFieldType> MemberTypes;
    uint32_t AssemblyId = 0; // 0 for system classes
};

// One library record.
struct TAssemblyReference {
    uint32_t Id = 0;
    std::string Name;
};

using arrayOfLongword = std::vector<uint32_t>;

std::string PrimitiveTypeName(TPrimitiveType type);
// The category's text; primitive types give their own name.
std::string FieldTypeToText(const TFieldType &fieldType);
// Bytes one element of this type takes in an array buffer; text elements take one text each.
uint32_t FieldTypeStorageSize(const TFieldType &fieldType);
// Char, Decimal and String primitives are kept as their UTF-8 text.
bool IsStoredAsText(const TFieldType &fieldType);
// `stored` is the text for types kept as text, else the element's raw little-endian bytes
// (at least its storage size).
std::string FieldValueToText(const TFieldType &fieldType, std::string_view stored);

class TDotNetDeserialization;

// The member values of one class instance, their texts kept back to back: an instance of many
// small members costs a few bytes a member rather than a text object each.
class TMemberValues {
public:
    void Append(std::string_view text)
    {
        texts_ += text;
        ends_.push_back(texts_.size());
    }
    std::string_view operator[](size_t index) const
    {
        const size_t start = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(texts_).substr(start, ends_[index] - start);
    }
    size_t size() const { return ends_.size(); }
    void reserve(size_t count) { ends_.reserve(count); }

private:
    std::string texts_;
    std::vector<size_t> ends_;
};

// Base of every object of the graph: fields are class members or array elements, reached by index.
class TCustomSerializedObject {
public:
    explicit TCustomSerializedObject(TDotNetDeserialization &container) : Container(container) {}
    virtual ~TCustomSerializedObject() = default;
    TCustomSerializedObject(const TCustomSerializedObject &) = delete;
    TCustomSerializedObject &operator=(const TCustomSerializedObject &) = delete;

    virtual std::string TypeText() const = 0;
    virtual std::string FieldValueText(uint32_t index) const = 0;
    virtual uint32_t FieldCount() const = 0;
    virtual std::string FieldName(uint32_t index) const = 0;
    virtual std::string FieldTypeText(uint32_t index) const = 0;
    virtual bool FieldIsReference(uint32_t index) const = 0;

    // -1 when absent. Exact name first, then without ASCII case, then a member named some class
    // name, "+" and the name (exactly, then without case).
    int32_t FieldIndexOf(std::string_view name) const;
    // Empty for a name that no member has.
    std::string FieldValueTextByName(std::string_view name) const;

    TDotNetDeserialization &Container;
    uint32_t RefId = 0;
    // Reference records that named this object after it was read; only the text dump uses it.
    int32_t RefCount = 0;
    bool Dumping = false;

protected:
    // The four passes of FieldIndexOf over FieldName; arrays answer from the name's indices instead.
    virtual int32_t SearchFieldName(std::string_view name) const;
};

// One class instance. Member names and types stay in the container's definition, which every
// instance of the class shares; only the values are held here, as texts.
class TSerializedClass : public TCustomSerializedObject {
public:
    TSerializedClass(TDotNetDeserialization &container, int32_t typeIndex);

    std::string TypeText() const override;
    std::string FieldValueText(uint32_t index) const override;
    uint32_t FieldCount() const override;
    std::string FieldName(uint32_t index) const override;
    std::string FieldTypeText(uint32_t index) const override;
    bool FieldIsReference(uint32_t index) const override;

    int32_t TypeIndex;
    // Member values in definition order: numbers in decimal, references as "#" and the id.
    TMemberValues Members;

protected:
    // Instances of one class share their member names, so each name is searched once per class.
    int32_t SearchFieldName(std::string_view name) const override;

private:
    const TSerializedType &Definition() const;
};

// One array, held as one zero-filled buffer: raw little-endian values of fixed-size primitives,
// 32-bit ids of referenced objects (0 for null), or one text per element of Char, Decimal and
// String items. A single element is kept in the object itself, so strings and boxed values,
// the most numerous objects, need no buffer of their own.
class TSerializedArray : public TCustomSerializedObject {
public:
    // Raise "Unknown primitive type (n)" or "Unknown field type (n)" for an item type without storage.
    static std::unique_ptr<TSerializedArray> CreateSingleDimension(TDotNetDeserialization &container, uint32_t count,
                                                                   const TFieldType &itemType);
    static std::unique_ptr<TSerializedArray> CreateWithDimensions(TDotNetDeserialization &container, uint8_t arrayType,
                                                                  const arrayOfLongword &dimensions,
                                                                  const TFieldType &itemType);

    std::string TypeText() const override;
    std::string FieldValueText(uint32_t index) const override;
    uint32_t FieldCount() const override { return ItemCount; }
    // "[" + the index of each dimension, dimension 0 varying fastest + "]".
    std::string FieldName(uint32_t index) const override;
    std::string FieldTypeText(uint32_t index) const override;
    bool FieldIsReference(uint32_t index) const override;

    uint8_t ArrayType = gatSingleDimension;
    arrayOfLongword Dimensions;
    TFieldType ItemType;
    uint32_t ItemSize = 0;
    uint32_t ItemCount = 0;

    // Element access; an index not below ItemCount raises "Index out of bounds".
    uint8_t *ItemBytes(uint32_t index);
    std::string &ItemText(uint32_t index);
    void SetItemId(uint32_t index, uint32_t id);
    bool HasBuffer() const { return ItemCount > 0; }

protected:
    TSerializedArray(TDotNetDeserialization &container, uint8_t arrayType, arrayOfLongword dimensions,
                     const TFieldType &itemType);
    int32_t SearchFieldName(std::string_view name) const override;

private:
    void CheckIndex(uint32_t index) const;
    const uint8_t *RawItem(uint32_t index) const;
    const std::string &TextItem(uint32_t index) const;

    struct FreeBuffer {
        void operator()(uint8_t *p) const { std::free(p); }
    };
    // Zero-filled by calloc: pages that only nulls would fill are never touched.
    std::unique_ptr<uint8_t[], FreeBuffer> data_;
    std::unique_ptr<std::string[]> texts_;
    uint64_t singleRaw_ = 0;
    std::string singleText_;
};

// A string object or a boxed primitive: an array of exactly one element.
class TSerializedValue : public TSerializedArray {
public:
    TSerializedValue(TDotNetDeserialization &container, const TFieldType &valueType);

    std::string TypeText() const override;
    std::string ValueText() const { return FieldValueText(0); }
    bool ValueIsReference() const { return FieldIsReference(0); }
};

class TDotNetDeserialization {
public:
    TDotNetDeserialization() = default;
    TDotNetDeserialization(const TDotNetDeserialization &) = delete;
    TDotNetDeserialization &operator=(const TDotNetDeserialization &) = delete;

    // Reads the header and the records up to the message end, which leaves the stream right
    // behind it. Raises on bad data; what was read before stays in the container.
    void LoadFromStream(TStream &stream);
    void LoadFromFile(const std::string &fileName);

    // The first object whose type text is typeName or ends with "." and typeName.
    TCustomSerializedObject *FindObject(std::string_view typeName) const;
    // Raises "FindClass: found object is not a class" unless FindObject gives a class object.
    TSerializedClass *FindClass(std::string_view typeName) const;
    // A member name or names joined by "\" through referenced objects; none when the path leads nowhere.
    TCustomSerializedObject *GetObjectField(const TCustomSerializedObject &obj, std::string_view path) const;
    TCustomSerializedObject *GetObjectField(const TCustomSerializedObject &obj, int32_t index) const;
    // The member's text; for a reference to a boxed value or string, that value's text.
    std::string GetFieldValueText(const TCustomSerializedObject &obj, std::string_view path) const;
    bool RefersToBoxedValue(const TCustomSerializedObject &obj, int32_t index) const;
    std::string GetBoxedValue(const TCustomSerializedObject &obj, int32_t index) const;
    // "#" and a decimal id; ids are taken modulo 2^32. Raises EConvertError for other text.
    TCustomSerializedObject *ResolveReference(std::string_view text) const;
    TCustomSerializedObject *FindObjectById(uint32_t id) const;
    int32_t GetTypeOfClassObject(uint32_t id) const;
    // A readable listing of the libraries and the whole graph, for diagnosis.
    std::string ToDebugText();

    const std::vector<TSerializedType> &Types() const { return types_; }
    const std::vector<TAssemblyReference> &Assemblies() const { return assemblies_; }
    const std::vector<std::unique_ptr<TCustomSerializedObject>> &Objects() const { return objects_; }
    bool EndReached() const { return endReached_; }
    uint32_t PendingNullCount() const { return pendingNullCount_; }
    int32_t AnonymousIdCounter() const { return anonymousIdCounter_; }
    // Member names compared by look-ups so far: the look-ups' work, for tests.
    uint64_t FieldNamesCompared() const { return fieldNamesCompared_; }

private:
    friend class NrbfRecordReader;
    friend class TCustomSerializedObject;
    friend class TSerializedClass;

    // Keeps the first object in load order for every id, as the linear search would find it.
    void AddObject(std::unique_ptr<TCustomSerializedObject> object);
    int64_t IndexOfId(uint32_t id) const;

    std::vector<TSerializedType> types_;
    std::vector<TAssemblyReference> assemblies_;
    std::vector<std::unique_ptr<TCustomSerializedObject>> objects_;
    ObjectIdIndex firstIndexOfId_;
    bool endReached_ = false;
    uint32_t pendingNullCount_ = 0;
    int32_t anonymousIdCounter_ = -2147483647;
    // Reference elements made so far by every load into this container (see the reader's budget).
    uint64_t referenceElementsMade_ = 0;
    // Answers of member-name searches in class instances by class, member count and name.
    std::map<std::tuple<int32_t, uint32_t, std::string>, int32_t> classMemberIndexes_;
    uint64_t fieldNamesCompared_ = 0;
};
