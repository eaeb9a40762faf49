#pragma once

#include "ObjectList.h"
#include "fpeTags.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// IPTC datasets: the table of the known ones, their tag classes and the container
// a JPEG's APP13 segment or a TIFF's IPTC tag is read into.

// The TIFF tag number that holds IPTC data, then the record and dataset number.
constexpr uint32_t IptcTagID(int record, int dataset)
{
    return 0x83BB0000u | (static_cast<uint32_t>(record) << 8) | static_cast<uint32_t>(dataset);
}

// The CodedCharacterSet value that announces UTF-8 texts.
inline const std::string IptcUtf8Escape = "\x1B%G";

// The process-wide definition list: emptied and filled again on every call that could
// change it, that is on the first and after a change of the installed translation.
void FillIptcTagDefinitions();
// How many times the list was built, for tests.
int64_t IptcTagDefinitionFills();
// Both fill the list when it does not exist yet; none (nullptr) when nothing matches.
const TTagDef *FindIptcTagDef(uint32_t tagID);
const TTagDef *FindIptcTagDefByName(const std::string &name);
void FreeIptcTagDefs();

// A text dataset; the definition's count is the longest value in bytes.
class TIptcStringTag : public TStringTag {
public:
    static constexpr const char *ClassName = "TIptcStringTag";
    TIptcStringTag(const TTagDef &definition, TTagOptions options);

    int32_t MaxLength() const { return maxLength_; }
    void SetMaxLength(int32_t maxLength) { maxLength_ = maxLength; }

    // Keeps the text exactly as a file wrote it, past the conversions of SetAsString.
    void SetAsWritten(const std::string &text)
    {
        textBytesWritten_ += static_cast<int64_t>(text.size());
        TStringTag::SetAsString(text);
    }

    // Bytes written into the stored texts of IPTC tags since the program started, for tests.
    static int64_t TextBytesWritten() { return textBytesWritten_; }

protected:
    // The stored text without its terminating NULs.
    std::string StoredText() const;

    static inline int64_t textBytesWritten_ = 0;

private:
    int32_t maxLength_;
};

// ESC "%G" announces UTF-8 and shows as "UTF8"; other sequences show character by character.
class TIptcCodedCharacterSetTag : public TIptcStringTag {
public:
    static constexpr const char *ClassName = "TIptcCodedCharacterSetTag";
    using TIptcStringTag::TIptcStringTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;
};

// A repeatable dataset: every value kept, shown joined by ", ".
class TIptcMultiStringTag : public TIptcStringTag {
public:
    static constexpr const char *ClassName = "TIptcMultiStringTag";
    // Between the values in the stored text; a value never holds it, while ", " may be part of one.
    static constexpr char ValueSeparator = '\x01';
    using TIptcStringTag::TIptcStringTag;

    std::string GetAsString() const override;
    // Splits at ", ": use AddString for a value that holds ", " itself.
    void SetAsString(const std::string &value) override;
    // Appends one value, cut to MaxLength bytes without splitting a UTF-8 character.
    virtual void AddString(const std::string &value);
};

class TIptcObjectAttrTag : public TIptcMultiStringTag {
public:
    static constexpr const char *ClassName = "TIptcObjectAttrTag";
    using TIptcMultiStringTag::TIptcMultiStringTag;
};

// One digit 0 to 9, or nothing.
class TIptcUrgencyTag : public TIptcStringTag {
public:
    static constexpr const char *ClassName = "TIptcUrgencyTag";
    using TIptcStringTag::TIptcStringTag;

    void SetAsString(const std::string &value) override;
};

// Stored as "CCYYMMDD"; a stored text that names no date shows as it stands.
class TIptcDateTag : public TIptcStringTag {
public:
    static constexpr const char *ClassName = "TIptcDateTag";
    using TIptcStringTag::TIptcStringTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;
};

// Stored as "HHMMSS" and a zone "±HHMM"; shown without the zone.
class TIptcTimeTag : public TIptcStringTag {
public:
    static constexpr const char *ClassName = "TIptcTimeTag";
    using TIptcStringTag::TIptcStringTag;

    std::string GetAsString() const override;
    // Stores the time with the zone of this machine.
    void SetAsString(const std::string &value) override;
};

// A Photoshop image resource block kept beside the datasets, so a writer can put it back.
struct TAdobeImageResourceBlock {
    uint16_t ImageResourceID = 0;
    std::string ResourceName;
    std::vector<uint8_t> ResourceData;
};

class TIptcData {
public:
    // Rebuilds the definition list.
    TIptcData();
    TIptcData(const TIptcData &) = delete;
    TIptcData &operator=(const TIptcData &) = delete;

    // Empties the blocks and the tags.
    void Clear();

    int TagCount() const { return tags_.Count(); }
    TTag *TagByIndex(int index) const { return tags_.Items(index); }
    TTag *TagWithId(uint32_t tagID) const;
    // ASCII case ignored; none when absent.
    TTag *TagNamed(const std::string &name) const;
    TTag *TagNamedOrNew(const std::string &name);
    TTag *AddTagFromDef(const TTagDef *definition);
    // A tag with the same TagID is replaced in its position, else the tag is appended; -1 for none.
    int AddOrReplaceTag(std::unique_ptr<TTag> tag);
    // Read-only tags are neither replaced nor placed; none deletes the match.
    void ReplaceTagWithId(uint32_t tagID, std::unique_ptr<TTag> tag);
    void ReplaceTagNamed(const std::string &name, std::unique_ptr<TTag> tag);
    // Adds the new tag's text as one more value when the existing tag is repeatable.
    void AppendToMultiStringTag(TTag *existing, const TTag &newTag);
    // Empties the tags only.
    void ClearTags() { tags_.Clear(); }

    void AddImageResourceBlock(uint16_t id, const std::string &name, const std::vector<uint8_t> &bytes);
    int ImageResourceBlockCount() const { return blocks_.Count(); }
    void GetImageResourceBlock(int index, uint16_t &id, std::string &name, std::vector<uint8_t> &bytes) const;

    void ExportToStrings(std::vector<std::string> &list, TExportOptions options, const std::string &separator) const;

private:
    // Places `tag` at `index`, freeing the tag there.
    void ReplaceAt(int index, std::unique_ptr<TTag> tag);
    void ReplaceMatch(int index, std::unique_ptr<TTag> tag);

    TTagList tags_;
    TObjectList<TAdobeImageResourceBlock> blocks_;
};
