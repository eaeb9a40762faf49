/*
 * Gives tags whose text or number form differs from their stored bytes their own conversions, and
 * collects the tags of one image in TExifData. TExifData keeps a tag list and a TagIndex beside
 * it. Every add, replace and delete goes through methods that keep the two in step, so a lookup by
 * ID is one map search. Reading is bracketed by BeginReading and EndReading, and the outermost
 * EndReading adds a derived 35 mm focal length. Thumbnail bytes are held apart from the tags and,
 * on request, described by tags when loaded.
 */
#include "fpeExifData.h"

#include "Format.h"
#include "NumberText.h"
#include "TextConversion.h"
#include "fpeUtils.h"
#include "fpestrconsts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace fpestrconsts;

namespace {

bool StartsWith(const std::vector<uint8_t> &data, const char *prefix, size_t length)
{
    // Compares raw bytes, so a prefix may contain zero bytes, as the eight-zero user-comment
    // prefix does.
    return data.size() >= length && std::memcmp(data.data(), prefix, length) == 0;
}

// 16-bit units from byte pairs in the given order; an odd last byte is dropped.
std::u16string UnitsFromBytes(const std::vector<uint8_t> &data, size_t start, bool bigEndian)
{
    std::u16string units;
    // The bound `i + 1 < size` keeps each pair whole: 5 bytes from start 0 give units from bytes
    // 0-1 and 2-3, and byte 4 is dropped.
    for (size_t i = start; i + 1 < data.size(); i += 2)
        units += static_cast<char16_t>(bigEndian ? (data[i] << 8) | data[i + 1] : data[i] | (data[i + 1] << 8));
    return units;
}

TTagDef MakerNoteDefinition(uint32_t tagID, const std::string &name, TTagType tagType, int32_t count,
                            const std::string &lookupList, const std::string &formatString)
{
    TTagDef definition;
    definition.TagID = tagID;
    definition.Group = tgExifMakerNote;
    definition.Name = name;
    definition.TagType = tagType;
    // The count is narrowed to 16 bits in the definition.
    definition.Count = static_cast<uint16_t>(count);
    definition.LookupList = lookupList;
    definition.FormatString = formatString;
    return definition;
}

TTagType RequireIntegerType(TTagType tagType)
{
    if (!IsIntegerType(tagType))
        throw EFpExif(rsTagTypeNotAllowedForMakerNoteIntegerTag());
    return tagType;
}

TTagType RequireRationalType(TTagType tagType)
{
    if (tagType != ttURational && tagType != ttSRational)
        throw EFpExif(rsTagTypeNotAllowedForMakerNoteFloatTag());
    return tagType;
}

TTagOptions MakerNoteOptions(TTagOptions options)
{
    // Maker-note tags are always read-only and volatile, whatever options the caller passes.
    return options + toReadOnly + toVolatile;
}

} // namespace

// ---------------------------------------------------------------------------- TVersionTag

std::string TVersionTag::GetAsString() const
{
    std::string text;
    // For ttUInt8 each byte is a digit value, shown as its character by adding 48 ('0'): bytes
    // 0,2,3,0 give "0230". For other types the bytes are already characters.
    for (uint8_t byte : rawData_)
        text += static_cast<char>(TagType() == ttUInt8 ? 48 + byte : byte);
    return text;
}

void TVersionTag::SetAsString(const std::string &value)
{
    rawData_.clear();
    for (char c : value)
        rawData_.push_back(static_cast<uint8_t>(TagType() == ttUInt8 ? c - 48 : c));
    count_ = static_cast<int32_t>(value.size());
}

// ---------------------------------------------------------------------------- TComponentsConfigTag

namespace {

// Index 0 is empty so that codes 1 to 6 index the names directly. Any other byte is skipped when
// reading.
constexpr const char *ComponentNames[7] = {"", "Y", "Cb", "Cr", "R", "G", "B"};

} // namespace

std::string TComponentsConfigTag::GetAsString() const
{
    std::string text;
    // At most the first four bytes count: bytes 1,2,3,0 give "YCbCr".
    for (size_t i = 0; i < rawData_.size() && i < 4; ++i)
        if (rawData_[i] >= 1 && rawData_[i] <= 6)
            text += ComponentNames[rawData_[i]];
    return text;
}

void TComponentsConfigTag::SetAsString(const std::string &value)
{
    rawData_.resize(4);
    count_ = 4;
    // A capital letter starts a new word and a space ends one, so "YCbCr" splits into Y, Cb and Cr
    // and stores codes 1, 2 and 3. Words that match no name are dropped, and at most four codes
    // are placed.
    size_t position = 0;
    std::string word;
    const auto endWord = [&] {
        for (uint8_t code = 1; code <= 6 && !word.empty(); ++code)
            if (word == ComponentNames[code] && position < 4) {
                rawData_[position++] = code;
                break;
            }
        word.clear();
    };
    // The appended space makes the last word end, so it is stored too.
    for (char c : SplitIntoWords(value) + " ") {
        if (c >= 'A' && c <= 'Z') {
            endWord();
            word = c;
        } else if (c == ' ') {
            endWord();
        } else {
            word += c;
        }
    }
}

// ---------------------------------------------------------------------------- TDateTimeTag

TDateTime TDateTimeTag::DateTimeValue() const
{
    // The stored text is in the "yyyy:mm:dd hh:nn:ss" form that SetDateTime writes. Text of only
    // 10 characters is read as a date at midnight.
    std::string text = TStringTag::GetAsString();
    if (text.size() == 10)
        text += " 00:00:00";
    if (text.size() < 19)
        return 0;
    int fields[6];
    // Fields are taken from fixed offsets, so separator characters are not checked. A field that
    // is no number, or a date or time that cannot be encoded, gives 0, which stands for no date.
    static constexpr size_t starts[6] = {0, 5, 8, 11, 14, 17};
    for (int i = 0; i < 6; ++i) {
        const size_t length = i == 0 ? 4 : 2;
        if (!TryStrToInt(std::string_view(text).substr(starts[i], length), fields[i]))
            return 0;
    }
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(fields[0], fields[1], fields[2], date) ||
        !TryEncodeTime(fields[3], fields[4], fields[5], 0, time))
        return 0;
    return ComposeDateTime(date, time);
}

std::string TDateTimeTag::DisplayPattern() const
{
    // A tag's own format string overrides the locale's short date plus long time.
    if (!FormatString().empty())
        return FormatString();
    return MetadataFormatSettings().ShortDateFormat + " " + MetadataFormatSettings().LongTimeFormat;
}

std::string TDateTimeTag::GetAsString() const
{
    const TDateTime value = DateTimeValue();
    std::string text = FormatDateTime(DisplayPattern(), value, MetadataFormatSettings());
    // No date at all shows as zeros rather than as the first day of the calendar.
    if (value == 0)
        for (char &c : text)
            if (c >= '1' && c <= '9')
                c = '0';
    return text;
}

void TDateTimeTag::SetAsString(const std::string &value)
{
    SetDateTime(ScanDateTime(DisplayPattern(), value, MetadataFormatSettings()));
}

void TDateTimeTag::SetDateTime(TDateTime value)
{
    TStringTag::SetAsString(FormatDateTime("yyyy:mm:dd hh:nn:ss", value, MetadataFormatSettings()));
}

void TDateTimeTag::AdjustDateTime(int days, int hours, int minutes, int seconds)
{
    // Computed in 64 bits: 25000 days alone are 2,160,000,000 seconds, beyond a 32-bit int.
    const int64_t totalSeconds = ((int64_t{days} * 24 + hours) * 60 + minutes) * 60 + seconds;
    SetDateTime(IncMilliseconds(DateTimeValue(), totalSeconds * 1000));
}

// ---------------------------------------------------------------------------- TGPSPositionTag

namespace {

// Degrees, minutes and seconds; missing trailing parts count as 0.
bool GpsParts(const TExifDoubleArray &values, double &degrees, double &minutes, double &seconds)
{
    if (values.empty())
        return false;
    degrees = values[0];
    minutes = values.size() > 1 ? values[1] : 0;
    seconds = values.size() > 2 ? values[2] : 0;
    return true;
}

} // namespace

double TGPSPositionTag::GetAsFloat() const
{
    double degrees = 0, minutes = 0, seconds = 0;
    if (!GpsParts(GetAsFloatArray(), degrees, minutes, seconds))
        return std::numeric_limits<double>::quiet_NaN();
    // Degrees 12, minutes 30, seconds 36 give 12 + 0.5 + 0.01 = 12.51.
    return degrees + minutes / 60 + seconds / 3600;
}

std::string TGPSPositionTag::GetAsString() const
{
    double degrees = 0, minutes = 0, seconds = 0;
    if (!GpsParts(GetAsFloatArray(), degrees, minutes, seconds))
        return std::string();
    if (FormatString().empty())
        return TFloatTag::GetAsString();
    // The pattern picks by position among degrees, minutes, seconds, decimal minutes and decimal
    // degrees.
    return Format(FormatString(),
                  {degrees, minutes, seconds, minutes + seconds / 60, degrees + minutes / 60 + seconds / 3600},
                  MetadataFormatSettings());
}

void TGPSPositionTag::SetAsFloat(double value)
{
    double degrees = 0, minutes = 0, seconds = 0;
    SplitGps(value, degrees, minutes, seconds);
    // The value is always stored as three parts.
    SetAsFloatArray({degrees, minutes, seconds});
}

void TGPSPositionTag::SetAsString(const std::string &value)
{
    // Empty text leaves the tag unchanged rather than clearing it.
    if (value.empty())
        return;
    double degrees = 0;
    if (!TryStrToGps(value, degrees))
        throw EFpExif(Format(rsInvalidGpsPosition(), {value}));
    SetAsFloat(degrees);
}

// ---------------------------------------------------------------------------- TExposureTimeTag

std::string TExposureTimeTag::GetAsString() const
{
    const double t = GetAsFloat();
    if (std::isnan(t))
        return std::string();
    if (t == 0)
        return "(manual)";
    const std::string &pattern = FormatString();
    if (!pattern.empty()) {
        // A pattern with ';' holds two patterns. The part before it is for times under one second
        // and receives the reciprocal; the part after it receives the time itself.
        const size_t semicolon = pattern.find(';');
        if (semicolon == std::string::npos)
            return Format(pattern, {t});
        return t < 1 ? Format(pattern.substr(0, semicolon), {1 / t}) : Format(pattern.substr(semicolon + 1), {t});
    }
    // Defaults: 0.004 gives "1/250s", 2.5 gives "2.5s", and 15 gives "15s".
    if (t < 1)
        return Format("1/%.0fs", {1 / t});
    if (t < 10)
        return Format("%.1fs", {t});
    return Format("%.0fs", {t});
}

void TExposureTimeTag::SetAsString(const std::string &value)
{
    std::string numerator;
    std::string denominator;
    bool slash = false;
    // Keeps only digits, '.' and ',' (read as '.'), and splits at '/'. "1/250" becomes the
    // rational 1/250, and "2,5" becomes 2.5 seconds. Text that parses as no number gives 0.
    for (char c : value) {
        if (c == '/')
            slash = true;
        else if ((c >= '0' && c <= '9') || c == '.' || c == ',')
            (slash ? denominator : numerator) += c == ',' ? '.' : c;
    }
    if (slash) {
        SetAsRational({StrToInt(numerator), StrToInt(denominator)});
        return;
    }
    double seconds = 0;
    if (!TryStrToFloat(numerator, seconds))
        seconds = 0;
    SetAsFloat(seconds);
}

// ---------------------------------------------------------------------------- TShutterSpeedTag

bool TShutterSpeedTag::GetRational(int index, TExifRational &value) const
{
    TExifRational stored;
    if (!TFloatTag::GetRational(index, stored))
        return false;
    // The most negative numerator is read as a zero exposure.
    if (stored.Numerator == std::numeric_limits<int32_t>::min()) {
        value = {0, 1};
        return true;
    }
    if (stored.Denominator == 0) {
        value = stored;
        return true;
    }
    // The stored value v means a time of 2^-v seconds: a stored 8/1 gives 1/256 s.
    const double seconds = std::pow(2.0, -static_cast<double>(stored.Numerator) / stored.Denominator);
    // An exposure time no 32-bit rational can hold is as unreadable as missing data.
    if (!InIntegerRange(seconds))
        return false;
    value = FloatToRational(seconds, 1E-9);
    return true;
}

void TShutterSpeedTag::SetFloat(int index, double value)
{
    // Stores -log2(time), so 1/256 s becomes 8.
    TFloatTag::SetFloat(index, -std::log2(value));
}

void TShutterSpeedTag::SetRational(int index, const TExifRational &value)
{
    SetFloat(index, static_cast<double>(value.Numerator) / value.Denominator);
}

// ---------------------------------------------------------------------------- TApertureTag

bool TApertureTag::GetFloat(int index, double &value) const
{
    TExifRational stored;
    if (!TFloatTag::GetRational(index, stored) || stored.Denominator == 0)
        return false;
    // The stored value a means an f-number of 2^(a/2): 4/1 gives f/4.
    value = std::pow(2.0, static_cast<double>(stored.Numerator) / stored.Denominator / 2);
    return true;
}

bool TApertureTag::GetRational(int index, TExifRational &value) const
{
    TExifRational stored;
    if (!TFloatTag::GetRational(index, stored))
        return false;
    if (stored.Denominator == 0) {
        value = stored;
        return true;
    }
    const double fNumber = std::pow(2.0, static_cast<double>(stored.Numerator) / stored.Denominator / 2);
    if (!InIntegerRange(fNumber))
        return false;
    value = FloatToRational(fNumber, 1E-9);
    return true;
}

void TApertureTag::SetFloat(int index, double value)
{
    // Stores 2·log2(f-number), so f/2.8 becomes about 2.97.
    TFloatTag::SetFloat(index, 2 * std::log2(value));
}

void TApertureTag::SetRational(int index, const TExifRational &value)
{
    SetFloat(index, static_cast<double>(value.Numerator) / value.Denominator);
}

// ---------------------------------------------------------------------------- TUserCommentTag

std::string TUserCommentTag::GetAsString() const
{
    static constexpr char zeros[8] = {};
    const auto textAfterPrefix = [this] {
        return rawData_.size() > 8 ? std::string(rawData_.begin() + 8, rawData_.end()) : std::string();
    };
    std::string text;
    // The first eight bytes name the encoding. "UNICODE" text is UTF-16 in the tag's byte order,
    // "ASCII" text is taken as it is, and eight zero bytes mean 8-bit text converted to UTF-8. Any
    // other prefix gives empty text.
    if (StartsWith(rawData_, "UNICODE", 7))
        text = Utf16ToUtf8(UnitsFromBytes(rawData_, 8, BigEndian()));
    else if (StartsWith(rawData_, "ASCII", 5))
        text = textAfterPrefix();
    else if (StartsWith(rawData_, "JIS", 3))
        throw EFpExif(rsJisUserCommentNotSupported());
    else if (StartsWith(rawData_, zeros, 8))
        text = EightBitTextToUtf8(textAfterPrefix());
    // Trailing NUL padding is trimmed.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

void TUserCommentTag::SetAsString(const std::string &value)
{
    rawData_.clear();
    // Empty text stores no bytes and a count of 0.
    if (!value.empty()) {
        bool ascii = true;
        // Text made only of bytes below 128 is stored under the ASCII prefix. Anything else is
        // stored as UTF-16 in the tag's byte order, matching GetAsString.
        for (char c : value)
            ascii = ascii && static_cast<uint8_t>(c) < 128;
        if (ascii) {
            static constexpr char prefix[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
            rawData_.assign(prefix, prefix + 8);
            rawData_.insert(rawData_.end(), value.begin(), value.end());
        } else {
            static constexpr char prefix[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
            rawData_.assign(prefix, prefix + 8);
            for (char16_t unit : Utf8ToUtf16(value)) {
                const uint8_t high = static_cast<uint8_t>(unit >> 8);
                const uint8_t low = static_cast<uint8_t>(unit);
                rawData_.push_back(BigEndian() ? high : low);
                rawData_.push_back(BigEndian() ? low : high);
            }
        }
    }
    count_ = static_cast<int32_t>(rawData_.size());
}

// ---------------------------------------------------------------------------- TXPTag

std::string TXPTag::GetAsString() const
{
    // Always read as little-endian UTF-16, whatever the tag's byte order.
    return Utf16ToUtf8(UnitsFromBytes(rawData_, 0, false));
}

// ---------------------------------------------------------------------------- maker-note tags

TMakerNoteStringTag::TMakerNoteStringTag(uint32_t tagID, int32_t index, const std::string &name,
                                         const std::vector<uint8_t> &bytes, int32_t count,
                                         const std::string &lookupList, TTagOptions options)
    : TStringTag(MakerNoteDefinition(tagID, name, ttString, count, lookupList, ""), MakerNoteOptions(options)),
      index_(index)
{
    // A negative count becomes 0. The bytes are cut or zero-padded to the count: count 4 with "AB"
    // gives 'A','B',0,0.
    count_ = count < 0 ? 0 : count;
    rawData_.assign(static_cast<size_t>(count_), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), rawData_.size()), rawData_.begin());
}

TMakerNoteIntegerTag::TMakerNoteIntegerTag(uint32_t tagID, int32_t index, const std::string &name, int32_t value,
                                           const std::string &lookupList, const std::string &formatString,
                                           TTagType tagType, TTagOptions options)
    : TIntegerTag(MakerNoteDefinition(tagID, name, RequireIntegerType(tagType), 1, lookupList, formatString),
                  MakerNoteOptions(options)),
      index_(index)
{
    count_ = 1;
    // The type is checked in the initializer, before the base is built, so a non-integer type
    // throws before any tag exists. The bytes are sized for one element.
    rawData_.assign(static_cast<size_t>(ElementSize()), 0);
    SetIntegerValue(0, value, false);
}

TMakerNoteFloatTag::TMakerNoteFloatTag(uint32_t tagID, int32_t index, const std::string &name,
                                       const std::string &formatString, double value, TTagType tagType,
                                       TTagOptions options)
    : TFloatTag(MakerNoteDefinition(tagID, name, RequireRationalType(tagType), 1, "", formatString),
                MakerNoteOptions(options)),
      index_(index)
{
    SetAsFloat(value);
}

// ---------------------------------------------------------------------------- TExifData

namespace {

// The high 16 bits are the parent tag number and the low 16 bits the tag's own number, as
// AddOrReplaceTag and ExportToStrings split IDs.
constexpr uint32_t FocalLengthIn35mmFilmID = 0x8769A405;

struct GpsCoordinateNames {
    const char *ValueTag;
    const char *ReferenceTag;
    const char *Positive;
    const char *Negative;
};

// GetGPSPosition and SetGPSPosition index this array by TGpsCoordType, so the entries must follow
// that enum's order. The altitude reference is numeric, 0 or 1.
constexpr GpsCoordinateNames GpsCoordinates[3] = {
    {"GPSLongitude", "GPSLongitudeRef", "E", "W"},
    {"GPSLatitude", "GPSLatitudeRef", "N", "S"},
    {"GPSAltitude", "GPSAltitudeRef", "0", "1"},
};

// Millimetres per resolution unit code (2 inches, 3 cm, 4 mm, 5 um); 0 for "None" and unknown codes.
double MillimetresPerUnit(int32_t unitCode)
{
    // Unit code 3 gives 10, so a resolution per centimetre divides into millimetres as 10 /
    // resolution.
    switch (unitCode) {
    case 2:
        return 25.4;
    case 3:
        return 10;
    case 4:
        return 1;
    case 5:
        return 0.001;
    default:
        return 0;
    }
}

} // namespace

void TExifData::TagIndex::Added(const TTag &tag, int index)
{
    // try_emplace keeps the first index of a repeated ID, so TagWithId finds the earliest tag. The
    // bitset records tag numbers regardless of parent; AddOrReplaceTag uses it to ask whether a
    // pointer tag exists.
    firstIndex_.try_emplace(tag.TagID(), index);
    tagNumbers_.set(tag.TagID() & 0xFFFF);
}

void TExifData::TagIndex::Rebuild(const TTagList &tags)
{
    // A full rebuild is needed after any delete, because later indices shift down.
    firstIndex_.clear();
    tagNumbers_.reset();
    for (int i = 0; i < tags.Count(); ++i)
        Added(*tags.Items(i), i);
}

int TExifData::TagIndex::IndexOf(uint32_t tagID) const
{
    const auto found = firstIndex_.find(tagID);
    return found == firstIndex_.end() ? -1 : found->second;
}

bool TExifData::TagIndex::HasTagNumber(uint16_t tagNumber) const
{
    return tagNumbers_.test(tagNumber);
}

TExifData::TExifData(bool bigEndian) : bigEndian_(bigEndian)
{
    FillExifTagDefinitions();
}

TExifData::~TExifData() = default;

void TExifData::Clear()
{
    tags_.Clear();
    index_.Rebuild(tags_);
}

TTagOptions TExifData::NewTagOptions() const
{
    TTagOptions options;
    // Export options are mapped onto the options of each new tag, together with the container's
    // byte order.
    if (exportOptions_.Contains(eoDecodeValue))
        options = options + toDecodeValue;
    if (exportOptions_.Contains(eoTruncateBinary))
        options = options + toTruncateBinary;
    if (exportOptions_.Contains(eoBinaryAsASCII))
        options = options + toBinaryAsASCII;
    if (bigEndian_)
        options = options + toBigEndian;
    return options;
}

int TExifData::AppendTag(std::unique_ptr<TTag> tag)
{
    // The reference is taken before the pointer is moved into the list.
    const TTag &added = *tag;
    const int index = tags_.Add(std::move(tag));
    index_.Added(added, index);
    return index;
}

void TExifData::ReplaceTagAt(int index, std::unique_ptr<TTag> tag)
{
    // The IDs are compared before the replace. Only a changed ID can make the index wrong; with
    // the same ID the index stays valid.
    const bool sameID = tags_.Items(index)->TagID() == tag->TagID();
    tags_.Replace(index, std::move(tag));
    if (!sameID)
        index_.Rebuild(tags_);
}

void TExifData::DeleteTagAt(int index)
{
    tags_.Delete(index);
    index_.Rebuild(tags_);
}

void TExifData::DeleteTagsOfGroup(TTagGroup group)
{
    // The loop walks backwards so that deleting does not shift the tags still to visit.
    for (int i = tags_.Count() - 1; i >= 0; --i)
        if (tags_.Items(i)->Group() == group)
            tags_.Delete(i);
    index_.Rebuild(tags_);
}

TTag *TExifData::TagWithId(uint32_t tagID) const
{
    const int index = index_.IndexOf(tagID);
    return index < 0 ? nullptr : tags_.Items(index);
}

TTag *TExifData::TagNamed(const std::string &name) const
{
    const size_t dot = name.find('.');
    // Without a dot, the first tag of any group whose name matches case-insensitively wins.
    if (dot == std::string::npos) {
        for (int i = 0; i < tags_.Count(); ++i)
            if (CompareTextIgnoreCase(tags_.Items(i)->Name(), name))
                return tags_.Items(i);
        return nullptr;
    }
    const std::string groupPart = name.substr(0, dot);
    const std::string tagName = name.substr(dot + 1);
    // With a dot, as in "Exif.FocalLength", the part before it may be a group name or a group
    // description. Groups are tried in enum order, so the first matching group that holds the tag
    // wins.
    for (int group = tgUnknown; group < TagGroupCount; ++group) {
        if (!CompareTextIgnoreCase(GroupNames[group], groupPart) &&
            !CompareTextIgnoreCase(GroupDescriptions[group], groupPart))
            continue;
        for (int i = 0; i < tags_.Count(); ++i) {
            TTag *tag = tags_.Items(i);
            if (tag->Group() == group && CompareTextIgnoreCase(tag->Name(), tagName))
                return tag;
        }
    }
    return nullptr;
}

TTag *TExifData::TagWithIdOrNew(uint32_t tagID)
{
    TTag *tag = TagWithId(tagID);
    // Returns nullptr when no definition is known for the ID.
    return tag ? tag : AddTagFromDef(FindExifTagDef(tagID));
}

TTag *TExifData::TagNamedOrNew(const std::string &name)
{
    TTag *tag = TagNamed(name);
    return tag ? tag : AddTagFromDef(FindExifTagDefByName(name));
}

TTag *TExifData::AddTagFromDef(const TTagDef *definition)
{
    if (!definition)
        return nullptr;
    const int index = AddOrReplaceTag(definition->TagClass->Create(*definition, NewTagOptions()));
    return index < 0 ? nullptr : tags_.Items(index);
}

int TExifData::AddOrReplaceTag(std::unique_ptr<TTag> tag)
{
    if (!tag)
        return -1;
    // An existing tag with the same ID is replaced in place, keeping its position.
    const int existing = index_.IndexOf(tag->TagID());
    if (existing >= 0) {
        ReplaceTagAt(existing, std::move(tag));
        return existing;
    }
    const uint16_t parent = static_cast<uint16_t>(tag->TagID() >> 16);
    // Parents 0x0001 and 0x0002 need no pointer tag. Any other parent needs a pointer tag whose
    // number is the parent. That pointer tag is added through this same method, so its own parent
    // chain is created first. The loop ends once that number is indexed; an unknown parent aborts
    // with -1.
    while (parent != 0x0001 && parent != 0x0002 && !index_.HasTagNumber(parent)) {
        const TTagDef *pointer = FindExifTagDefWithoutParent(parent);
        if (!pointer)
            return -1;
        TTagOptions options = bigEndian_ ? TTagOptions{toBigEndian} : TTagOptions{};
        if (pointer->ReadOnly)
            options = options + toReadOnly;
        if (AddOrReplaceTag(std::make_unique<TSubIFDTag>(*pointer, options)) < 0)
            return -1;
    }
    return AppendTag(std::move(tag));
}

void TExifData::ReplaceExisting(TTag *existing, std::unique_ptr<TTag> tag)
{
    // Nothing changes when either the new or the old tag is read-only.
    if ((tag && tag->ReadOnly()) || (existing && existing->ReadOnly()))
        return;
    if (!existing) {
        AddOrReplaceTag(std::move(tag));
        return;
    }
    const int index = tags_.IndexOf(existing);
    // A null tag deletes the existing one; a null tag with no existing one adds nothing.
    if (tag)
        ReplaceTagAt(index, std::move(tag));
    else
        DeleteTagAt(index);
}

void TExifData::ReplaceTagWithId(uint32_t tagID, std::unique_ptr<TTag> tag)
{
    ReplaceExisting(TagWithId(tagID), std::move(tag));
}

void TExifData::ReplaceTagNamed(const std::string &name, std::unique_ptr<TTag> tag)
{
    ReplaceExisting(TagNamed(name), std::move(tag));
}

bool TExifData::HasTagsOfGroup(TTagGroup group) const
{
    for (int i = 0; i < tags_.Count(); ++i)
        if (tags_.Items(i)->Group() == group)
            return true;
    return false;
}

int32_t TExifData::ImageWidth() const
{
    // The primary ImageWidth is preferred, then the Exif group's ExifImageWidth. With neither, the
    // result is 0.
    const TTag *tag = TagNamed("ImageWidth");
    if (!tag)
        tag = TagNamed("Exif.ExifImageWidth");
    return tag ? tag->GetAsInteger() : 0;
}

int32_t TExifData::ImageHeight() const
{
    const TTag *tag = TagNamed("ImageHeight");
    if (!tag)
        tag = TagNamed("Exif.ExifImageHeight");
    return tag ? tag->GetAsInteger() : 0;
}

TExifOrientation TExifData::Orientation() const
{
    const TTag *tag = TagNamed("Orientation");
    if (!tag)
        return eoUnknown;
    const int32_t value = tag->GetAsInteger();
    // Values outside eoNormal to eoRotate270 read as eoUnknown.
    return value >= eoNormal && value <= eoRotate270 ? static_cast<TExifOrientation>(value) : eoUnknown;
}

double TExifData::GetGPSPosition(TGpsCoordType kind) const
{
    const GpsCoordinateNames &names = GpsCoordinates[kind];
    const TTag *valueTag = TagNamed(names.ValueTag);
    // A missing value tag gives NaN. A missing reference tag leaves the value unsigned.
    if (!valueTag)
        return std::numeric_limits<double>::quiet_NaN();
    double value = valueTag->GetAsFloat();
    const TTag *reference = TagNamed(names.ReferenceTag);
    if (!reference)
        return value;
    // Altitude reference 1 makes the value negative. For latitude and longitude the reference
    // text's first character is compared with 'S' or 'W': 12.51 with "S" gives -12.51.
    if (kind == ctAltitude) {
        if (reference->GetAsInteger() == 1)
            value = -value;
    } else {
        const std::string text = reference->GetAsString();
        if (!text.empty() && text[0] == names.Negative[0])
            value = -value;
    }
    return value;
}

void TExifData::SetGPSPosition(TGpsCoordType kind, double value)
{
    const GpsCoordinateNames &names = GpsCoordinates[kind];
    // NaN counts as negative. Only the magnitude is stored, and the sign goes into the reference:
    // a latitude of -12.51 stores 12.51 and "S".
    const bool negative = value < 0 || std::isnan(value);
    if (TTag *valueTag = TagNamedOrNew(names.ValueTag))
        valueTag->SetAsFloat(std::fabs(value));
    TTag *reference = TagNamedOrNew(names.ReferenceTag);
    if (!reference)
        return;
    if (kind == ctAltitude)
        reference->SetAsInteger(negative ? 1 : 0);
    else
        reference->SetAsString(negative ? names.Negative : names.Positive);
}

void TExifData::LoadThumbnailFromStream(TStream &stream, int64_t size, bool updateTags)
{
    thumbnail_.clear();
    if (updateTags)
        DeleteTagsOfGroup(tgExifThumbnail);
    // A negative size means the stream's whole Size().
    const int64_t count = size < 0 ? stream.Size() : size;
    // The size probe looks at the thumbnail's own bytes only: what follows them in the file is no part of
    // it, and a probe that walked on would read the rest of the file for every thumbnail.
    const int64_t start = stream.Position();
    // At most one byte more than MaxThumbnailSize is read, enough to tell an oversized thumbnail
    // without reading all of it.
    std::vector<uint8_t> bytes = stream.ReadAll(std::min<int64_t>(count, MaxThumbnailSize + 1));
    int width = 0;
    int height = 0;
    TReadOnlyMemoryStream ownBytes(bytes);
    // The checks run in order: not a JPEG, then too large, then cut short. The first two restore
    // the stream position before throwing.
    if (!GetJpegImageSize(ownBytes, width, height)) {
        stream.SetPosition(start);
        throw EFpExif(rsOnlyJpegThumbnails());
    }
    if (count > MaxThumbnailSize) {
        stream.SetPosition(start);
        throw EFpExif(rsThumbnailTooLarge());
    }
    if (static_cast<int64_t>(bytes.size()) < count)
        throw EFpExif(rsCouldNotReadThumbnail());
    thumbnail_ = std::move(bytes);
    if (!updateTags)
        return;
    // Sets five tags under parent 0x0002 to 6, the width, the height, 0 and the byte count. Each
    // is created from its definition when missing.
    TagWithIdOrNew(0x00020103)->SetAsInteger(6);
    TagWithIdOrNew(0x00020100)->SetAsInteger(width);
    TagWithIdOrNew(0x00020101)->SetAsInteger(height);
    TagWithIdOrNew(0x00020201)->SetAsInteger(0);
    TagWithIdOrNew(0x00020202)->SetAsInteger(static_cast<int32_t>(count));
}

void TExifData::RemoveThumbnail()
{
    thumbnail_.clear();
    DeleteTagsOfGroup(tgExifThumbnail);
}

void TExifData::SaveThumbnailToStream(TStream &stream) const
{
    if (thumbnail_.empty())
        return;
    const auto size = static_cast<int64_t>(thumbnail_.size());
    // A short write throws; an empty thumbnail writes nothing.
    if (stream.Write(thumbnail_.data(), size) < size)
        throw EFpExif(rsErrorWritingThumbnail());
}

void TExifData::ExportToStrings(std::vector<std::string> &list, const std::string &separator, TTagGroup group) const
{
    // tgUnknown exports all six groups in this fixed order.
    if (group == tgUnknown) {
        for (TTagGroup each : {tgExifPrimary, tgExifThumbnail, tgExifSub, tgExifGps, tgExifInterop, tgExifMakerNote})
            ExportToStrings(list, separator, each);
        return;
    }
    if (!HasTagsOfGroup(group))
        return;
    // A blank line separates a group from earlier output.
    if (!list.empty())
        list.emplace_back();
    list.push_back(std::string("*** ") + GroupDescriptions[group] + " ***");
    const bool decimalID = exportOptions_.Contains(eoShowDecimalTagID);
    const bool hexID = exportOptions_.Contains(eoShowHexTagID);
    for (int i = 0; i < tags_.Count(); ++i) {
        const TTag *tag = tags_.Items(i);
        if (tag->Group() != group)
            continue;
        const std::string value = tag->GetAsString();
        // Tags with empty text are left out.
        if (value.empty())
            continue;
        std::string caption = tag->GetDescription();
        const uint32_t parent = tag->TagID() >> 16;
        const uint32_t number = tag->TagID() & 0xFFFF;
        // An ID prefix is added only when exactly one of the two options is set. ID 0x8769A405
        // shows as "[34665 41989]" in decimal and "[$8769 a405]" in hex.
        if (decimalID && !hexID)
            caption = Format("[%d %d] %s", {parent, number, caption});
        else if (hexID && !decimalID)
            caption = Format("[$%.4x %.4x] %s", {parent, number, caption});
        list.push_back(caption + separator + value);
    }
}

void TExifData::SetExportOptions(TExportOptions options)
{
    const TExportOptions valueOptions{eoDecodeValue, eoTruncateBinary, eoBinaryAsASCII};
    // Existing tags are updated only when one of the three value options changed; other option
    // changes only take effect for tags made later.
    const bool changed = (options.Bits() & valueOptions.Bits()) != (exportOptions_.Bits() & valueOptions.Bits());
    exportOptions_ = options;
    if (!changed)
        return;
    for (int i = 0; i < tags_.Count(); ++i) {
        TTag *tag = tags_.Items(i);
        tag->SetDecodeValue(options.Contains(eoDecodeValue));
        tag->SetTruncateBinary(options.Contains(eoTruncateBinary));
        tag->SetBinaryAsASCII(options.Contains(eoBinaryAsASCII));
    }
}

void TExifData::BeginReading()
{
    // Reads may nest; only the outermost begin calls OnBeginReading.
    if (++readingDepth_ == 1 && OnBeginReading)
        OnBeginReading();
}

void TExifData::EndReading()
{
    // An unmatched end is ignored, so the depth never goes below 0.
    if (readingDepth_ == 0)
        return;
    if (--readingDepth_ > 0)
        return;
    // The derived tag is added before OnEndReading, so the handler sees it.
    AddDerivedFocalLengthIn35mmFilm();
    if (OnEndReading)
        OnEndReading();
}

// Cameras that do not store the 35 mm equivalent still give the sensor size through
// the focal-plane resolutions; the value is rounded to whole millimetres, as cameras
// store it, and never written back.
void TExifData::AddDerivedFocalLengthIn35mmFilm()
{
    try {
        if (tags_.Count() == 0 || TagWithId(FocalLengthIn35mmFilmID))
            return;
        const TTag *focalLength = TagNamed("Exif.FocalLength");
        const TTag *unit = TagNamed("Exif.FocalPlaneResolutionUnit");
        if (!unit)
            unit = TagNamed("ResolutionUnit");
        const TTag *xResolution = TagNamed("Exif.FocalPlaneXResolution");
        const TTag *yResolution = TagNamed("Exif.FocalPlaneYResolution");
        if (!focalLength || !unit || !xResolution || !yResolution)
            return;
        // Example: unit 3 (cm), resolutions 2000 per cm, 6000 by 4000 pixels. The sensor is 30 by
        // 20 mm with a diagonal of 36.06 mm. A 50 mm focal length then gives 50 · 43.27 / 36.06 =
        // 60.
        const double millimetres = MillimetresPerUnit(unit->GetAsInteger());
        const double focal = focalLength->GetAsFloat();
        const double xRes = xResolution->GetAsFloat();
        const double yRes = yResolution->GetAsFloat();
        const double width = ImageWidth();
        const double height = ImageHeight();
        if (!(millimetres > 0 && focal > 0 && xRes > 0 && yRes > 0 && width > 0 && height > 0))
            return;
        const double diagonal = std::hypot(width * millimetres / xRes, height * millimetres / yRes);
        // 43.2666… is sqrt(36² + 24²), the diagonal of the 36 by 24 mm frame.
        const double equivalent = std::round(focal * 43.266615305567871518 / diagonal);
        // Results outside 1 to 65535 are dropped.
        if (!(equivalent >= 1 && equivalent <= 65535))
            return;
        auto tag = std::make_unique<TFloatTag>(*FindExifTagDef(FocalLengthIn35mmFilmID),
                                               NewTagOptions() + toReadOnly + toVolatile);
        // The tag is stored as an unsigned rational, read-only and volatile.
        tag->SetTagType(ttURational);
        tag->SetAsFloat(equivalent);
        AddOrReplaceTag(std::move(tag));
    } catch (const Exception &) {
        // A tag of an unexpected type gives no derived value.
    }
}

int TExifData::AddMakerNoteStringTag(int32_t index, uint32_t tagID, const std::string &name,
                                     const std::vector<uint8_t> &bytes, int32_t count, const std::string &lookupList)
{
    // Maker-note tags are appended directly, bypassing AddOrReplaceTag. Repeated IDs are therefore
    // all kept, with the index pointing at the first, and no pointer tags are created.
    return AppendTag(
        std::make_unique<TMakerNoteStringTag>(tagID, index, name, bytes, count, lookupList, NewTagOptions()));
}

int TExifData::AddMakerNoteIntegerTag(int32_t index, uint32_t tagID, const std::string &name, int32_t value,
                                      const std::string &lookupList, const std::string &formatString, TTagType tagType)
{
    return AppendTag(std::make_unique<TMakerNoteIntegerTag>(tagID, index, name, value, lookupList, formatString,
                                                            tagType, NewTagOptions()));
}

int TExifData::AddMakerNoteFloatTag(int32_t index, uint32_t tagID, const std::string &name,
                                    const std::string &formatString, TTagType tagType, double value)
{
    return AppendTag(
        std::make_unique<TMakerNoteFloatTag>(tagID, index, name, formatString, value, tagType, NewTagOptions()));
}
