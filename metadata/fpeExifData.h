#pragma once

#include "DateTime.h"
#include "fpeTags.h"

#include <cstdint>
#include <string>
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
