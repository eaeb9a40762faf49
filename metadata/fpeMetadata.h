#pragma once

#include "DateTime.h"
#include "Format.h"
#include "JpegSegmentLayout.h"
#include "Streams.h"
#include "fpeExifData.h"
#include "fpeGlobal.h"
#include "fpeIptcData.h"
#include "fpeXMPData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What reading the EXIF blocks of one file may cost, all its segments together, so that a file of many
// segments cannot multiply the limits of one. Besides these, each block may make its readers look at its
// directory entries and its data bytes about once.
struct TExifReadBudget {
    static constexpr int64_t MaxEntries = int64_t{1} << 18;
    // Data that honest blocks never share between tags.
    static constexpr int64_t MaxSharedDataBytes = int64_t{1} << 20;

    int64_t EntriesLeft = MaxEntries;
    int64_t SharedDataBytesLeft = MaxSharedDataBytes;
};

// The metadata of one image file: finds the blocks that carry metadata in a JPEG or
// TIFF file, hands each to the reader of its kind and keeps what the readers produce.
class TImgInfo {
public:
    TImgInfo();
    ~TImgInfo();
    TImgInfo(const TImgInfo &) = delete;
    TImgInfo &operator=(const TImgInfo &) = delete;

    // Raises EFpExif for a missing file or an unknown format, and whatever the readers raise.
    void LoadMetadataFile(const std::string &fileName);
    // Reads the metadata of the JPEG or TIFF file at the stream's position.
    void LoadFromStream(TStream &stream);

    bool ContainsExif() const;
    bool ContainsIptc() const;
    bool ContainsXmp() const { return xmpData_ != nullptr; }
    bool ContainsThumbnail() const;
    // The EXIF thumbnail, else the JFXX one; nothing when there is none.
    void SaveThumbnailToStream(TStream &stream) const;

    const std::string &GetComment() const { return comment_; }
    void SetComment(const std::string &comment) { comment_ = comment; }
    bool HasComment() const { return !comment_.empty(); }

    // Each warning followed by a line break; the list is emptied.
    std::string GetWarnings();
    bool HasWarnings() const { return !warnings_.empty(); }
    const std::vector<std::string> &Warnings() const { return warnings_; }
    void AddWarning(const std::string &text) { warnings_.push_back(text); }

    // Empties the warnings and replaces the EXIF data with an empty container.
    TExifData *CreateExifData(bool bigEndian);
    // The same for the IPTC and the XMP data.
    TIptcData *CreateIptcData();
    TXMPData *CreateXmpData();
    // Drops IPTC data that turned out unreadable.
    void RemoveIptcData() { iptcData_.reset(); }
    // What the EXIF readers of the current load may still do.
    TExifReadBudget &ExifReadBudget() { return exifReadBudget_; }

    // Takes the name, date and size of an existing file; a missing file changes nothing.
    void SetFileName(const std::string &fileName);

    // Writes `fileName` anew: the container's metadata with the picture of `imageFileName`
    // (FileName when empty), which may be the same file. The target is replaced only once
    // the whole file is built, so a failure leaves it as it was.
    void SaveToFile(const std::string &fileName, const std::string &imageFileName = std::string());
    // Writes the metadata into the file it was loaded from.
    void Save();
    // The start of image and the metadata segments.
    void WriteJpegMetadataSegments(TStream &output);
    // Writes the metadata segments, then the segments and the scan data of the image that
    // the container does not replace. A source segment of a kind the container writes, or
    // read at its last load, is replaced; every other segment is kept.
    void CopyJpegWithMetadata(TStream &image, TStream &output);

    const std::string &FileName() const { return fileName_; }
    TDateTime FileDate() const { return fileDate_; }
    int64_t FileSize() const { return fileSize_; }
    TImgFormat ImgFormat() const { return imgFormat_; }
    int32_t ImgWidth() const { return imgWidth_; }
    int32_t ImgHeight() const { return imgHeight_; }
    TMetaDataKinds MetadataKinds() const { return metadataKinds_; }
    void SetMetadataKinds(TMetaDataKinds kinds) { metadataKinds_ = kinds; }
    // The whole JFIF APP0 payload, beginning with "JFIF".
    const std::vector<uint8_t> &JFIFSegment() const { return jfifSegment_; }
    // A JFXX APP0 payload from its seventh byte on.
    const std::vector<uint8_t> &JFXXThumbnail() const { return jfxxThumbnail_; }
    bool App0WithExif() const { return app0WithExif_; }
    TExifData *ExifData() const { return exifData_.get(); }
    TIptcData *IptcData() const { return iptcData_.get(); }
    TXMPData *XmpData() const { return xmpData_.get(); }

private:
    // The kinds of segment a load took its data from.
    enum TSegmentRead : uint8_t { srJfif, srExif, srXmp, srIptc, srComment };

    static TImgFormat DetectImgFormat(TStream &stream);
    bool WritesJfifSegment() const;
    bool WritesXmpSegment() const;
    bool WritesIptcSegment() const;
    bool WritesCommentSegment() const;
    void WriteJpegStart(TStream &output) const;
    // The EXIF, XMP, IPTC and comment segments.
    void WriteMetadataSegments(TStream &output);
    bool ReplacesSourceSegment(TJpegSegmentKind kind) const;
    void ReadJpegSegments(TStream &stream);
    void ReadJpegFrameHeader(TStream &stream, int64_t payloadSize);
    // False when a JFIF header of another major version ends the load.
    bool ReadApp0Segment(TStream &stream, int64_t payloadSize);
    void ReadApp1Segment(TStream &stream, int64_t payloadSize);
    void ReadExifBlock(TStream &stream, TImgFormat format, int64_t blockEnd);
    // Hand-offs to the IPTC and XMP readers: an APP13 segment, and an APP1 segment that is not EXIF.
    void ReadIptcSegment(TStream &stream, int64_t payloadSize);
    void ReadXmpSegment(TStream &stream, int64_t payloadSize);

    std::string fileName_;
    TDateTime fileDate_ = 0;
    int64_t fileSize_ = 0;
    TImgFormat imgFormat_ = TImgFormat::ifUnknown;
    int32_t imgWidth_ = 0;
    int32_t imgHeight_ = 0;
    std::vector<std::string> warnings_;
    TMetaDataKinds metadataKinds_{mdkExif, mdkXMP, mdkIPTC, mdkComment};
    std::vector<uint8_t> jfifSegment_;
    std::vector<uint8_t> jfxxThumbnail_;
    bool app0WithExif_ = false;
    std::string comment_;
    std::unique_ptr<TExifData> exifData_;
    std::unique_ptr<TIptcData> iptcData_;
    std::unique_ptr<TXMPData> xmpData_;
    TSmallSet<TSegmentRead> segmentsRead_;
    TExifReadBudget exifReadBudget_;
};

// The most a JPEG segment's 16-bit length field can count: itself and the payload.
inline constexpr int64_t MaxJpegSegmentLength = 0xFFFF;

// What every metadata reader and writer shares: the container it works for.
class TBasicMetadataReaderWriter {
public:
    explicit TBasicMetadataReaderWriter(TImgInfo &imgInfo) : imgInfo_(imgInfo) {}
    virtual ~TBasicMetadataReaderWriter() = default;
    TBasicMetadataReaderWriter(const TBasicMetadataReaderWriter &) = delete;
    TBasicMetadataReaderWriter &operator=(const TBasicMetadataReaderWriter &) = delete;

    void AddWarning(const std::string &text) { imgInfo_.AddWarning(text); }
    // A warning from a message pattern and its arguments. A pattern they do not fit (a translation gone
    // wrong) is kept as it stands: a warning never ends a read.
    void AddWarning(std::string_view pattern, std::initializer_list<FormatArg> args);
    TImgInfo &ImgInfo() const { return imgInfo_; }

private:
    TImgInfo &imgInfo_;
};

class TBasicMetadataReader : public TBasicMetadataReaderWriter {
public:
    using TBasicMetadataReaderWriter::TBasicMetadataReaderWriter;

    // Raises EFpExifReader.
    [[noreturn]] void Error(const std::string &message) const;
    // Reads the reader's data from the stream's position into the container.
    virtual void ReadFromStream(TStream &stream, TImgFormat format);
    TImgFormat ImgFormat() const { return imgFormat_; }

protected:
    TImgFormat imgFormat_ = TImgFormat::ifUnknown;
};

class TBasicMetadataWriter : public TBasicMetadataReaderWriter {
public:
    using TBasicMetadataReaderWriter::TBasicMetadataReaderWriter;

    // Raises EFpExifWriter.
    [[noreturn]] void Error(const std::string &message) const;
    // Appends the writer's segment at the stream's position.
    virtual void WriteToStream(TStream &stream, TImgFormat format);
    TImgFormat ImgFormat() const { return imgFormat_; }

    // For a segment whose marker lies at `segmentStart` and which ends at the stream's
    // position: writes its length field; nothing for a negative start. Raises when the
    // segment is too long for its 16-bit length.
    void UpdateSegmentSize(TStream &stream, int64_t segmentStart) const;

protected:
    TImgFormat imgFormat_ = TImgFormat::ifUnknown;
};
