#pragma once

#include "DateTime.h"
#include "Streams.h"
#include "fpeExifTagDefs.h"
#include "fpeTags.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// EXIF tags whose values need more than the generic classes.

// Version numbers: "0230" stored as characters, or 2,3,0,0 stored as bytes (type ttUInt8).
class TVersionTag : public TBinaryTag {
public:
    static constexpr const char *ClassName = "TVersionTag";
    using TBinaryTag::TBinaryTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;
};

// Up to four channel codes shown as "YCbCr", "RGB"...
class TComponentsConfigTag : public TBinaryTag {
public:
    static constexpr const char *ClassName = "TComponentsConfigTag";
    using TBinaryTag::TBinaryTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;
};

// A date-time stored as "yyyy:mm:dd hh:nn:ss".
class TDateTimeTag : public TStringTag {
public:
    static constexpr const char *ClassName = "TDateTimeTag";
    using TStringTag::TStringTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;

    // 0 when the stored text is no valid date-time.
    TDateTime DateTimeValue() const;
    void SetDateTime(TDateTime value);
    void AdjustDateTime(int days, int hours, int minutes, int seconds);

private:
    std::string DisplayPattern() const;
};

// Degrees, minutes and seconds as three rationals.
class TGPSPositionTag : public TFloatTag {
public:
    static constexpr const char *ClassName = "TGPSPositionTag";
    using TFloatTag::TFloatTag;

    double GetAsFloat() const override;
    std::string GetAsString() const override;
    void SetAsFloat(double value) override;
    void SetAsString(const std::string &value) override;
};

// Seconds, shown as "1/250s", "2.5s" or "(manual)".
class TExposureTimeTag : public TFloatTag {
public:
    static constexpr const char *ClassName = "TExposureTimeTag";
    using TFloatTag::TFloatTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;
};

// The APEX time value Tv, read and written as the exposure time 2^-Tv seconds.
class TShutterSpeedTag : public TExposureTimeTag {
public:
    static constexpr const char *ClassName = "TShutterSpeedTag";
    using TExposureTimeTag::TExposureTimeTag;

    bool GetRational(int index, TExifRational &value) const override;
    void SetFloat(int index, double value) override;
    void SetRational(int index, const TExifRational &value) override;
};

// The APEX aperture value Av, read and written as the F-number 2^(Av/2).
class TApertureTag : public TFloatTag {
public:
    static constexpr const char *ClassName = "TApertureTag";
    using TFloatTag::TFloatTag;

    bool GetFloat(int index, double &value) const override;
    bool GetRational(int index, TExifRational &value) const override;
    void SetFloat(int index, double value) override;
    void SetRational(int index, const TExifRational &value) override;
};

// Text behind an 8-byte character-code prefix ("UNICODE", "ASCII", "JIS" or zeros).
class TUserCommentTag : public TBinaryTag {
public:
    static constexpr const char *ClassName = "TUserCommentTag";
    using TBinaryTag::TBinaryTag;

    std::string GetAsString() const override;
    void SetAsString(const std::string &value) override;
};

// The Windows XP texts: UTF-16 little-endian in any file.
class TXPTag : public TBinaryTag {
public:
    static constexpr const char *ClassName = "TXPTag";
    using TBinaryTag::TBinaryTag;

    std::string GetAsString() const override;
};

// Tags a maker-note reader makes; read-only and never written back.
class TMakerNoteStringTag : public TStringTag {
public:
    static constexpr const char *ClassName = "TMakerNoteStringTag";
    TMakerNoteStringTag(uint32_t tagID, int32_t index, const std::string &name, const std::vector<uint8_t> &bytes,
                        int32_t count, const std::string &lookupList, TTagOptions options);
    int32_t Index() const { return index_; }

private:
    int32_t index_;
};

class TMakerNoteIntegerTag : public TIntegerTag {
public:
    static constexpr const char *ClassName = "TMakerNoteIntegerTag";
    // Raises EFpExif for a type that is no integer type.
    TMakerNoteIntegerTag(uint32_t tagID, int32_t index, const std::string &name, int32_t value,
                         const std::string &lookupList, const std::string &formatString, TTagType tagType,
                         TTagOptions options);
    int32_t Index() const { return index_; }

private:
    int32_t index_;
};

class TMakerNoteFloatTag : public TFloatTag {
public:
    static constexpr const char *ClassName = "TMakerNoteFloatTag";
    // Raises EFpExif for a type that is no rational type.
    TMakerNoteFloatTag(uint32_t tagID, int32_t index, const std::string &name, const std::string &formatString,
                       double value, TTagType tagType, TTagOptions options);
    int32_t Index() const { return index_; }

private:
    int32_t index_;
};

// The three GPS coordinates, each a value tag and a reference tag that carries the sign.
enum TGpsCoordType : uint8_t { ctLongitude, ctLatitude, ctAltitude };

// The EXIF tags of one image (primary and thumbnail directories, the EXIF, GPS and
// interoperability sub-directories, the maker note) and the embedded JPEG thumbnail.
class TExifData {
public:
    // The largest thumbnail the container takes.
    static constexpr int64_t MaxThumbnailSize = 65000;

    explicit TExifData(bool bigEndian);
    ~TExifData();
    TExifData(const TExifData &) = delete;
    TExifData &operator=(const TExifData &) = delete;

    void Clear();
    int TagCount() const { return tags_.Count(); }
    TTag *TagByIndex(int index) const { return tags_.Items(index); }
    bool BigEndian() const { return bigEndian_; }

    // None when the tag is missing; nothing is created.
    TTag *TagWithId(uint32_t tagID) const;
    // "group.Name" (group by short name or description) or a plain name; ASCII case ignored.
    TTag *TagNamed(const std::string &name) const;
    // The existing tag, else a new one from its definition; none when no definition exists.
    TTag *TagWithIdOrNew(uint32_t tagID);
    TTag *TagNamedOrNew(const std::string &name);
    // A tag of the definition's class, placed with its missing parents; none when it cannot be placed.
    TTag *AddTagFromDef(const TTagDef *definition);
    // A tag of the same TagID is freed and the new one takes its position; else the tag is
    // appended after its missing parents. The tag's index, or -1 (the tag is then freed).
    int AddOrReplaceTag(std::unique_ptr<TTag> tag);
    // Read-only tags, new or existing, are neither placed nor replaced; none deletes.
    void ReplaceTagWithId(uint32_t tagID, std::unique_ptr<TTag> tag);
    void ReplaceTagNamed(const std::string &name, std::unique_ptr<TTag> tag);
    bool HasTagsOfGroup(TTagGroup group) const;

    // From "ImageWidth", else "Exif.ExifImageWidth"; 0 when neither exists.
    int32_t ImageWidth() const;
    int32_t ImageHeight() const;
    TExifOrientation Orientation() const;

    // Signed by the reference tag; NaN when the value tag is missing.
    double GetGPSPosition(TGpsCoordType kind) const;
    void SetGPSPosition(TGpsCoordType kind, double value);

    bool HasThumbnail() const { return !thumbnail_.empty(); }
    int ThumbnailSize() const { return static_cast<int>(thumbnail_.size()); }
    const std::vector<uint8_t> &ThumbnailBuffer() const { return thumbnail_; }
    // Takes `size` bytes of a JPEG from the stream (the whole stream size when negative);
    // with `updateTags` the thumbnail directory is rebuilt to describe it.
    void LoadThumbnailFromStream(TStream &stream, int64_t size, bool updateTags);
    void RemoveThumbnail();
    void SaveThumbnailToStream(TStream &stream) const;

    // Lines "caption<separator>value" under a heading per group; tgUnknown lists every EXIF group.
    void ExportToStrings(std::vector<std::string> &list, const std::string &separator,
                         TTagGroup group = tgUnknown) const;
    TExportOptions ExportOptions() const { return exportOptions_; }
    void SetExportOptions(TExportOptions options);

    // Every read runs inside this bracket; the notifications fire at the outermost level.
    void BeginReading();
    void EndReading();
    bool IsReading() const { return readingDepth_ > 0; }
    std::function<void()> OnBeginReading;
    std::function<void()> OnEndReading;

    // Maker-note tags are appended as they are, without parents; the result is the index.
    int AddMakerNoteStringTag(int32_t index, uint32_t tagID, const std::string &name, const std::vector<uint8_t> &bytes,
                              int32_t count, const std::string &lookupList);
    int AddMakerNoteIntegerTag(int32_t index, uint32_t tagID, const std::string &name, int32_t value,
                               const std::string &lookupList, const std::string &formatString, TTagType tagType);
    int AddMakerNoteFloatTag(int32_t index, uint32_t tagID, const std::string &name, const std::string &formatString,
                             TTagType tagType, double value);

private:
    // Where each TagID first occurs and which tag numbers occur, so that
    // placing a tag does not scan the list; rebuilt after anything but an append.
    class TagIndex {
    public:
        void Added(const TTag &tag, int index);
        void Rebuild(const TTagList &tags);
        int IndexOf(uint32_t tagID) const;
        bool HasTagNumber(uint16_t tagNumber) const;

    private:
        std::unordered_map<uint32_t, int> firstIndex_;
        std::bitset<65536> tagNumbers_;
    };

    TTagOptions NewTagOptions() const;
    int AppendTag(std::unique_ptr<TTag> tag);
    void ReplaceTagAt(int index, std::unique_ptr<TTag> tag);
    void DeleteTagAt(int index);
    void DeleteTagsOfGroup(TTagGroup group);
    void ReplaceExisting(TTag *existing, std::unique_ptr<TTag> tag);
    void AddDerivedFocalLengthIn35mmFilm();

    TTagList tags_;
    TagIndex index_;
    bool bigEndian_;
    std::vector<uint8_t> thumbnail_;
    int readingDepth_ = 0;
    TExportOptions exportOptions_{eoShowTagName, eoDecodeValue, eoTruncateBinary};
};
