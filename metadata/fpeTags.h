#pragma once

#include "FormatSettings.h"
#include "ObjectList.h"
#include "fpeGlobal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Tags: one typed value or array of values each, kept as raw bytes in the byte order
// of the file they came from and converted on demand.

class TTag;
struct TTagDef;

// The number and date conventions of all metadata texts: "." as decimal point,
// "," between values, dates "yyyy-mm-dd", times "hh:nn:ss", whatever the locale.
const TFormatSettings &MetadataFormatSettings();

// A tag class as a value: its name and its constructor from a definition.
struct TTagClassInfo {
    const char *ClassName;
    std::unique_ptr<TTag> (*Create)(const TTagDef &definition, TTagOptions options);
};
using TTagClass = const TTagClassInfo *;

template <typename T> TTagClass TagClassOf()
{
    static const TTagClassInfo info{T::ClassName, [](const TTagDef &definition, TTagOptions options) {
                                        return std::unique_ptr<TTag>(std::make_unique<T>(definition, options));
                                    }};
    return &info;
}

// One known tag.
struct TTagDef {
    uint32_t TagID = 0;
    TTagGroup Group = tgUnknown;
    std::string Name;
    std::string Description;
    TTagType TagType = ttUInt8;
    uint16_t Count = 0;
    std::string LookupList;
    std::string FormatString;
    TTagClass TagClass = nullptr;
    bool ReadOnly = false;
};

class TTag {
public:
    static constexpr const char *ClassName = "TTag";

    // Copies the definition's identity, type, count, format and lookup list; the data starts empty.
    TTag(const TTagDef &definition, TTagOptions options);
    virtual ~TTag() = default;
    TTag(const TTag &) = delete;
    TTag &operator=(const TTag &) = delete;

    // A tag of the definition's class: big-endian when asked, read-only when the definition is.
    static std::unique_ptr<TTag> CreateFromDef(const TTagDef &definition, bool bigEndian);

    virtual double GetAsFloat() const;
    virtual TExifDoubleArray GetAsFloatArray() const;
    virtual int32_t GetAsInteger() const;
    virtual TExifIntegerArray GetAsIntegerArray() const;
    virtual TExifRational GetAsRational() const;
    virtual TExifRationalArray GetAsRationalArray() const;
    virtual std::string GetAsString() const;
    virtual void SetAsFloat(double value);
    virtual void SetAsFloatArray(const TExifDoubleArray &values);
    virtual void SetAsInteger(int32_t value);
    virtual void SetAsIntegerArray(const TExifIntegerArray &values);
    virtual void SetAsRational(const TExifRational &value);
    virtual void SetAsRationalArray(const TExifRationalArray &values);
    virtual void SetAsString(const std::string &value);

    uint32_t TagID() const { return tagID_; }
    const std::string &Description() const { return description_; }
    TTagGroup Group() const { return group_; }
    const std::string &Name() const { return name_; }
    TTagType TagType() const { return tagType_; }
    int32_t Count() const { return count_; }
    const std::vector<uint8_t> &RawData() const { return rawData_; }
    const std::string &FormatString() const { return formatString_; }
    const std::string &LookupList() const { return lookupList_; }
    char ListSeparator() const { return listSeparator_; }
    TTagOptions Options() const { return options_; }

    bool BigEndian() const { return options_.Contains(toBigEndian); }
    bool DecodeValue() const { return options_.Contains(toDecodeValue); }
    bool ReadOnly() const { return options_.Contains(toReadOnly); }
    bool TruncateBinary() const { return options_.Contains(toTruncateBinary); }
    bool BinaryAsASCII() const { return options_.Contains(toBinaryAsASCII); }
    bool Volatile() const { return options_.Contains(toVolatile); }
    void SetDecodeValue(bool on) { SetOption(toDecodeValue, on); }
    void SetTruncateBinary(bool on) { SetOption(toTruncateBinary, on); }
    void SetBinaryAsASCII(bool on) { SetOption(toBinaryAsASCII, on); }

    // The description, else the name split into words, else "Unknown".
    std::string GetDescription() const;
    bool HasData() const { return !rawData_.empty(); }
    // Takes a copy of the bytes; the count becomes the number of whole elements.
    void SetRawData(std::vector<uint8_t> bytes);
    // What a file says about the value, which may differ from the definition.
    void SetTagType(TTagType tagType) { tagType_ = tagType; }
    void SetCount(int32_t count) { count_ = count; }

    // The list's text for the code, or the code itself.
    std::string Lookup(const std::string &code, const std::string &list, TLookupCompareFunc compare) const;
    // The code whose text matches (ignoring case), or an empty text.
    std::string ReverseLookup(const std::string &text, const std::string &list) const;

protected:
    int ElementSize() const { return TagElementSize(tagType_); }
    // Number of whole elements the data holds.
    int ElementsInData() const;
    // Where element `index` starts; false when the data does not hold all of it.
    bool ElementOffset(int index, size_t &offset) const;
    // An unsigned value of `size` bytes (1, 2 or 4) at `offset` in the tag's byte order;
    // the caller has checked the bounds.
    uint32_t ReadUnsigned(size_t offset, int size) const;
    // Stores the low `size` bytes of `value` at `offset`, growing the data when it is too short.
    void WriteUnsigned(size_t offset, uint32_t value, int size);
    void SetOption(TTagOption option, bool on) { options_ = on ? options_ + option : options_ - option; }
    [[noreturn]] void RaiseWithName(const std::string &message) const;

    int32_t count_ = 0;
    std::vector<uint8_t> rawData_;

private:
    uint32_t tagID_;
    std::string description_;
    TTagGroup group_;
    std::string name_;
    TTagType tagType_;
    std::string formatString_;
    std::string lookupList_;
    char listSeparator_;
    TTagOptions options_;
};

class TNumericTag : public TTag {
public:
    static constexpr const char *ClassName = "TNumericTag";
    using TTag::TTag;
};

// 8-, 16- and 32-bit integers, signed and unsigned.
class TIntegerTag : public TNumericTag {
public:
    static constexpr const char *ClassName = "TIntegerTag";
    using TNumericTag::TNumericTag;

    double GetAsFloat() const override;
    TExifDoubleArray GetAsFloatArray() const override;
    int32_t GetAsInteger() const override;
    TExifIntegerArray GetAsIntegerArray() const override;
    TExifRational GetAsRational() const override;
    TExifRationalArray GetAsRationalArray() const override;
    std::string GetAsString() const override;
    void SetAsInteger(int32_t value) override;
    void SetAsIntegerArray(const TExifIntegerArray &values) override;
    void SetAsString(const std::string &value) override;

    // Element `index`; false when the data does not hold it or the type is no integer type.
    bool GetIntegerValue(int index, int32_t &value) const;
    // Raises when `check` is set and the value does not fit the type.
    void SetIntegerValue(int index, int32_t value, bool check);

protected:
    // A decimal integer, or a text of the lookup list standing for its code.
    int32_t ParseIntegerItem(const std::string &item) const;
};

// Rationals (and 32-bit integers read as n/1).
class TFloatTag : public TNumericTag {
public:
    static constexpr const char *ClassName = "TFloatTag";
    using TNumericTag::TNumericTag;

    double GetAsFloat() const override;
    TExifDoubleArray GetAsFloatArray() const override;
    int32_t GetAsInteger() const override;
    TExifIntegerArray GetAsIntegerArray() const override;
    TExifRational GetAsRational() const override;
    TExifRationalArray GetAsRationalArray() const override;
    std::string GetAsString() const override;
    void SetAsFloat(double value) override;
    void SetAsFloatArray(const TExifDoubleArray &values) override;
    void SetAsInteger(int32_t value) override;
    void SetAsIntegerArray(const TExifIntegerArray &values) override;
    void SetAsRational(const TExifRational &value) override;
    void SetAsRationalArray(const TExifRationalArray &values) override;
    void SetAsString(const std::string &value) override;

    virtual bool GetFloat(int index, double &value) const;
    virtual bool GetRational(int index, TExifRational &value) const;
    virtual void SetFloat(int index, double value);
    virtual void SetRational(int index, const TExifRational &value);

    // The nearest integer when `value` lies within 1E-6 of it, else the value itself.
    static double IsNearInteger(double value);

protected:
    // Stores a rational as it is, without the conversions derived classes add.
    void WriteRational(int index, const TExifRational &value);
    double ParseFloatItem(const std::string &item) const;
};

// Text; trailing NULs are not part of the value.
class TStringTag : public TTag {
public:
    static constexpr const char *ClassName = "TStringTag";
    using TTag::TTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;
};

// Bytes, listed as numbers or as characters.
class TBinaryTag : public TTag {
public:
    static constexpr const char *ClassName = "TBinaryTag";
    using TTag::TTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;

    static char PrintableChar(uint8_t byte);
};

// An offset counted from the TIFF header at `TiffHeaderOffset` in the stream.
class TOffsetTag : public TIntegerTag {
public:
    static constexpr const char *ClassName = "TOffsetTag";
    using TIntegerTag::TIntegerTag;

    int64_t TiffHeaderOffset() const { return tiffHeaderOffset_; }
    void SetTiffHeaderOffset(int64_t offset) { tiffHeaderOffset_ = offset; }

private:
    int64_t tiffHeaderOffset_ = 0;
};

// The pointer to a sub-directory: always read-only, and new ones hold the value 0.
class TSubIFDTag : public TOffsetTag {
public:
    static constexpr const char *ClassName = "TSubIFDTag";
    TSubIFDTag(const TTagDef &definition, TTagOptions options);
};

// Marks the maker-note block.
class TMakerNoteTag : public TBinaryTag {
public:
    static constexpr const char *ClassName = "TMakerNoteTag";
    using TBinaryTag::TBinaryTag;
};

class TTagDefList : public TObjectList<TTagDef> {
public:
    // Raises EFpExif for a type no class is known for when `tagClass` is none.
    TTagDef *AddTag(uint32_t tagID, const std::string &name, TTagType tagType, uint16_t count,
                    const std::string &description, const std::string &lookupList, const std::string &formatString,
                    TTagClass tagClass, bool readOnly);

    TTagDef *AddUInt8Tag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                         const std::string &description = "", const std::string &lookupList = "",
                         const std::string &formatString = "", TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddUInt16Tag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                          const std::string &description = "", const std::string &lookupList = "",
                          const std::string &formatString = "", TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddUInt32Tag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                          const std::string &description = "", const std::string &lookupList = "",
                          const std::string &formatString = "", TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddSInt16Tag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                          const std::string &description = "", const std::string &lookupList = "",
                          const std::string &formatString = "", TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddSInt32Tag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                          const std::string &description = "", const std::string &lookupList = "",
                          const std::string &formatString = "", TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddURationalTag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                             const std::string &description = "", const std::string &lookupList = "",
                             const std::string &formatString = "", TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddSRationalTag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                             const std::string &description = "", const std::string &lookupList = "",
                             const std::string &formatString = "", TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddBinaryTag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                          const std::string &description = "", const std::string &lookupList = "",
                          const std::string &formatString = "", TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddStringTag(uint32_t tagID, const std::string &name, uint16_t count = 1,
                          const std::string &description = "", const std::string &lookupList = "",
                          TTagClass tagClass = nullptr, bool readOnly = false);
    TTagDef *AddIFDTag(uint32_t tagID, const std::string &name, const std::string &description = "",
                       TTagClass tagClass = nullptr, bool readOnly = false);

    // None (nullptr) when nothing matches.
    TTagDef *FindByID(uint32_t tagID) const;
    TTagDef *FindByTagNumber(uint16_t tagNumber) const;
    // "Name" or "group.Name", the group by its short name or description; ASCII case ignored.
    TTagDef *FindByName(const std::string &name) const;
    // Index of the first definition whose tag number is the TagID's parent, or -1.
    int IndexOfParent(uint32_t tagID) const;
    virtual TTagGroup GroupOfTagID(uint32_t tagID) const;
};

class TTagList : public TObjectList<TTag> {
public:
    int IndexOfTagID(uint32_t tagID) const;
    int IndexOfParent(uint32_t tagID) const;
    virtual TTagGroup GroupOfTagID(uint32_t tagID) const;
};
