/*
 * Holds EXIF tag values as raw bytes plus an element count, and converts them to and from
 * integers, floats, rationals and text. TTag keeps the bytes, the byte order and the options, and
 * its getters and setters raise for every conversion a subclass does not override. The integer,
 * float, string and binary subclasses each read and write elements of their type in the tag's byte
 * order. TTagDefList builds tag definitions and picks a tag class from the tag type when none is
 * given. TTagDefList and TTagList both find entries by ID, number or name, and resolve a TagID's
 * group by following parent tag numbers. Every conversion to or from text uses one fixed set of
 * format settings.
 */
#include "fpeTags.h"

#include "Exceptions.h"
#include "Format.h"
#include "NumberText.h"
#include "fpeUtils.h"
#include "fpestrconsts.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace fpestrconsts;

namespace {

// Built once for all metadata text: '.' as decimal point, ',' between list items, dates as
// yyyy-mm-dd and times as hh:nn:ss. These fields override the defaults, so text written here reads
// back the same way.
TFormatSettings BuildMetadataFormatSettings()
{
    TFormatSettings settings = DefaultFormatSettings();
    settings.DecimalSeparator = '.';
    settings.ListSeparator = ',';
    settings.DateSeparator = '-';
    settings.TimeSeparator = ':';
    settings.ShortDateFormat = "yyyy-mm-dd";
    settings.LongDateFormat = "yyyy-mm-dd";
    settings.LongTimeFormat = "hh:nn:ss";
    settings.ShortTimeFormat = "hh:nn";
    return settings;
}

// The float getters return this when an element is missing or its denominator is zero.
double NaN()
{
    return std::numeric_limits<double>::quiet_NaN();
}

// The pieces of `text` between the separator characters: one more than there are separators.
std::vector<std::string> CutAtSeparator(const std::string &text, char separator)
{
    // Starts with one empty piece, so "" gives one empty piece, "1,,2" gives "1", "", "2", and
    // "1,2," ends with an empty piece.
    std::vector<std::string> items(1);
    for (char c : text) {
        if (c == separator)
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

// Every element through `read`, or none when one of them cannot be read.
template <typename T, typename Read> std::vector<T> AllElementsOrNone(int count, Read read)
{
    std::vector<T> values;
    // The first element that fails discards all earlier ones, so an empty result may mean no
    // elements or an unreadable one.
    for (int i = 0; i < count; ++i) {
        T value{};
        if (!read(i, value))
            return {};
        values.push_back(value);
    }
    return values;
}

std::string PartOrEmpty(const std::vector<std::string> &parts, size_t index)
{
    // Element indexes past the parts of a '|'-split pattern or lookup list get no pattern or list.
    return index < parts.size() ? parts[index] : std::string();
}

// Group of a TagID: known directories by their pointer number, others through the
// item whose tag number is the parent. The walk is bounded, so TagIDs that lead
// back to themselves end as unknown.
TTagGroup GroupOfTagIDIn(uint32_t tagID, int itemCount, const std::function<int(uint32_t)> &indexOfParent,
                         const std::function<uint32_t(int)> &tagIDAt)
{
    // Each step moves to the parent item. Once more steps have been taken than there are items,
    // the chain must have revisited an item, so it ends as unknown. Example: 0x1234_0005 has no
    // known directory, but an item 0x8769_1234 has tag number 0x1234, so the next step yields
    // tgExifSub.
    for (int step = 0; step <= itemCount; ++step) {
        // A bare tag number with an empty upper half names no directory.
        if (tagID <= 0xFFFF)
            return tgUnknown;
        switch (tagID >> 16) {
        case 0x0001:
            return tgExifPrimary;
        case 0x0002:
            return tgExifThumbnail;
        case 0x8769:
            return tgExifSub;
        case 0x8825:
            return tgExifGps;
        case 0x927C:
            return tgExifMakerNote;
        case 0xA005:
            return tgExifInterop;
        default:
            break;
        }
        const int index = indexOfParent(tagID);
        if (index < 0)
            return tgUnknown;
        tagID = tagIDAt(index);
    }
    return tgUnknown;
}

} // namespace

// The function-local static is built on the first call only, and C++ makes that initialisation
// happen once even across threads.
const TFormatSettings &MetadataFormatSettings()
{
    static const TFormatSettings settings = BuildMetadataFormatSettings();
    return settings;
}

// ---------------------------------------------------------------------------- TTag

TTag::TTag(const TTagDef &definition, TTagOptions options)
    : tagID_(definition.TagID), description_(definition.Description), group_(definition.Group), name_(definition.Name),
      tagType_(definition.TagType), formatString_(definition.FormatString), lookupList_(definition.LookupList),
      listSeparator_(MetadataFormatSettings().ListSeparator), options_(options)
{
    // The count starts from the definition; SetRawData later replaces it with the number of
    // elements the data actually holds.
    count_ = definition.Count;
}

// Definitions without a class of their own make a plain TTag; otherwise the class object creates
// the matching subclass with the combined options.
std::unique_ptr<TTag> TTag::CreateFromDef(const TTagDef &definition, bool bigEndian)
{
    TTagOptions options;
    if (bigEndian)
        options = options + toBigEndian;
    if (definition.ReadOnly)
        options = options + toReadOnly;
    const TTagClass tagClass = definition.TagClass ? definition.TagClass : TagClassOf<TTag>();
    return tagClass->Create(definition, options);
}

// The message is a pattern whose only argument is the tag's name.
void TTag::RaiseWithName(const std::string &message) const
{
    throw EFpExif(Format(message, {name_}));
}

// The base getters and setters raise, except the string pair just below; each subclass overrides
// only the conversions its type supports.
double TTag::GetAsFloat() const
{
    RaiseWithName(rsTagNoFloatValue());
}
TExifDoubleArray TTag::GetAsFloatArray() const
{
    RaiseWithName(rsTagNoFloatArray());
}
int32_t TTag::GetAsInteger() const
{
    RaiseWithName(rsTagNoIntegerValue());
}
TExifIntegerArray TTag::GetAsIntegerArray() const
{
    RaiseWithName(rsTagNoIntegerArray());
}
TExifRational TTag::GetAsRational() const
{
    RaiseWithName(rsTagNoRationalValue());
}
TExifRationalArray TTag::GetAsRationalArray() const
{
    RaiseWithName(rsTagNoRationalArray());
}
// Unlike the numeric conversions, the base string getter returns empty text and the string setter
// does nothing.
std::string TTag::GetAsString() const
{
    return std::string();
}
void TTag::SetAsFloat(double)
{
    RaiseWithName(rsCannotAssignFloat());
}
void TTag::SetAsFloatArray(const TExifDoubleArray &)
{
    RaiseWithName(rsCannotAssignFloatArray());
}
void TTag::SetAsInteger(int32_t)
{
    RaiseWithName(rsCannotAssignInteger());
}
void TTag::SetAsIntegerArray(const TExifIntegerArray &)
{
    RaiseWithName(rsCannotAssignIntegerArray());
}
void TTag::SetAsRational(const TExifRational &)
{
    RaiseWithName(rsCannotAssignRational());
}
void TTag::SetAsRationalArray(const TExifRationalArray &)
{
    RaiseWithName(rsCannotAssignRationalArray());
}
void TTag::SetAsString(const std::string &)
{
}

// Falls back from the description to the name split into words, and then to the "unknown" text.
std::string TTag::GetDescription() const
{
    if (!description_.empty())
        return description_;
    if (!name_.empty())
        return SplitIntoWords(name_);
    return rsUnknown();
}

// The count follows the data. For example, 10 bytes with 4-byte elements give a count of 2, and
// the 2 leftover bytes are not counted; an element size of 0 gives 0.
void TTag::SetRawData(std::vector<uint8_t> bytes)
{
    rawData_ = std::move(bytes);
    count_ = ElementsInData();
}

int TTag::ElementsInData() const
{
    const int size = ElementSize();
    return size > 0 ? static_cast<int>(rawData_.size() / static_cast<size_t>(size)) : 0;
}

std::string TTag::Lookup(const std::string &code, const std::string &list, TLookupCompareFunc compare) const
{
    return LookupText(code, list, compare);
}

std::string TTag::ReverseLookup(const std::string &text, const std::string &list) const
{
    return LookupCode(text, list, CompareTextIgnoreCase);
}

// Succeeds only when the whole element lies inside the data. For example, with 8-byte elements,
// index 2 gives offset 16 and needs at least 24 bytes.
bool TTag::ElementOffset(int index, size_t &offset) const
{
    const auto size = static_cast<size_t>(ElementSize());
    if (index < 0 || size == 0)
        return false;
    offset = static_cast<size_t>(index) * size;
    return offset + size <= rawData_.size();
}

// Does no bounds check, so callers first check the offset through ElementOffset. Bytes 0x12 0x34
// read as 0x1234 in big-endian order and 0x3412 in little-endian order.
uint32_t TTag::ReadUnsigned(size_t offset, int size) const
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const uint32_t byte = rawData_[offset + static_cast<size_t>(i)];
        value |= BigEndian() ? byte << (8 * (size - 1 - i)) : byte << (8 * i);
    }
    return value;
}

// Grows the data to hold the element and writes the low `size` bytes of the value in the tag's
// byte order; any higher bits are dropped.
void TTag::WriteUnsigned(size_t offset, uint32_t value, int size)
{
    if (rawData_.size() < offset + static_cast<size_t>(size))
        rawData_.resize(offset + static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        const int shift = BigEndian() ? 8 * (size - 1 - i) : 8 * i;
        rawData_[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
    }
}

// ---------------------------------------------------------------------------- TIntegerTag

bool TIntegerTag::GetIntegerValue(int index, int32_t &value) const
{
    size_t offset = 0;
    // ttIFD elements hold offsets and read like unsigned integers.
    if ((!IsIntegerType(TagType()) && TagType() != ttIFD) || !ElementOffset(index, offset))
        return false;
    const uint32_t bits = ReadUnsigned(offset, ElementSize());
    // Unsigned 32-bit values from 2^31 on come out negative, as the result is signed.
    if (TagType() == ttSInt8)
        value = static_cast<int8_t>(bits);
    else if (TagType() == ttSInt16)
        value = static_cast<int16_t>(bits);
    else
        value = static_cast<int32_t>(bits);
    return true;
}

// Each type gets its range. ttUInt32 and ttIFD accept only 0 up to the int32 maximum, because the
// value passed in is an int32. An unsupported type raises even when `check` is false.
void TIntegerTag::SetIntegerValue(int index, int32_t value, bool check)
{
    int64_t low = std::numeric_limits<int32_t>::min();
    int64_t high = std::numeric_limits<int32_t>::max();
    switch (TagType()) {
    case ttUInt8:
        low = 0;
        high = 255;
        break;
    case ttUInt16:
        low = 0;
        high = 65535;
        break;
    case ttUInt32:
    case ttIFD:
        low = 0;
        break;
    case ttSInt8:
        low = -128;
        high = 127;
        break;
    case ttSInt16:
        low = -32768;
        high = 32767;
        break;
    case ttSInt32:
        break;
    default:
        throw EFpExif(rsTagTypeNotAllowedForIntegerTag());
    }
    // Without the check, an out-of-range value is silently cut to the element size by
    // WriteUnsigned.
    if (check && (value < low || value > high))
        throw EFpExif(Format(rsValueOutOfRange(), {value, Name()}));
    const int size = ElementSize();
    // Writing at index * size grows the data when the index lies past its end.
    WriteUnsigned(static_cast<size_t>(index) * static_cast<size_t>(size), static_cast<uint32_t>(value), size);
}

int32_t TIntegerTag::GetAsInteger() const
{
    int32_t value = 0;
    // Returns -1 when there is no first element, which cannot be told apart from a stored -1.
    return GetIntegerValue(0, value) ? value : -1;
}

TExifIntegerArray TIntegerTag::GetAsIntegerArray() const
{
    // Walks Count() elements rather than the elements in the data, so a count larger than the data
    // yields an empty array.
    return AllElementsOrNone<int32_t>(Count(), [this](int i, int32_t &value) { return GetIntegerValue(i, value); });
}

// Through single precision, as the value would pass in a 4-byte float.
double TIntegerTag::GetAsFloat() const
{
    int32_t value = 0;
    // For example, 16777217 comes back as 16777216.
    return GetIntegerValue(0, value) ? static_cast<double>(static_cast<float>(value)) : NaN();
}

TExifDoubleArray TIntegerTag::GetAsFloatArray() const
{
    TExifDoubleArray values;
    for (int32_t value : GetAsIntegerArray())
        values.push_back(static_cast<double>(static_cast<float>(value)));
    return values;
}

TExifRational TIntegerTag::GetAsRational() const
{
    int32_t value = 0;
    // {1, 0}, with its zero denominator, stands for "no value".
    return GetIntegerValue(0, value) ? TExifRational{value, 1} : TExifRational{1, 0};
}

TExifRationalArray TIntegerTag::GetAsRationalArray() const
{
    TExifRationalArray values;
    for (int32_t value : GetAsIntegerArray())
        values.push_back({value, 1});
    return values;
}

std::string TIntegerTag::GetAsString() const
{
    // Element i takes the i-th '|'-separated pattern first, else the i-th lookup list, else plain
    // decimal. Any element that cannot be read makes the whole result empty.
    const std::vector<std::string> patterns = SplitText(FormatString(), "|");
    const std::vector<std::string> lists = SplitText(LookupList(), "|");
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        int32_t value = 0;
        if (!GetIntegerValue(i, value))
            return std::string();
        const std::string pattern = PartOrEmpty(patterns, static_cast<size_t>(i));
        const std::string list = PartOrEmpty(lists, static_cast<size_t>(i));
        if (i > 0)
            result += ListSeparator();
        if (!pattern.empty())
            result += Format(pattern, {value}, MetadataFormatSettings());
        else if (!list.empty())
            result += Lookup(std::to_string(value), list, CompareIntegerText);
        else
            result += std::to_string(value);
        // With truncation on, the text stops after element index MaxBinaryElements, that is after
        // MaxBinaryElements + 1 values, and gets " [...]" only if more elements follow.
        if (TruncateBinary() && i == MaxBinaryElements && i + 1 < Count()) {
            result += " [...]";
            break;
        }
    }
    return result;
}

void TIntegerTag::SetAsInteger(int32_t value)
{
    SetAsIntegerArray({value});
}

void TIntegerTag::SetAsIntegerArray(const TExifIntegerArray &values)
{
    // The data is zero-filled to the exact size before each value is range-checked. A value out of
    // range raises after the earlier elements have been written.
    count_ = static_cast<int32_t>(values.size());
    rawData_.assign(values.size() * static_cast<size_t>(ElementSize()), 0);
    for (size_t i = 0; i < values.size(); ++i)
        SetIntegerValue(static_cast<int>(i), values[i], true);
}

// Tries a number first, then maps the text back to its code through the lookup list, ignoring
// case; raises when neither works.
int32_t TIntegerTag::ParseIntegerItem(const std::string &item) const
{
    int32_t value = 0;
    if (TryStrToInt(Trim(item), value))
        return value;
    if (TryStrToInt(ReverseLookup(std::string(Trim(item)), LookupList()), value))
        return value;
    RaiseWithName(rsUnknownValueInTag());
}

void TIntegerTag::SetAsString(const std::string &value)
{
    // Clears the data but leaves the count unchanged.
    if (value.empty()) {
        rawData_.clear();
        return;
    }
    const std::vector<std::string> items = CutAtSeparator(value, ListSeparator());
    TExifIntegerArray values(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i)
        if (i + 1 < items.size() || !items[i].empty())
            values[i] = ParseIntegerItem(items[i]);
    SetAsIntegerArray(values);
}

// ---------------------------------------------------------------------------- TFloatTag

double TFloatTag::IsNearInteger(double value)
{
    // Returns a double, not a flag: values within 1E-6 of an integer snap to it, so 2.9999999
    // becomes 3.0.
    const double nearest = std::round(value);
    return std::fabs(value - nearest) < 1E-6 ? nearest : value;
}

bool TFloatTag::GetRational(int index, TExifRational &value) const
{
    size_t offset = 0;
    if (!ElementOffset(index, offset))
        return false;
    // ttUInt32 reads as n/1, and the rational types read two 4-byte parts. Signed rationals are
    // cast so their parts can be negative. Any other type raises instead of returning false.
    switch (TagType()) {
    case ttUInt32:
        value = {ReadUnsigned(offset, 4), 1};
        return true;
    case ttURational:
        value = {ReadUnsigned(offset, 4), ReadUnsigned(offset + 4, 4)};
        return true;
    case ttSRational:
        value = {static_cast<int32_t>(ReadUnsigned(offset, 4)), static_cast<int32_t>(ReadUnsigned(offset + 4, 4))};
        return true;
    default:
        throw EFpExif(rsTagTypeNotAllowedForFloatTag());
    }
}

bool TFloatTag::GetFloat(int index, double &value) const
{
    TExifRational r;
    // A zero denominator counts as unreadable, so GetAsFloat gives NaN for it.
    if (!GetRational(index, r) || r.Denominator == 0)
        return false;
    value = IsNearInteger(static_cast<double>(r.Numerator) / r.Denominator);
    return true;
}

void TFloatTag::WriteRational(int index, const TExifRational &value)
{
    if (TagType() != ttURational && TagType() != ttSRational)
        RaiseWithName(rsTagTypeNotAllowedForFloatTagNamed());
    // A part past 32 bits, signed or unsigned, would be cut.
    for (const int64_t part : {value.Numerator, value.Denominator})
        if (part < std::numeric_limits<int32_t>::min() || part > std::numeric_limits<uint32_t>::max())
            throw ERangeError("Range check error.");
    // Each rational element takes 8 bytes; WriteUnsigned grows the data as needed.
    const size_t offset = static_cast<size_t>(index) * 8;
    WriteUnsigned(offset, static_cast<uint32_t>(value.Numerator), 4);
    WriteUnsigned(offset + 4, static_cast<uint32_t>(value.Denominator), 4);
}

void TFloatTag::SetRational(int index, const TExifRational &value)
{
    WriteRational(index, value);
}

void TFloatTag::SetFloat(int index, double value)
{
    // FloatToRational picks the fraction within 1E-9 of the value.
    if (value < 0 && TagType() == ttURational)
        throw EFpExif(rsNoNegativeUnsignedRationals());
    WriteRational(index, FloatToRational(value, 1E-9));
}

double TFloatTag::GetAsFloat() const
{
    double value = 0;
    return GetFloat(0, value) ? value : NaN();
}

TExifDoubleArray TFloatTag::GetAsFloatArray() const
{
    // Unlike TIntegerTag, walks the elements actually in the data, not Count().
    return AllElementsOrNone<double>(ElementsInData(), [this](int i, double &value) { return GetFloat(i, value); });
}

int32_t TFloatTag::GetAsInteger() const
{
    const double value = GetAsFloat();
    // Only whole, non-NaN values pass, and the range is checked before the narrowing cast.
    if (std::isnan(value) || value != std::trunc(value))
        RaiseWithName(rsTagHasNonIntegerValue());
    CheckIntegerRange(value);
    return static_cast<int32_t>(value);
}

TExifIntegerArray TFloatTag::GetAsIntegerArray() const
{
    TExifIntegerArray values;
    for (double value : GetAsFloatArray()) {
        if (std::isnan(value) || value != std::trunc(value))
            RaiseWithName(rsTagHasNonIntegerValues());
        CheckIntegerRange(value);
        values.push_back(static_cast<int32_t>(value));
    }
    return values;
}

TExifRational TFloatTag::GetAsRational() const
{
    TExifRational value;
    // {1, 0} stands for "no value", as in TIntegerTag.
    return GetRational(0, value) ? value : TExifRational{1, 0};
}

TExifRationalArray TFloatTag::GetAsRationalArray() const
{
    return AllElementsOrNone<TExifRational>(ElementsInData(),
                                            [this](int i, TExifRational &value) { return GetRational(i, value); });
}

std::string TFloatTag::GetAsString() const
{
    const std::vector<std::string> patterns = SplitText(FormatString(), "|");
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        TExifRational r;
        // Any unreadable element, or one with a zero denominator, turns the whole text into
        // "undef".
        if (!GetRational(i, r) || r.Denominator == 0)
            return "undef";
        const double value = IsNearInteger(static_cast<double>(r.Numerator) / r.Denominator);
        const std::string pattern = PartOrEmpty(patterns, static_cast<size_t>(i));
        if (i > 0)
            result += ListSeparator();
        if (!pattern.empty())
            result += Format(pattern, {r.Numerator, r.Denominator, value}, MetadataFormatSettings());
        else if (r.Numerator == 0)
            result += "0";
        else if (r.Denominator == 1 || r.Denominator == -1)
            result += std::to_string(r.Numerator * r.Denominator);
        else
            result += FloatToStr(value, MetadataFormatSettings());
    }
    return result;
}

void TFloatTag::SetAsFloat(double value)
{
    SetAsFloatArray({value});
}
void TFloatTag::SetAsInteger(int32_t value)
{
    // Stores n/1 exactly, without passing through a float.
    SetAsRationalArray({{value, 1}});
}
void TFloatTag::SetAsRational(const TExifRational &value)
{
    SetAsRationalArray({value});
}

void TFloatTag::SetAsFloatArray(const TExifDoubleArray &values)
{
    // As with the other array setters, the data is zero-filled first. WriteRational raises for a
    // type other than the two rationals, so a ttUInt32 float tag cannot be set this way.
    count_ = static_cast<int32_t>(values.size());
    rawData_.assign(values.size() * static_cast<size_t>(ElementSize()), 0);
    for (size_t i = 0; i < values.size(); ++i)
        SetFloat(static_cast<int>(i), values[i]);
}

void TFloatTag::SetAsIntegerArray(const TExifIntegerArray &values)
{
    TExifRationalArray rationals;
    for (int32_t value : values)
        rationals.push_back({value, 1});
    SetAsRationalArray(rationals);
}

void TFloatTag::SetAsRationalArray(const TExifRationalArray &values)
{
    count_ = static_cast<int32_t>(values.size());
    rawData_.assign(values.size() * static_cast<size_t>(ElementSize()), 0);
    for (size_t i = 0; i < values.size(); ++i)
        SetRational(static_cast<int>(i), values[i]);
}

double TFloatTag::ParseFloatItem(const std::string &item) const
{
    const size_t slash = item.find('/');
    // "a/b" divides the two integers, so "1/250" gives 0.004; other text that is not a number
    // gives 0.
    if (slash != std::string::npos)
        return static_cast<double>(StrToInt(item.substr(0, slash))) / StrToInt(item.substr(slash + 1));
    double value = 0;
    return TryStrToFloat(item, value, MetadataFormatSettings()) ? value : 0;
}

void TFloatTag::SetAsString(const std::string &value)
{
    if (value.empty()) {
        rawData_.clear();
        return;
    }
    const std::vector<std::string> items = CutAtSeparator(value, ListSeparator());
    TExifDoubleArray values(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        // An empty last piece stays 0, so "1.5," stores {1.5, 0}.
        if (i + 1 == items.size() && items[i].empty())
            break;
        std::string kept;
        for (char c : items[i]) {
            // Drops units and other text, so "1/250 s" becomes "1/250".
            if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '/' || c == 'E' || c == 'e')
                kept += c;
            else if (c == ',')
                kept += '.';
        }
        values[i] = ParseFloatItem(kept);
    }
    SetAsFloatArray(values);
}

// ---------------------------------------------------------------------------- TStringTag

std::string TStringTag::GetAsString() const
{
    std::string text(rawData_.begin(), rawData_.end());
    // Stored strings end in NUL bytes, which are not part of the text.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    // The lookup matches the stored text ignoring case.
    if (!LookupList().empty() && DecodeValue())
        return Lookup(text, LookupList(), CompareTextIgnoreCase);
    return text;
}

void TStringTag::SetAsString(const std::string &value)
{
    if (value.empty()) {
        rawData_.clear();
        count_ = 0;
        return;
    }
    rawData_.assign(value.begin(), value.end());
    // The terminating NUL is part of the data and the count, so "abc" stores 4 bytes.
    rawData_.push_back(0);
    count_ = static_cast<int32_t>(rawData_.size());
}

// ---------------------------------------------------------------------------- TBinaryTag

char TBinaryTag::PrintableChar(uint8_t byte)
{
    // Bytes 32 through 127 show as themselves; every other byte shows as '.'.
    return byte >= 32 && byte <= 127 ? static_cast<char>(byte) : '.';
}

std::string TBinaryTag::GetAsString() const
{
    if (rawData_.empty())
        return std::string();
    // ASCII mode puts no separators between characters, but the truncation mark still follows a
    // list separator.
    const bool truncated = TruncateBinary() && rawData_.size() > static_cast<size_t>(MaxBinaryElements);
    const size_t shown = truncated ? static_cast<size_t>(MaxBinaryElements) : rawData_.size();
    std::string result;
    for (size_t i = 0; i < shown; ++i) {
        const uint8_t byte = rawData_[i];
        if (BinaryAsASCII()) {
            result += PrintableChar(byte);
            continue;
        }
        if (i > 0)
            result += ListSeparator();
        if (!LookupList().empty() && DecodeValue())
            result += Lookup(std::to_string(byte), LookupList(), CompareIntegerText);
        else
            result += std::to_string(byte);
    }
    if (truncated) {
        result += ListSeparator();
        result += " [...]";
    }
    return result;
}

void TBinaryTag::SetAsString(const std::string &value)
{
    rawData_.clear();
    // Empty text clears the data and leaves the count unchanged.
    if (value.empty())
        return;
    const std::vector<std::string> items = CutAtSeparator(value, ListSeparator());
    std::vector<uint8_t> bytes;
    for (const std::string &item : items) {
        int32_t byte = 0;
        // All or nothing: a piece that is not an integer from 0 to 255 leaves the data empty and
        // the count 0.
        if (!TryStrToInt(Trim(item), byte) || byte < 0 || byte > 255) {
            count_ = 0;
            return;
        }
        bytes.push_back(static_cast<uint8_t>(byte));
    }
    rawData_ = std::move(bytes);
    count_ = static_cast<int32_t>(rawData_.size());
}

// ---------------------------------------------------------------------------- TSubIFDTag

TSubIFDTag::TSubIFDTag(const TTagDef &definition, TTagOptions options) : TOffsetTag(definition, options + toReadOnly)
{
    // Always made read-only, and starts holding the integer 0.
    SetAsInteger(0);
}

// ---------------------------------------------------------------------------- TTagDefList

TTagDef *TTagDefList::AddTag(uint32_t tagID, const std::string &name, TTagType tagType, uint16_t count,
                             const std::string &description, const std::string &lookupList,
                             const std::string &formatString, TTagClass tagClass, bool readOnly)
{
    // When no class is given, the tag type picks one: strings, rationals as float tags, binary,
    // sub-IFD, or any integer type; other types raise.
    if (!tagClass) {
        switch (tagType) {
        case ttString:
            tagClass = TagClassOf<TStringTag>();
            break;
        case ttURational:
        case ttSRational:
            tagClass = TagClassOf<TFloatTag>();
            break;
        case ttBinary:
            tagClass = TagClassOf<TBinaryTag>();
            break;
        case ttIFD:
            tagClass = TagClassOf<TSubIFDTag>();
            break;
        default:
            if (!IsIntegerType(tagType))
                throw EFpExif(rsTagTypeNotSupported());
            tagClass = TagClassOf<TIntegerTag>();
        }
    }
    auto definition = std::make_unique<TTagDef>();
    definition->TagID = tagID;
    // The group is resolved against definitions already in the list, so a parent must be added
    // before its children or they end as unknown.
    definition->Group = GroupOfTagID(tagID);
    definition->Name = name;
    definition->Description = description;
    definition->TagType = tagType;
    definition->Count = count;
    definition->LookupList = lookupList;
    definition->FormatString = formatString;
    definition->TagClass = tagClass;
    definition->ReadOnly = readOnly;
    // The list takes ownership; the returned pointer stays valid while the list holds the
    // definition.
    return Items(Add(std::move(definition)));
}

// Each typed adder forwards to AddTag with its fixed tag type.
#define FEROLUX_TYPED_ADD(method, type)                                                                                \
    TTagDef *TTagDefList::method(uint32_t tagID, const std::string &name, uint16_t count,                              \
                                 const std::string &description, const std::string &lookupList,                        \
                                 const std::string &formatString, TTagClass tagClass, bool readOnly)                   \
    {                                                                                                                  \
        return AddTag(tagID, name, type, count, description, lookupList, formatString, tagClass, readOnly);            \
    }
FEROLUX_TYPED_ADD(AddUInt8Tag, ttUInt8)
FEROLUX_TYPED_ADD(AddUInt16Tag, ttUInt16)
FEROLUX_TYPED_ADD(AddUInt32Tag, ttUInt32)
FEROLUX_TYPED_ADD(AddSInt16Tag, ttSInt16)
FEROLUX_TYPED_ADD(AddSInt32Tag, ttSInt32)
FEROLUX_TYPED_ADD(AddURationalTag, ttURational)
FEROLUX_TYPED_ADD(AddSRationalTag, ttSRational)
FEROLUX_TYPED_ADD(AddBinaryTag, ttBinary)
#undef FEROLUX_TYPED_ADD

TTagDef *TTagDefList::AddStringTag(uint32_t tagID, const std::string &name, uint16_t count,
                                   const std::string &description, const std::string &lookupList, TTagClass tagClass,
                                   bool readOnly)
{
    // Strings get no format string.
    return AddTag(tagID, name, ttString, count, description, lookupList, "", tagClass, readOnly);
}

TTagDef *TTagDefList::AddIFDTag(uint32_t tagID, const std::string &name, const std::string &description,
                                TTagClass tagClass, bool readOnly)
{
    // An IFD tag holds one offset and has no lookup or format.
    return AddTag(tagID, name, ttIFD, 1, description, "", "", tagClass, readOnly);
}

TTagDef *TTagDefList::FindByID(uint32_t tagID) const
{
    // Returns the first definition with the full ID, upper half included.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->TagID == tagID)
            return Items(i);
    return nullptr;
}

TTagDef *TTagDefList::FindByTagNumber(uint16_t tagNumber) const
{
    // Compares only the low 16 bits, so the first definition with that number wins, whatever its
    // group.
    for (int i = 0; i < Count(); ++i)
        if ((Items(i)->TagID & 0xFFFF) == tagNumber)
            return Items(i);
    return nullptr;
}

TTagDef *TTagDefList::FindByName(const std::string &name) const
{
    // "Group.Tag" is split at the first dot; a name without a dot matches in any group.
    const size_t dot = name.find('.');
    const std::string groupPart = dot == std::string::npos ? std::string() : name.substr(0, dot);
    const std::string tagName = dot == std::string::npos ? name : name.substr(dot + 1);
    for (int i = 0; i < Count(); ++i) {
        TTagDef *definition = Items(i);
        if (!CompareTextIgnoreCase(definition->Name, tagName))
            continue;
        // The group part may be either the group's name or its description, and both compare
        // ignoring case.
        if (groupPart.empty() || CompareTextIgnoreCase(GroupNames[definition->Group], groupPart) ||
            CompareTextIgnoreCase(GroupDescriptions[definition->Group], groupPart))
            return definition;
    }
    return nullptr;
}

int TTagDefList::IndexOfParent(uint32_t tagID) const
{
    // A parent is the item whose tag number, the low 16 bits, equals the upper half of the TagID;
    // the first such item is used.
    const uint32_t parent = tagID >> 16;
    for (int i = 0; i < Count(); ++i)
        if ((Items(i)->TagID & 0xFFFF) == parent)
            return i;
    return -1;
}

TTagGroup TTagDefList::GroupOfTagID(uint32_t tagID) const
{
    // Walks the parent chain through the definitions.
    return GroupOfTagIDIn(
        tagID, Count(), [this](uint32_t id) { return IndexOfParent(id); },
        [this](int index) { return Items(index)->TagID; });
}

// ---------------------------------------------------------------------------- TTagList

int TTagList::IndexOfTagID(uint32_t tagID) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->TagID() == tagID)
            return i;
    return -1;
}

int TTagList::IndexOfParent(uint32_t tagID) const
{
    const uint32_t parent = tagID >> 16;
    for (int i = 0; i < Count(); ++i)
        if ((Items(i)->TagID() & 0xFFFF) == parent)
            return i;
    return -1;
}

TTagGroup TTagList::GroupOfTagID(uint32_t tagID) const
{
    // The same walk, through the tags of this list.
    return GroupOfTagIDIn(
        tagID, Count(), [this](uint32_t id) { return IndexOfParent(id); },
        [this](int index) { return Items(index)->TagID(); });
}
