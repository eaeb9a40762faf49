/*
 * Turns a binary serialized object stream into the container's assemblies, class definitions and
 * objects. Load checks the fixed header, then reads top-level records until the message-end record
 * or the end of the stream. ReadRecord dispatches on a record's type byte and recurses through
 * member values and array elements, so one top-level record may hold a whole graph. Each object is
 * added to the container before its contents are read, and each record returns the id its referrer
 * stores: 0 for null and NullRunMarker for a run of nulls. Depth and failure texts are tracked by
 * scoped helpers, and the element budget by a counter on the container.
 */
#include "NrbfRecordReader.h"

#include "ByteReader.h"
#include "Exceptions.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// The byte that opens each record; any byte not listed reaches the default branch of ReadRecord
// and is refused, and the two method records are refused by name.
enum RecordType : uint8_t {
    rtClassWithId = 1,
    rtSystemClassWithMembersAndTypes = 4,
    rtClassWithMembersAndTypes = 5,
    rtBinaryObjectString = 6,
    rtBinaryArray = 7,
    rtMemberPrimitiveTyped = 8,
    rtMemberReference = 9,
    rtObjectNull = 10,
    rtMessageEnd = 11,
    rtBinaryLibrary = 12,
    rtObjectNullMultiple256 = 13,
    rtObjectNullMultiple = 14,
    rtArraySinglePrimitive = 15,
    rtArraySingleObject = 16,
    rtArraySingleString = 17,
    rtMethodCall = 21,
    rtMethodReturn = 22
};

// What ReadRecord gives for a run of nulls; never the id of an object.
constexpr uint32_t NullRunMarker = 2147483648u;

// Records nest through member values and array elements; each level costs a few call frames.
constexpr int MaxNestingDepth = 1000;

// A run of nulls takes five bytes whatever its length, so arrays of records are bounded by
// count rather than by the bytes that remain: per array, and over everything one container
// loads (64 MiB of element ids and as many turns of the element loop).
constexpr uint64_t MaxReferenceElements = uint64_t{1} << 24;

// One type byte and four 32-bit fields, 1 + 4 × 4 bytes.
constexpr int64_t HeaderSize = 17;

// A failure deep inside nested records names this many levels one by one; past them, the outermost and the
// innermost and how many lie between, so that its message stays short enough to read.
constexpr size_t MaxContextsInFull = 8;

[[noreturn]] void RaiseArrayTooLarge(uint64_t count)
{
    throw Exception("Array too large (" + std::to_string(count) + " elements)");
}

// A count the stream cannot back, refused like a read past its end.
[[noreturn]] void RaiseStreamReadError()
{
    throw EStreamError("Stream read error");
}

TFieldType PrimitiveFieldType(TPrimitiveType type)
{
    return TFieldType{ftPrimitiveType, type, 0, PrimitiveTypeName(type)};
}

// Product of the lengths in 64 bits, saturated; a length with the top bit set is a negative
// int32 in the stream and refused.
uint64_t ElementCount(const arrayOfLongword &lengths)
{
    for (uint32_t length : lengths)
        if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
            RaiseArrayTooLarge(length);
    // Rank 0 or any zero length gives no elements.
    if (lengths.empty() || std::find(lengths.begin(), lengths.end(), 0u) != lengths.end())
        return 0;
    uint64_t count = 1;
    for (uint32_t length : lengths) {
        // Zero lengths are already excluded, so the division is defined. For example, lengths 3
        // and 4 give 12. Three lengths of 2^31 − 1 pass the check above but overflow here and
        // saturate, and RequireElementsFit then refuses that count.
        if (count > std::numeric_limits<uint64_t>::max() / length)
            return std::numeric_limits<uint64_t>::max();
        count *= length;
    }
    return count;
}

// Counts one level for each record being read and throws once more than MaxNestingDepth are open
// at once.
class NestingLevel {
public:
    explicit NestingLevel(int &depth) : depth_(depth)
    {
        if (++depth_ > MaxNestingDepth) {
            // Undone by hand because a destructor never runs for an object whose constructor
            // threw.
            --depth_;
            throw Exception("Serialized data nested too deeply");
        }
    }
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel &) = delete;
    NestingLevel &operator=(const NestingLevel &) = delete;

private:
    int &depth_;
};

// One level of the text a failure carries out. A level left normally takes its text back; one
// left by a failure keeps it, so the load finds every level the failure passed, outermost first,
// without catching and throwing again at each level (which would copy a growing text each time).
class FailureContextLevel {
public:
    FailureContextLevel(std::vector<NrbfRecordReader::FailureContext> &contexts,
                        NrbfRecordReader::FailureContext context)
        : contexts_(contexts), failuresBefore_(std::uncaught_exceptions())
    {
        contexts_.push_back(context);
    }
    ~FailureContextLevel()
    {
        // One more exception in flight means a failure is passing through, so the entry stays for
        // Load to report.
        if (std::uncaught_exceptions() == failuresBefore_)
            contexts_.pop_back();
    }
    FailureContextLevel(const FailureContextLevel &) = delete;
    FailureContextLevel &operator=(const FailureContextLevel &) = delete;

private:
    std::vector<NrbfRecordReader::FailureContext> &contexts_;
    int failuresBefore_;
};

} // namespace

void NrbfRecordReader::Load()
{
    // Throws before any record is read if the header is short or differs.
    ReadHeader();
    container_.endReached_ = false;
    int64_t blockStart = stream_.Position();
    // Stops at the end of the stream even without a message-end record, and stops at that record
    // even if bytes follow it.
    while (stream_.Position() < stream_.Size() && !container_.endReached_) {
        const int64_t previousBlock = blockStart;
        blockStart = stream_.Position();
        // Each top-level record starts with no levels, so a message names only the levels its own
        // record passed.
        contexts_.clear();
        try {
            ReadRecord();
        } catch (const Exception &e) {
            // For example, a failure inside the second record reports the current position, that
            // record's start and the first record's start; for the first record both starts are
            // the same.
            std::string text = "Error while loading serialized data at position " + std::to_string(stream_.Position()) +
                               " (block starting at " + std::to_string(blockStart) + ", previous block at " +
                               std::to_string(previousBlock) + "). ";
            throw Exception(text + ContextsText() + e.Message());
        }
    }
}

void NrbfRecordReader::ReadHeader()
{
    uint8_t header[HeaderSize];
    if (stream_.Read(header, HeaderSize) != HeaderSize)
        throw Exception("Invalid header size");
    // Reads the little-endian 32-bit field that starts at the given byte.
    const auto field = [&](int offset) { return static_cast<int32_t>(LoadU32LE(header + offset)); };
    // Record type 0, root id 1, header id -1, version 1.0.
    if (header[0] != 0 || field(1) != 1 || field(5) != -1 || field(9) != 1 || field(13) != 0)
        throw Exception("Invalid header format");
}

uint32_t NrbfRecordReader::ReadRecord()
{
    // Every record, nested or not, holds one level until it returns.
    NestingLevel level(depth_);
    const uint8_t recordType = ReadUInt8();
    switch (recordType) {
    case rtClassWithId:
    case rtSystemClassWithMembersAndTypes:
    case rtClassWithMembersAndTypes:
        // The two with-members records carry their own class definition, only one of them with an
        // assembly id; a class-with-id record reuses the definition of an object read earlier.
        return ReadClassRecord(recordType);
    case rtBinaryObjectString:
        return ReadStringRecord();
    case rtBinaryArray:
        return ReadGeneralArray();
    case rtMemberPrimitiveTyped:
        return ReadBoxedPrimitive();
    case rtMemberReference:
        return ReadReference();
    case rtObjectNull:
        // Id 0 stands for null, which the debug text prints as null.
        return 0;
    case rtMessageEnd:
        // Ends Load's loop after the current top-level record, even when this record is met inside
        // a nested one.
        container_.endReached_ = true;
        return 0;
    // A library record adds an assembly and stands for no object, hence id 0.
    case rtBinaryLibrary: {
        TAssemblyReference library;
        library.Id = static_cast<uint32_t>(ReadInt32());
        library.Name = ReadLengthPrefixedString();
        container_.assemblies_.push_back(std::move(library));
        return 0;
    }
    case rtObjectNullMultiple256:
        // The run length is left on the container for ReadReferenceElements, which takes it when
        // it sees the marker.
        container_.pendingNullCount_ = ReadUInt8();
        return NullRunMarker;
    case rtObjectNullMultiple:
        container_.pendingNullCount_ = static_cast<uint32_t>(ReadInt32());
        return NullRunMarker;
    case rtArraySinglePrimitive:
    case rtArraySingleObject:
    case rtArraySingleString:
        return ReadSingleArray(recordType);
    case rtMethodCall:
    case rtMethodReturn:
        throw Exception("Method or method response not supported");
    default:
        throw Exception("Unknown block type (" + std::to_string(recordType) + ")");
    }
}

uint32_t NrbfRecordReader::ReadClassRecord(uint8_t recordType)
{
    const auto id = static_cast<uint32_t>(ReadInt32());
    int32_t typeIndex;
    if (recordType == rtClassWithId)
        typeIndex = container_.GetTypeOfClassObject(static_cast<uint32_t>(ReadInt32()));
    else
        typeIndex = ReadClassDefinition(recordType == rtClassWithMembersAndTypes);
    // Ownership passes to the container; the reference taken before the move stays valid because
    // the object itself does not move.
    auto object = std::make_unique<TSerializedClass>(container_, typeIndex);
    object->RefId = id;
    TSerializedClass &added = *object;
    container_.AddObject(std::move(object));
    // Members are read after the object is added, so a reference met inside them can already find
    // it by id.
    ReadMemberValues(added);
    return id;
}

uint32_t NrbfRecordReader::ReadStringRecord()
{
    const auto id = static_cast<uint32_t>(ReadInt32());
    auto value = std::make_unique<TSerializedValue>(container_, PrimitiveFieldType(ptString));
    value->RefId = id;
    TSerializedValue &added = *value;
    container_.AddObject(std::move(value));
    // The string's text is item 0 of the value.
    added.ItemText(0) = ReadLengthPrefixedString();
    return id;
}

uint32_t NrbfRecordReader::ReadBoxedPrimitive()
{
    FailureContextLevel context(contexts_, {"Error while reading boxed primitive values. "});
    const auto valueType = PrimitiveFieldType(static_cast<TPrimitiveType>(ReadUInt8()));
    auto value = std::make_unique<TSerializedValue>(container_, valueType);
    // Boxed values have no id in the stream; theirs count up from 2^31 + 2.
    container_.anonymousIdCounter_ = static_cast<int32_t>(static_cast<uint32_t>(container_.anonymousIdCounter_) + 1);
    value->RefId = static_cast<uint32_t>(container_.anonymousIdCounter_);
    TSerializedValue &added = *value;
    container_.AddObject(std::move(value));
    ReadArrayElements(added);
    return added.RefId;
}

uint32_t NrbfRecordReader::ReadReference()
{
    const auto id = static_cast<uint32_t>(ReadInt32());
    // Only targets already loaded are counted; a reference to an object that comes later in the
    // stream leaves its RefCount unchanged.
    if (TCustomSerializedObject *target = container_.FindObjectById(id))
        ++target->RefCount;
    return id;
}

uint32_t NrbfRecordReader::ReadGeneralArray()
{
    const auto id = static_cast<uint32_t>(ReadInt32());
    const uint8_t shape = ReadUInt8();
    const int32_t rank = ReadInt32();
    // Each length takes four bytes, so a rank above a quarter of the remaining bytes could never
    // be read and is refused before the lengths are allocated; with 40 bytes left, a rank up to 10
    // passes.
    if (rank < 0 || rank > stream_.Remaining() / 4)
        RaiseStreamReadError();
    arrayOfLongword lengths(static_cast<size_t>(rank));
    for (uint32_t &length : lengths)
        length = static_cast<uint32_t>(ReadInt32());
    // Shapes 3 to 5 carry a lower bound per dimension, which names no element here.
    constexpr uint8_t FirstShapeWithLowerBounds = 3, LastShapeWithLowerBounds = 5;
    if (shape >= FirstShapeWithLowerBounds && shape <= LastShapeWithLowerBounds)
        for (int32_t k = 0; k < rank; ++k)
            ReadInt32();
    const TFieldType itemType = ReadMemberTypeInfo(ReadUInt8());
    FailureContextLevel context(contexts_, {"Error while reading array of object. "});
    // Checked before CreateWithDimensions makes any element buffer.
    RequireElementsFit(ElementCount(lengths), itemType);
    ReadArrayElements(AddArray(TSerializedArray::CreateWithDimensions(container_, shape, lengths, itemType), id));
    return id;
}

uint32_t NrbfRecordReader::ReadSingleArray(uint8_t recordType)
{
    const auto id = static_cast<uint32_t>(ReadInt32());
    // A negative count in the stream becomes a value above the int32 maximum here and is refused
    // below.
    const auto count = static_cast<uint32_t>(ReadInt32());
    TFieldType itemType;
    const char *context = "Error while reading array of object. ";
    if (recordType == rtArraySinglePrimitive) {
        itemType = PrimitiveFieldType(static_cast<TPrimitiveType>(ReadUInt8()));
        context = "Error while reading array of primitive values. ";
    } else if (recordType == rtArraySingleObject) {
        itemType = TFieldType{ftObjectType, ptNone, 0, "Object"};
    } else {
        itemType = TFieldType{ftString, ptNone, 0, "String"};
    }
    FailureContextLevel level(contexts_, {context});
    if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        RaiseArrayTooLarge(count);
    RequireElementsFit(count, itemType);
    ReadArrayElements(AddArray(TSerializedArray::CreateSingleDimension(container_, count, itemType), id));
    return id;
}

// Before any element buffer is made: elements of fixed size must all be in the stream, texts
// take at least one byte each, and records are held to the budget of the container.
void NrbfRecordReader::RequireElementsFit(uint64_t count, const TFieldType &itemType)
{
    const auto remaining = static_cast<uint64_t>(std::max<int64_t>(0, stream_.Remaining()));
    if (itemType.Category == ftPrimitiveType) {
        // Text-stored primitives count one byte each; with 100 bytes left, an element of storage
        // size 4 allows at most 25 elements.
        const uint64_t bytesPerElement = IsStoredAsText(itemType) ? 1 : FieldTypeStorageSize(itemType);
        if (count > remaining / bytesPerElement)
            RaiseArrayTooLarge(count);
        return;
    }
    // After the first test both terms are at most 2^24, so the sum cannot overflow; e.g. with
    // 16,000,000 already made, 1,000,000 more pass 16,777,216 and are refused.
    if (count > MaxReferenceElements || container_.referenceElementsMade_ + count > MaxReferenceElements)
        RaiseArrayTooLarge(count);
    // The count only grows, over every array this container loads.
    container_.referenceElementsMade_ += count;
}

TSerializedArray &NrbfRecordReader::AddArray(std::unique_ptr<TSerializedArray> array, uint32_t id)
{
    // Shared by both array readers: sets the id, hands ownership to the container and returns the
    // array so that its elements can be read into it.
    array->RefId = id;
    TSerializedArray &added = *array;
    container_.AddObject(std::move(array));
    return added;
}

int32_t NrbfRecordReader::ReadClassDefinition(bool withLibrary)
{
    FailureContextLevel context(contexts_, {"Error while reading object type definition. "});
    TSerializedType type;
    type.ClassName = ReadLengthPrefixedString();
    type.MemberCount = ReadInt32();
    // Each member takes at least its name's length byte and its category byte.
    if (type.MemberCount < 0 || type.MemberCount > stream_.Remaining() / 2)
        RaiseStreamReadError();
    const auto memberCount = static_cast<size_t>(type.MemberCount);
    type.MemberNames.reserve(memberCount);
    for (size_t i = 0; i < memberCount; ++i)
        type.MemberNames.push_back(ReadLengthPrefixedString());
    // All category bytes follow all names in the stream, and after them comes each member's extra
    // type info, in member order.
    std::vector<uint8_t> categories(memberCount);
    stream_.ReadBuffer(categories.data(), static_cast<int64_t>(memberCount));
    type.MemberTypes.reserve(memberCount);
    for (uint8_t category : categories)
        type.MemberTypes.push_back(ReadMemberTypeInfo(category));
    if (withLibrary)
        type.AssemblyId = static_cast<uint32_t>(ReadInt32());
    container_.types_.push_back(std::move(type));
    // The new definition's index, used as the TypeIndex of objects built from it.
    return static_cast<int32_t>(container_.types_.size() - 1);
}

TFieldType NrbfRecordReader::ReadMemberTypeInfo(uint8_t category)
{
    TFieldType fieldType;
    // The category is stored before it is checked; an unknown one throws below, so no field type
    // is returned with it.
    fieldType.Category = static_cast<TTypeCategory>(category);
    switch (category) {
    case ftPrimitiveType:
    case ftArrayOfPrimitiveType:
        // Primitive categories carry one more byte that names the primitive type.
        fieldType.PrimitiveType = static_cast<TPrimitiveType>(ReadUInt8());
        fieldType.Name = PrimitiveTypeName(fieldType.PrimitiveType);
        if (category == ftArrayOfPrimitiveType)
            fieldType.Name += "[]";
        break;
    case ftString:
        fieldType.Name = "String";
        break;
    case ftObjectType:
        fieldType.Name = "Object";
        break;
    case ftArrayOfObject:
        fieldType.Name = "Object[]";
        break;
    case ftArrayOfString:
        fieldType.Name = "String[]";
        break;
    case ftRuntimeType:
        fieldType.Name = ReadLengthPrefixedString();
        break;
    case ftGenericType:
        fieldType.Name = ReadLengthPrefixedString();
        // Runtime and generic types carry a name, and the generic one also carries an assembly id.
        fieldType.AssemblyId = static_cast<uint32_t>(ReadInt32());
        break;
    default:
        throw Exception("Unknown field type tag (" + std::to_string(category) + ")");
    }
    return fieldType;
}

void NrbfRecordReader::ReadMemberValues(TSerializedClass &object)
{
    const int32_t typeIndex = object.TypeIndex;
    // Refuses an index with no definition, negative ones included, before any member is read.
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= container_.types_.size())
        throw Exception("Type number out of bounds (" + std::to_string(typeIndex) + ")");
    // A failure below names the class of this object.
    FailureContextLevel context(contexts_, {nullptr, typeIndex});
    const auto definition = [&]() -> const TSerializedType & {
        return container_.types_[static_cast<size_t>(typeIndex)];
    };
    // Every value takes at least one byte.
    const size_t count = definition().MemberTypes.size();
    // With 50 bytes left, a definition of 1,000 members reserves room for only 50.
    object.Members.reserve(std::min<size_t>(count, static_cast<size_t>(std::max<int64_t>(0, stream_.Remaining()))));
    // Nested records may add class definitions, so the definition is looked up afresh each time.
    for (size_t i = 0; i < count; ++i) {
        const TFieldType &memberType = definition().MemberTypes[i];
        // Category and primitive type are passed by value, so the reference into the definitions
        // is not used after nested reads may have moved them.
        object.Members.Append(ReadMemberValue(memberType.Category, memberType.PrimitiveType));
    }
}

std::string NrbfRecordReader::ReadMemberValue(TTypeCategory category, TPrimitiveType primitiveType)
{
    FailureContextLevel context(contexts_, {"Error while reading object value. "});
    if (category > ftArrayOfPrimitiveType)
        throw Exception("Unknown field type (" + std::to_string(category) + ")");
    if (category != ftPrimitiveType)
        return "#" + std::to_string(ReadRecord());
    switch (primitiveType) {
    case ptChar:
        return ReadUtf8Char();
    case ptDecimal:
    case ptString:
        // Decimal is read as a length-prefixed string, the same way as String.
        return ReadLengthPrefixedString();
    default: {
        const TFieldType fieldType{ftPrimitiveType, primitiveType, 0, {}};
        char bytes[8];
        // Fixed-size primitives are read as raw bytes and turned into text by FieldValueToText.
        const uint32_t size = FieldTypeStorageSize(fieldType);
        stream_.ReadBuffer(bytes, size);
        return FieldValueToText(fieldType, std::string_view(bytes, size));
    }
    }
}

void NrbfRecordReader::ReadArrayElements(TSerializedArray &array)
{
    const TFieldType &itemType = array.ItemType;
    // Text-stored items are read one value at a time, fixed-size primitives as one block straight
    // into the item buffer, and anything else as records.
    if (IsStoredAsText(itemType)) {
        for (uint32_t i = 0; i < array.ItemCount; ++i)
            array.ItemText(i) = ReadMemberValue(itemType.Category, itemType.PrimitiveType);
    } else if (itemType.Category == ftPrimitiveType) {
        // For an empty array nothing is read and ItemBytes is not called.
        if (array.ItemCount > 0)
            stream_.ReadBuffer(array.ItemBytes(0), int64_t{array.ItemCount} * array.ItemSize);
    } else {
        ReadReferenceElements(array);
    }
}

// A run of n nulls covers n elements, counting the one whose record announced it.
void NrbfRecordReader::ReadReferenceElements(TSerializedArray &array)
{
    uint32_t nullsLeft = 0;
    uint32_t i = 0;
    while (i < array.ItemCount) {
        if (nullsLeft > 0) {
            // The buffer starts zero-filled, so the rest of a run is skipped at once.
            const uint32_t skipped = std::min(nullsLeft, array.ItemCount - i);
            nullsLeft -= skipped;
            i += skipped;
            continue;
        }
        // Each element not covered by a run costs one record, which may be a whole nested object.
        uint32_t id = ReadRecord();
        if (id == NullRunMarker) {
            nullsLeft = container_.pendingNullCount_;
            // Cleared so that the count cannot be taken again for a later marker.
            container_.pendingNullCount_ = 0;
            // The element that announced the run is its first null. A run of 3 sets this element
            // to 0 and skips the next 2, and a run of 0 or 1 covers only this element. A run
            // longer than the array is cut off at its end.
            if (nullsLeft > 0)
                --nullsLeft;
            id = 0;
        }
        array.SetItemId(i++, id);
    }
}

std::string NrbfRecordReader::ReadLengthPrefixedString()
{
    // 7 bits per byte, least significant first; the fourth byte ends the prefix whatever its top bit.
    uint32_t length = 0;
    // Shifts 0, 7, 14 and 21 allow at most four prefix bytes and a 28-bit length; e.g. bytes 0x96
    // 0x01 give 0x16 + (1 << 7) = 150.
    for (int shift = 0; shift <= 21; shift += 7) {
        const uint8_t part = ReadUInt8();
        length |= static_cast<uint32_t>(part & 0x7F) << shift;
        if (!(part & 0x80))
            break;
    }
    // The length is checked against the remaining bytes before the text is allocated.
    if (length > static_cast<uint64_t>(std::max<int64_t>(0, stream_.Remaining())))
        throw Exception("String length error");
    std::string text(length, '\0');
    if (stream_.Read(text.data(), length) != length)
        throw Exception("String length error");
    return text;
}

std::string NrbfRecordReader::ReadUtf8Char()
{
    const uint8_t first = ReadUInt8();
    size_t length;
    // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; any other lead byte is refused.
    if (first < 0x80)
        length = 1;
    else if ((first & 0xE0) == 0xC0)
        length = 2;
    else if ((first & 0xF0) == 0xE0)
        length = 3;
    else if ((first & 0xF8) == 0xF0)
        length = 4;
    else
        throw Exception("Invalid UTF8 char");
    std::string character(length, '\0');
    character[0] = static_cast<char>(first);
    // The other length − 1 bytes are copied as they are.
    stream_.ReadBuffer(character.data() + 1, static_cast<int64_t>(length - 1));
    return character;
}

std::string NrbfRecordReader::ContextsText() const
{
    if (contexts_.size() <= MaxContextsInFull) {
        std::string text;
        for (const FailureContext &context : contexts_)
            text += ContextText(context);
        return text;
    }
    // For example, 20 levels give the outermost, "(18 levels between) " and the innermost.
    return ContextText(contexts_.front()) + "(" + std::to_string(contexts_.size() - 2) + " levels between) " +
           ContextText(contexts_.back());
}

std::string NrbfRecordReader::ContextText(const FailureContext &context) const
{
    // The fixed text when one is set; otherwise the class name of the definition typeIndex.
    if (context.text)
        return context.text;
    return "Error while reading values of object of type " +
           container_.types_[static_cast<size_t>(context.typeIndex)].ClassName + ". ";
}

uint8_t NrbfRecordReader::ReadUInt8()
{
    return stream_.ReadByte();
}

int32_t NrbfRecordReader::ReadInt32()
{
    uint8_t bytes[4];
    stream_.ReadBuffer(bytes, 4);
    // The stream's integers are little-endian.
    return static_cast<int32_t>(LoadU32LE(bytes));
}
