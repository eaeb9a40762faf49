#pragma once

#include "fpeMetadata.h"
#include "fpeTags.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One 12-byte directory entry, its numbers converted from the block's byte order.
struct TIFDEntry {
    uint16_t TagNumber = 0;
    uint16_t TagType = 0;
    uint32_t Count = 0;
    // The value, or the offset of the data from the TIFF header, as stored.
    uint8_t ValueField[4] = {};
    // Stream position of the data: the value field itself for up to 4 bytes.
    int64_t DataPosition = 0;
};

// Reads TIFF-structured directories into the container's EXIF data.
class TBasicExifReader : public TBasicMetadataReader {
public:
    // How deep sub-directories may nest.
    static constexpr int MaxDirectoryDepth = 16;
    // Entries a block may make its reader look at for each entry it has room for: honest directories
    // never overlap, so each is read once. The few more let a tiny block show what is wrong with it.
    static constexpr int64_t EntryReadsPerEntrySpace = 2;
    static constexpr int64_t ExtraEntryReadsPerBlock = 16;

    using TBasicMetadataReader::TBasicMetadataReader;

    // Stream position of the TIFF header; all offsets of the block count from it.
    int64_t StartPosition() const { return startPosition_; }
    bool BigEndian() const { return bigEndian_; }
    // Directories and data lie before this position (the end of the segment holding the
    // block); without it, before the end of the stream.
    void SetBlockEnd(int64_t blockEnd) { blockEnd_ = blockEnd; }

protected:
    // Places a tag made from the entry and its data; its index in the EXIF data or -1.
    virtual int AddTag(TStream &stream, const TIFDEntry &entry, std::vector<uint8_t> data, uint32_t parent);
    virtual const TTagDef *FindTagDef(uint32_t tagID) const;
    // Reads the directory at the stream's position; `parent` is its group shifted left by 16.
    virtual void ReadIFD(TStream &stream, uint32_t parent);

    // The entries of the directory at the stream's position, leaving the stream after the
    // last entry read; false when the directory is skipped.
    bool ReadDirectoryEntries(TStream &stream, uint32_t parent);
    int64_t BlockEnd(const TStream &stream) const;
    uint16_t BlockWord(const uint8_t *bytes) const;
    uint32_t BlockDWord(const uint8_t *bytes) const;
    TExifData &ExifData() const;

    int64_t startPosition_ = -1;
    bool bigEndian_ = false;
    int64_t blockEnd_ = -1;

private:
    bool MayEnterDirectory(int64_t position, uint32_t parent, const TStream &stream);
    // False, with a warning, when the block's or the file's allowance of entries is spent.
    bool MayReadEntry(const TStream &stream);
    // A tag the program cannot place: no definition and a type without a class of its own.
    bool IsUnreadableUnknownTag(const TIFDEntry &entry, uint32_t parent) const;
    bool ReadEntryData(TStream &stream, TIFDEntry &entry, int64_t entryPosition, std::vector<uint8_t> &data);
    // Takes the data's bytes from the block's allowance, then from the file's; false when both are spent.
    bool TakeDataBytes(int64_t size, const TStream &stream);
    void StopReading(const std::string &warning);

    // Directory positions already read, with the group they were read as.
    std::unordered_map<int64_t, uint32_t> directoriesRead_;
    int depth_ = 0;
    // What this block may still make the reader do; -1 until the block's size is known.
    int64_t blockEntriesLeft_ = -1;
    int64_t blockDataBytesLeft_ = -1;
    bool stopped_ = false;
};

// The EXIF block of a JPEG APP1 segment or a whole TIFF file.
class TExifReader : public TBasicExifReader {
public:
    using TBasicExifReader::TBasicExifReader;

    // "Exif" and two zero bytes at the stream's position: the stream stays after them,
    // else its position is restored.
    static bool CheckSignature(TStream &stream);
    // The 8-byte TIFF header: byte order, 42 and the offset of the first directory, where
    // the stream is left.
    bool ReadExifHeader(TStream &stream, bool &bigEndian);
    void ReadFromStream(TStream &stream, TImgFormat format) override;

    int64_t ThumbPos() const { return thumbPos_; }
    int32_t ThumbSize() const { return thumbSize_; }
    const std::string &ExifVersion() const { return exifVersion_; }
    const std::string &Make() const { return make_; }
    const std::string &Model() const { return model_; }

protected:
    int AddTag(TStream &stream, const TIFDEntry &entry, std::vector<uint8_t> data, uint32_t parent) override;
    const TTagDef *FindTagDef(uint32_t tagID) const override;
    void ReadIFD(TStream &stream, uint32_t parent) override;

private:
    void ReadMakerNote(TStream &stream, int64_t dataPosition);
    void ReadSubIFD(TStream &stream, const TIFDEntry &entry);
    void ReadThumbnail(TStream &stream);
    // Hand-off to the IPTC reader: the datasets a TIFF file keeps in its IPTC tag.
    void ReadIptcFromTiffTag(const TTag &tag);

    int64_t thumbPos_ = -1;
    int32_t thumbSize_ = 0;
    std::string exifVersion_;
    std::string make_;
    std::string model_;
};

// Reads a camera maker's note; the base knows no tags and so reads nothing. Its errors
// become warnings.
class TMakerNoteReader : public TBasicExifReader {
public:
    TMakerNoteReader(TImgInfo &imgInfo, int64_t startPosition, const std::string &make, const std::string &model,
                     const std::string &exifVersion, bool bigEndian);

    void ReadFromStream(TStream &stream, TImgFormat format) override;

protected:
    const TTagDef *FindTagDef(uint32_t tagID) const override;
    // Fills TagDefs for this maker.
    virtual void GetTagDefs(TStream &stream);
    // Checks the note's own header at the stream's position; false leaves it unread.
    virtual bool Prepare(TStream &stream);

    std::string exifVersion_;
    std::string make_;
    std::string model_;
    TTagDefList tagDefs_;
    int64_t dataStartPosition_ = -1;
};

using TMakerNoteReaderClass = std::unique_ptr<TMakerNoteReader> (*)(TImgInfo &imgInfo, int64_t startPosition,
                                                                    const std::string &make, const std::string &model,
                                                                    const std::string &exifVersion, bool bigEndian);

template <typename T> TMakerNoteReaderClass MakerNoteReaderClassOf()
{
    return [](TImgInfo &imgInfo, int64_t startPosition, const std::string &make, const std::string &model,
              const std::string &exifVersion, bool bigEndian) {
        return std::unique_ptr<TMakerNoteReader>(
            std::make_unique<T>(imgInfo, startPosition, make, model, exifVersion, bigEndian));
    };
}

// One registry entry: the reader for makes containing one of the ";"-separated words.
struct TReaderItem {
    TMakerNoteReaderClass ReaderClass = nullptr;
    std::string Makers;
    std::string Model;
};

void RegisterMakerNoteReader(TMakerNoteReaderClass readerClass, const std::string &makers, const std::string &model);
// Index of the first matching entry, or -1.
int FindMakerNoteReader(const std::string &make, const std::string &model);
// The registered class, else TMakerNoteReader.
TMakerNoteReaderClass GetMakerNoteReaderClass(const std::string &make, const std::string &model);

// Writes the container's EXIF data as the APP1 segment of a JPEG file: IFD0, IFD1 with the
// thumbnail, then the sub-directories breadth first. Each directory's entries are sorted by
// tag number, and every directory and value starts at an even offset, as TIFF wants.
// The maker note is written as the bytes it is; offsets inside it that count from the TIFF
// header keep their old values.
class TExifWriter : public TBasicMetadataWriter {
public:
    using TBasicMetadataWriter::TBasicMetadataWriter;

    // Only JPEG is accepted.
    void WriteToStream(TStream &stream, TImgFormat format) override;

    bool BigEndian() const { return bigEndian_; }
    void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }
    int64_t TiffHeaderPosition() const { return tiffHeaderPosition_; }
    int64_t SegmentStart() const { return segmentStart_; }

protected:
    // An entry whose value becomes the offset of its sub-directory once that is written.
    struct TPointerEntry {
        int64_t Position = 0;
        uint16_t TagNumber = 0;
    };
    using TPointerList = std::deque<TPointerEntry>;

    // `group` is the directory's group shifted left by 16.
    void WriteIFD(TStream &stream, TPointerList &pointers, uint32_t group);
    void WriteSubIFDs(TStream &stream, TPointerList &pointers);
    // The entry goes to `stream`; a value longer than 4 bytes goes to `data`, which will be
    // written at `dataOffset` from the TIFF header.
    void WriteTag(TStream &stream, TMemoryStream &data, uint32_t dataOffset, const TTag &tag);
    uint32_t OffsetFromTiffHeader(int64_t position) const;

private:
    bool WritesThumbnail() const;
    std::vector<TTag *> DirectoryTags(uint32_t group) const;

    bool bigEndian_ = false;
    int64_t tiffHeaderPosition_ = 0;
    int64_t segmentStart_ = -1;
};
