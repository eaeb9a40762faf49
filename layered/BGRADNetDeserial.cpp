/*
 * Turns a stream in the .NET binary format into a list of objects and answers lookups on them. The
 * objects are class instances holding member values as texts, arrays with one flat item buffer,
 * and boxed single values kept as one-item arrays. NrbfRecordReader fills the container through
 * AddObject, which also indexes each object by its id. Reference values read back as texts are
 * resolved as an id by ResolveReference, and path lookups walk backslash-separated members this
 * way. Member names are searched in four passes, with class results cached on the container.
 */
#include "BGRADNetDeserial.h"

#include "AsciiCase.h"
#include "BufferedReadStream.h"
#include "ByteReader.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "NrbfRecordReader.h"
#include "NumberText.h"

#include <cstring>
#include <limits>

namespace {

[[noreturn]] void RaiseUnknownPrimitiveType(uint32_t type)
{
    throw Exception("Unknown primitive type (" + std::to_string(type) + ")");
}

[[noreturn]] void RaiseUnknownFieldType(uint32_t category)
{
    throw Exception("Unknown field type (" + std::to_string(category) + ")");
}

[[noreturn]] void RaiseIndexOutOfBounds()
{
    throw Exception("Index out of bounds");
}

// Slot size of one item in an array buffer: fixed-width types take their byte width, while Char,
// Decimal and String are kept as texts and take the size of a std::string. Unknown types throw.
uint32_t PrimitiveStorageSize(TPrimitiveType type)
{
    switch (type) {
    case ptBoolean:
    case ptByte:
    case ptSByte:
        return 1;
    case ptInt16:
    case ptUInt16:
        return 2;
    case ptInt32:
    case ptUInt32:
    case ptSingle:
        return 4;
    case ptInt64:
    case ptUInt64:
    case ptDouble:
    case ptDateTime:
        return 8;
    case ptChar:
    case ptDecimal:
    case ptString:
        return sizeof(std::string);
    default:
        RaiseUnknownPrimitiveType(type);
    }
}

// Days since 1899-12-30 of the ticks (100 ns since 0001-01-01) in the low 62 bits; the top two
// bits tell the time's kind (local, UTC), which the text does not show.
TDateTime DateTimeFromStoredTicks(uint64_t stored)
{
    constexpr int64_t TicksAt18991230 = 599264352000000000;
    constexpr double TicksPerDay = 864000000000.0;
    // The top two bits are masked off before the offset is taken; ticks of exactly TicksAt18991230
    // + TicksPerDay give 1.0, one day after the base date.
    const auto ticks = static_cast<int64_t>(stored & 0x3FFFFFFFFFFFFFFFu);
    return static_cast<double>(ticks - TicksAt18991230) / TicksPerDay;
}

std::string PrimitiveValueToText(TPrimitiveType type, const uint8_t *p)
{
    // Bytes are little-endian, and signed types reinterpret the same bits: ptInt16 bytes FF FF
    // give "-1" while ptUInt16 gives "65535". Char, Decimal and String reach the default and
    // throw, since FieldValueToText returns them before calling here.
    switch (type) {
    case ptBoolean:
        // Only 0 and 1 are accepted; any other byte throws rather than reading as true.
        if (p[0] > 1)
            throw Exception("Invalid boolean value (" + std::to_string(p[0]) + ")");
        return p[0] ? "True" : "False";
    case ptByte:
        return std::to_string(p[0]);
    case ptSByte:
        return std::to_string(static_cast<int8_t>(p[0]));
    case ptInt16:
        return std::to_string(static_cast<int16_t>(LoadU16LE(p)));
    case ptUInt16:
        return std::to_string(LoadU16LE(p));
    case ptInt32:
        return std::to_string(static_cast<int32_t>(LoadU32LE(p)));
    case ptUInt32:
        return std::to_string(LoadU32LE(p));
    case ptInt64:
        return std::to_string(static_cast<int64_t>(LoadU64LE(p)));
    case ptUInt64:
        return std::to_string(LoadU64LE(p));
    case ptSingle: {
        float value;
        const uint32_t bits = LoadU32LE(p);
        // The float is rebuilt from its bit pattern through memcpy, which keeps the bits without
        // an aliasing cast.
        std::memcpy(&value, &bits, sizeof value);
        return FloatToStr(value);
    }
    case ptDouble: {
        double value;
        const uint64_t bits = LoadU64LE(p);
        std::memcpy(&value, &bits, sizeof value);
        return FloatToStr(value);
    }
    case ptDateTime:
        return DateTimeToStr(DateTimeFromStoredTicks(LoadU64LE(p)));
    default:
        RaiseUnknownPrimitiveType(type);
    }
}

// A member named after a class of the hierarchy: "ArrayList+_size" for "_size".
bool IsQualifiedName(std::string_view fieldName, std::string_view name, bool ignoreCase)
{
    // The field name must be longer than the name, and the character just before the tail must be
    // '+'. For "ArrayList+_size" against "_size", index 15 - 5 - 1 = 9 is checked, which holds the
    // '+'.
    if (fieldName.size() <= name.size() || fieldName[fieldName.size() - name.size() - 1] != '+')
        return false;
    const std::string_view tail = fieldName.substr(fieldName.size() - name.size());
    return ignoreCase ? EqualIgnoringAsciiCase(tail, name) : tail == name;
}

// Canonical decimal digits ("0", "12", never "012" or "+1"), as the element names are written.
bool ParseIndex(std::string_view digits, uint64_t &value)
{
    // At most 10 digits keep the value below 10^10, well inside uint64_t, so the loop cannot
    // overflow; callers compare the value with the dimension length.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// The passes of the member search in their order: a member of the class itself wins over one
// inherited from a base class under the same name.
bool MatchesInPass(int pass, std::string_view fieldName, std::string_view name)
{
    // Pass 0 is exact and pass 1 ignores ASCII case; pass 2 takes a '+'-qualified name exactly,
    // and pass 3 takes one ignoring case.
    switch (pass) {
    case 0:
        return fieldName == name;
    case 1:
        return EqualIgnoringAsciiCase(fieldName, name);
    case 2:
        return IsQualifiedName(fieldName, name, false);
    default:
        return IsQualifiedName(fieldName, name, true);
    }
}

} // namespace

std::string PrimitiveTypeName(TPrimitiveType type)
{
    // Unknown types throw instead of yielding a name.
    switch (type) {
    case ptBoolean:
        return "Boolean";
    case ptByte:
        return "Byte";
    case ptChar:
        return "Char";
    case ptDecimal:
        return "Decimal";
    case ptDouble:
        return "Double";
    case ptInt16:
        return "Int16";
    case ptInt32:
        return "Int32";
    case ptInt64:
        return "Int64";
    case ptSByte:
        return "SByte";
    case ptSingle:
        return "Single";
    case ptDateTime:
        return "DateTime";
    case ptUInt16:
        return "UInt16";
    case ptUInt32:
        return "UInt32";
    case ptUInt64:
        return "UInt64";
    case ptString:
        return "String";
    default:
        RaiseUnknownPrimitiveType(type);
    }
}

std::string FieldTypeToText(const TFieldType &fieldType)
{
    // Non-primitive categories give a fixed name whatever type they refer to; unknown categories
    // throw.
    switch (fieldType.Category) {
    case ftPrimitiveType:
        return PrimitiveTypeName(fieldType.PrimitiveType);
    case ftString:
        return "String";
    case ftObjectType:
        return "Object";
    case ftRuntimeType:
        return "RuntimeType";
    case ftGenericType:
        return "GenericType";
    case ftArrayOfObject:
        return "Object[]";
    case ftArrayOfString:
        return "String[]";
    case ftArrayOfPrimitiveType:
        return "PrimitiveType[]";
    default:
        RaiseUnknownFieldType(fieldType.Category);
    }
}

uint32_t FieldTypeStorageSize(const TFieldType &fieldType)
{
    if (fieldType.Category == ftPrimitiveType)
        return PrimitiveStorageSize(fieldType.PrimitiveType);
    // Every non-primitive category stores a 4-byte object id; categories numbered above
    // ftArrayOfPrimitiveType are unknown and throw.
    if (fieldType.Category > ftArrayOfPrimitiveType)
        RaiseUnknownFieldType(fieldType.Category);
    return sizeof(uint32_t);
}

bool IsStoredAsText(const TFieldType &fieldType)
{
    return fieldType.Category == ftPrimitiveType &&
           (fieldType.PrimitiveType == ptChar || fieldType.PrimitiveType == ptDecimal ||
            fieldType.PrimitiveType == ptString);
}

std::string FieldValueToText(const TFieldType &fieldType, std::string_view stored)
{
    // Text-typed values are returned unchanged; any other value must supply at least its storage
    // size in bytes, or ERangeError is thrown.
    if (IsStoredAsText(fieldType))
        return std::string(stored);
    if (stored.size() < FieldTypeStorageSize(fieldType))
        throw ERangeError("Range check error.");
    const auto *bytes = reinterpret_cast<const uint8_t *>(stored.data());
    if (fieldType.Category == ftPrimitiveType)
        return PrimitiveValueToText(fieldType.PrimitiveType, bytes);
    // Non-primitive values are the referenced id, so bytes 07 00 00 00 give "#7", which
    // ResolveReference reads back.
    return "#" + std::to_string(LoadU32LE(bytes));
}

// ---------------------------------------------------------------------------------------------
// Objects

int32_t TCustomSerializedObject::FieldIndexOf(std::string_view name) const
{
    // An object without fields answers -1 without searching, so classes add nothing to the name
    // cache for it.
    if (FieldCount() == 0)
        return -1;
    return SearchFieldName(name);
}

int32_t TCustomSerializedObject::SearchFieldName(std::string_view name) const
{
    // The count is capped at the int32_t maximum, so every index found fits the signed result,
    // where -1 means not found.
    const auto count = static_cast<int32_t>(std::min<uint32_t>(FieldCount(), std::numeric_limits<int32_t>::max()));
    // Passes run outer and fields inner. With fields "Base+x" and "x", a search for "x" returns
    // index 1 in pass 0, before pass 2 could match index 0. Each comparison bumps the container's
    // fieldNamesCompared_ counter.
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t i = 0; i < count; ++i) {
            ++Container.fieldNamesCompared_;
            if (MatchesInPass(pass, FieldName(static_cast<uint32_t>(i)), name))
                return i;
        }
    return -1;
}

std::string TCustomSerializedObject::FieldValueTextByName(std::string_view name) const
{
    const int32_t index = FieldIndexOf(name);
    return index < 0 ? std::string() : FieldValueText(static_cast<uint32_t>(index));
}

TSerializedClass::TSerializedClass(TDotNetDeserialization &container, int32_t typeIndex)
    : TCustomSerializedObject(container), TypeIndex(typeIndex)
{
}

const TSerializedType &TSerializedClass::Definition() const
{
    // at() throws std::out_of_range for a type index outside the container's type list.
    return Container.Types().at(static_cast<size_t>(TypeIndex));
}

std::string TSerializedClass::TypeText() const
{
    return Definition().ClassName;
}

uint32_t TSerializedClass::FieldCount() const
{
    return static_cast<uint32_t>(Members.size());
}

std::string TSerializedClass::FieldValueText(uint32_t index) const
{
    // Indices are checked against the member values held; the same check guards the other
    // per-field getters below.
    if (index >= Members.size())
        RaiseIndexOutOfBounds();
    return std::string(Members[index]);
}

int32_t TSerializedClass::SearchFieldName(std::string_view name) const
{
    // The key includes the member count besides the type index and name, so objects of one type
    // holding different numbers of members never share an answer; misses are cached as -1 too.
    auto key = std::make_tuple(TypeIndex, FieldCount(), std::string(name));
    auto &known = Container.classMemberIndexes_;
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    const int32_t index = TCustomSerializedObject::SearchFieldName(name);
    known.emplace(std::move(key), index);
    return index;
}

std::string TSerializedClass::FieldName(uint32_t index) const
{
    if (index >= Members.size())
        RaiseIndexOutOfBounds();
    return Definition().MemberNames[index];
}

std::string TSerializedClass::FieldTypeText(uint32_t index) const
{
    if (index >= Members.size())
        RaiseIndexOutOfBounds();
    return Definition().MemberTypes[index].Name;
}

bool TSerializedClass::FieldIsReference(uint32_t index) const
{
    if (index >= Members.size())
        RaiseIndexOutOfBounds();
    return Definition().MemberTypes[index].Category != ftPrimitiveType;
}

TSerializedArray::TSerializedArray(TDotNetDeserialization &container, uint8_t arrayType, arrayOfLongword dimensions,
                                   const TFieldType &itemType)
    : TCustomSerializedObject(container), ArrayType(arrayType), Dimensions(std::move(dimensions)), ItemType(itemType)
{
    ItemSize = FieldTypeStorageSize(itemType);
    // The item count is the product of the dimensions, and 0 for an array without dimensions. It
    // is checked after every factor, so the product never passes 64 bits: dimensions {65536,
    // 65536} reach 4294967296 and throw.
    uint64_t count = Dimensions.empty() ? 0 : 1;
    for (uint32_t length : Dimensions) {
        count *= length;
        if (count > std::numeric_limits<uint32_t>::max())
            throw Exception("Array too large (" + std::to_string(count) + " elements)");
    }
    ItemCount = static_cast<uint32_t>(count);
    // Arrays of 0 or 1 items allocate nothing; a single item lives in singleRaw_ or singleText_.
    if (ItemCount <= 1)
        return;
    if (IsStoredAsText(itemType)) {
        texts_ = std::make_unique<std::string[]>(ItemCount);
    } else {
        // calloc zero-fills the buffer, so items never set read as 0, or as "#0" for references; a
        // failed allocation throws std::bad_alloc.
        data_.reset(static_cast<uint8_t *>(std::calloc(ItemCount, ItemSize)));
        if (!data_)
            throw std::bad_alloc();
    }
}

std::unique_ptr<TSerializedArray> TSerializedArray::CreateSingleDimension(TDotNetDeserialization &container,
                                                                          uint32_t count, const TFieldType &itemType)
{
    return CreateWithDimensions(container, gatSingleDimension, {count}, itemType);
}

std::unique_ptr<TSerializedArray> TSerializedArray::CreateWithDimensions(TDotNetDeserialization &container,
                                                                         uint8_t arrayType,
                                                                         const arrayOfLongword &dimensions,
                                                                         const TFieldType &itemType)
{
    return std::unique_ptr<TSerializedArray>(new TSerializedArray(container, arrayType, dimensions, itemType));
}

void TSerializedArray::CheckIndex(uint32_t index) const
{
    if (index >= ItemCount)
        RaiseIndexOutOfBounds();
}

uint8_t *TSerializedArray::ItemBytes(uint32_t index)
{
    // Goes through the const accessor so that the index and type checks are shared.
    return const_cast<uint8_t *>(RawItem(index));
}

const uint8_t *TSerializedArray::RawItem(uint32_t index) const
{
    CheckIndex(index);
    if (IsStoredAsText(ItemType))
        throw Exception("Array elements are texts");
    // A one-item array uses the inline singleRaw_; otherwise the offset is computed in 64 bits
    // from the checked index.
    if (ItemCount == 1)
        return reinterpret_cast<const uint8_t *>(&singleRaw_);
    return data_.get() + uint64_t{index} * ItemSize;
}

const std::string &TSerializedArray::TextItem(uint32_t index) const
{
    CheckIndex(index);
    if (!IsStoredAsText(ItemType))
        throw Exception("Array elements are not texts");
    return ItemCount == 1 ? singleText_ : texts_[index];
}

std::string &TSerializedArray::ItemText(uint32_t index)
{
    return const_cast<std::string &>(TextItem(index));
}

void TSerializedArray::SetItemId(uint32_t index, uint32_t id)
{
    uint8_t *p = ItemBytes(index);
    // The id is written little-endian into the item's first four bytes, the layout
    // FieldValueToText reads for references.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(id >> (8 * i));
}

std::string TSerializedArray::TypeText() const
{
    std::string text = FieldTypeToText(ItemType) + "[";
    // One comma per extra dimension: Int32 items in three dimensions give "Int32[,,]".
    if (Dimensions.size() > 1)
        text.append(Dimensions.size() - 1, ',');
    return text + "]";
}

std::string TSerializedArray::FieldValueText(uint32_t index) const
{
    // When HasBuffer is false, every value reads as an empty text.
    if (!HasBuffer())
        return std::string();
    if (IsStoredAsText(ItemType))
        return TextItem(index);
    const auto *item = reinterpret_cast<const char *>(RawItem(index));
    return FieldValueToText(ItemType, std::string_view(item, ItemSize));
}

std::string TSerializedArray::FieldName(uint32_t index) const
{
    CheckIndex(index);
    std::string name = "[";
    uint32_t remaining = index;
    // The first dimension varies fastest: with dimensions {2, 3}, index 5 gives 5 % 2 = 1, then 5
    // / 2 = 2 and 2 % 3 = 2, so the name is "[1,2]".
    for (size_t k = 0; k < Dimensions.size(); ++k) {
        if (k > 0)
            name += ',';
        name += std::to_string(remaining % Dimensions[k]);
        remaining /= Dimensions[k];
    }
    return name + "]";
}

std::string TSerializedArray::FieldTypeText(uint32_t) const
{
    return FieldTypeToText(ItemType);
}

bool TSerializedArray::FieldIsReference(uint32_t) const
{
    return ItemType.Category != ftPrimitiveType;
}

// Element names hold no letters and no "+", so the four passes reduce to reading the indices back.
int32_t TSerializedArray::SearchFieldName(std::string_view name) const
{
    if (name.size() < 2 || name.front() != '[' || name.back() != ']')
        return -1;
    std::string_view rest = name.substr(1, name.size() - 2);
    uint64_t flat = 0;
    uint64_t stride = 1;
    // The inverse of FieldName: each index is multiplied by the product of the dimensions before
    // it, so "[1,2]" with {2, 3} gives 1 + 2 x 2 = 5. Only the last dimension takes the rest of
    // the text, so extra commas fail ParseIndex.
    for (size_t k = 0; k < Dimensions.size(); ++k) {
        const bool last = k + 1 == Dimensions.size();
        const size_t end = last ? rest.size() : rest.find(',');
        uint64_t index = 0;
        if (end == std::string_view::npos || !ParseIndex(rest.substr(0, end), index) || index >= Dimensions[k])
            return -1;
        flat += index * stride;
        stride *= Dimensions[k];
        rest = last ? std::string_view() : rest.substr(end + 1);
    }
    // An array without dimensions has no items, so even "[]" ends here as -1.
    if (flat >= ItemCount || flat > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return -1;
    return static_cast<int32_t>(flat);
}

// A boxed value is a one-dimensional array of exactly one item, so its value uses the inline
// storage.
TSerializedValue::TSerializedValue(TDotNetDeserialization &container, const TFieldType &valueType)
    : TSerializedArray(container, gatSingleDimension, {1}, valueType)
{
}

std::string TSerializedValue::TypeText() const
{
    // The type shown is the item type alone, without brackets.
    return FieldTypeToText(ItemType);
}

// ---------------------------------------------------------------------------------------------
// Container

void TDotNetDeserialization::LoadFromStream(TStream &stream)
{
    // Records are read a few bytes at a time; the stream is left right behind what was read.
    TBufferedReadStream buffered(stream);
    try {
        NrbfRecordReader(*this, buffered).Load();
    } catch (...) {
        stream.SetPosition(buffered.Position());
        throw;
    }
    stream.SetPosition(buffered.Position());
}

void TDotNetDeserialization::LoadFromFile(const std::string &fileName)
{
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TDotNetDeserialization::AddObject(std::unique_ptr<TCustomSerializedObject> object)
{
    // The object's position, which is objects_.size() before the push, is indexed under its RefId.
    firstIndexOfId_.Add(object->RefId, objects_.size());
    objects_.push_back(std::move(object));
}

int64_t TDotNetDeserialization::IndexOfId(uint32_t id) const
{
    // Negative when the id is unknown, which FindObjectById turns into nullptr.
    return firstIndexOfId_.Find(id);
}

TCustomSerializedObject *TDotNetDeserialization::FindObjectById(uint32_t id) const
{
    const int64_t index = IndexOfId(id);
    return index < 0 ? nullptr : objects_[static_cast<size_t>(index)].get();
}

TCustomSerializedObject *TDotNetDeserialization::FindObject(std::string_view typeName) const
{
    // Objects are tried in load order; a match may be the whole type text or its last dotted
    // parts, so "Foo" matches "Ns.Foo" but not "NsFoo".
    for (const auto &object : objects_) {
        const std::string type = object->TypeText();
        if (type == typeName)
            return object.get();
        if (typeName.size() < type.size() && type.ends_with(typeName) && type[type.size() - typeName.size() - 1] == '.')
            return object.get();
    }
    return nullptr;
}

TSerializedClass *TDotNetDeserialization::FindClass(std::string_view typeName) const
{
    auto *found = dynamic_cast<TSerializedClass *>(FindObject(typeName));
    // Also throws when no object matches at all, since a null result fails the cast just as
    // another kind of object does.
    if (!found)
        throw Exception("FindClass: found object is not a class");
    return found;
}

TCustomSerializedObject *TDotNetDeserialization::GetObjectField(const TCustomSerializedObject &obj, int32_t index) const
{
    // Only reference fields are followed; an id that does not resolve gives nullptr.
    if (!obj.FieldIsReference(static_cast<uint32_t>(index)))
        throw Exception("GetObjectField: Not a reference type");
    return ResolveReference(obj.FieldValueText(static_cast<uint32_t>(index)));
}

TCustomSerializedObject *TDotNetDeserialization::GetObjectField(const TCustomSerializedObject &obj,
                                                                std::string_view path) const
{
    const TCustomSerializedObject *current = &obj;
    for (;;) {
        // The whole remaining path is first tried as one member name; only otherwise is it split
        // at the first backslash. For "A\B", a member named "A\B" wins over member B of object A.
        const int32_t index = current->FieldIndexOf(path);
        if (index >= 0)
            return GetObjectField(*current, index);
        const size_t separator = path.find('\\');
        if (separator == std::string_view::npos)
            return nullptr;
        current = GetObjectField(*current, path.substr(0, separator));
        if (!current)
            return nullptr;
        path = path.substr(separator + 1);
    }
}

std::string TDotNetDeserialization::GetFieldValueText(const TCustomSerializedObject &obj, std::string_view path) const
{
    const TCustomSerializedObject *current = &obj;
    for (;;) {
        const int32_t index = current->FieldIndexOf(path);
        if (index >= 0)
            return RefersToBoxedValue(*current, index) ? GetBoxedValue(*current, index)
                                                       : current->FieldValueText(static_cast<uint32_t>(index));
        const size_t separator = path.find('\\');
        // A missing member anywhere on the path gives an empty text rather than an exception.
        if (separator == std::string_view::npos)
            return std::string();
        current = GetObjectField(*current, path.substr(0, separator));
        if (!current)
            return std::string();
        path = path.substr(separator + 1);
    }
}

bool TDotNetDeserialization::RefersToBoxedValue(const TCustomSerializedObject &obj, int32_t index) const
{
    if (!obj.FieldIsReference(static_cast<uint32_t>(index)))
        return false;
    const TCustomSerializedObject *target = ResolveReference(obj.FieldValueText(static_cast<uint32_t>(index)));
    // An unresolved id counts as boxed too, so GetFieldValueText passes it to GetBoxedValue and
    // gets an empty text.
    return !target || dynamic_cast<const TSerializedValue *>(target);
}

std::string TDotNetDeserialization::GetBoxedValue(const TCustomSerializedObject &obj, int32_t index) const
{
    if (!obj.FieldIsReference(static_cast<uint32_t>(index)))
        throw Exception("GetBoxedValue: Not a reference type");
    const TCustomSerializedObject *target = ResolveReference(obj.FieldValueText(static_cast<uint32_t>(index)));
    if (!target)
        return std::string();
    const auto *value = dynamic_cast<const TSerializedValue *>(target);
    // Targets that are not boxed values, or boxes holding a reference, throw.
    if (!value || value->ValueIsReference())
        throw Exception("GetBoxedValue: Not a primitive type");
    return value->ValueText();
}

TCustomSerializedObject *TDotNetDeserialization::ResolveReference(std::string_view text) const
{
    // The '#' is optional; the number is narrowed to 32 bits for the lookup.
    if (text.starts_with('#'))
        text.remove_prefix(1);
    return FindObjectById(static_cast<uint32_t>(StrToInt64(text)));
}

int32_t TDotNetDeserialization::GetTypeOfClassObject(uint32_t id) const
{
    // Both an unknown id and an object that is not a class instance throw.
    const TCustomSerializedObject *object = FindObjectById(id);
    if (!object)
        throw Exception("GetTypeOfClassObject: Object not found");
    const auto *classObject = dynamic_cast<const TSerializedClass *>(object);
    if (!classObject)
        throw Exception("GetTypeOfClassObject: Specified object is not of class type");
    return classObject->TypeIndex;
}
