/*
 * Reads the TIFF structure inside a JPEG EXIF block into TExifData and writes it back as an APP1
 * segment. On reading, ReadFromStream opens a reading bracket and reads IFD0. IFD0's
 * next-directory link leads to the thumbnail directory, sub-directory tags are followed
 * recursively, and the maker note goes to a reader picked from a registry by make and model.
 * Per-block and file-wide budgets cap entry reads and data bytes, a position map refuses
 * directories already read, and a depth limit stops deep nesting. On writing, the TIFF header,
 * IFD0 and IFD1 with the thumbnail come first; sub-directories are queued and written after them,
 * with each pointer patched once its directory's place is known.
 */
#include "fpeExifReadWrite.h"

#include "AsciiCase.h"
#include "ByteReader.h"
#include "Format.h"
#include "OrderedWrites.h"
#include "fpeIptcReadWrite.h"
#include "fpeUtils.h"
#include "fpestrconsts.h"

#include <algorithm>
#include <cstring>

using namespace fpestrconsts;

namespace {

// A TagID keeps its directory group in the high 16 bits and the tag number in the low 16; a
// sub-directory's group is its pointer tag number shifted left by 16.
constexpr uint32_t PrimaryGroup = 0x00010000;
constexpr uint32_t ThumbnailGroup = 0x00020000;
constexpr uint32_t MakerNoteGroup = 0x927C0000;
// A thumbnail directory with more entries than this is skipped whole with a warning instead of
// being read.
constexpr int MaxThumbnailDirectoryEntries = 10;
constexpr uint32_t ThumbnailOffsetTagID = 0x00020201;
// The maker-note tag inside the EXIF sub-directory; the writer never queues it as a sub-directory,
// even when its tag is a TSubIFDTag.
constexpr uint32_t MakerNoteTagID = 0x8769927C;
constexpr uint16_t TiffMagic = 42;
constexpr uint32_t FirstDirectoryOffset = 8;
// The entry count of a directory is a 16-bit field, so no more tags fit in one directory.
constexpr size_t MaxDirectoryEntries = 0xFFFF;

// Pairs BeginReading with EndReading, so the bracket also closes when reading leaves early through
// an exception.
class ReadingBracket {
public:
    explicit ReadingBracket(TExifData &data) : data_(data) { data_.BeginReading(); }
    ~ReadingBracket() { data_.EndReading(); }
    ReadingBracket(const ReadingBracket &) = delete;
    ReadingBracket &operator=(const ReadingBracket &) = delete;

private:
    TExifData &data_;
};

// Holds a reference to the reader's own counter, so the count of open directories drops again on
// every exit path.
class DepthScope {
public:
    explicit DepthScope(int &depth) : depth_(++depth) {}
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope &) = delete;
    DepthScope &operator=(const DepthScope &) = delete;

private:
    int &depth_;
};

// Class for a tag that has no definition; every type other than string, rational and binary
// becomes an integer tag.
TTagClass DefaultClassOfType(uint16_t tagType)
{
    switch (tagType) {
    case ttString:
        return TagClassOf<TStringTag>();
    case ttURational:
    case ttSRational:
        return TagClassOf<TFloatTag>();
    case ttBinary:
        return TagClassOf<TBinaryTag>();
    default:
        return TagClassOf<TIntegerTag>();
    }
}

// How many whole elements of a tag's data are written: its count, as far as the data holds them.
uint32_t WrittenCount(const TTag &tag)
{
    // Example: a ttURational tag (8-byte elements) with Count 3 but only 20 bytes of data writes
    // min(3, 20/8) = 2 elements.
    const int elementSize = TagElementSize(tag.TagType());
    if (elementSize <= 0 || tag.Count() <= 0)
        return 0;
    return static_cast<uint32_t>(
        std::min<size_t>(static_cast<size_t>(tag.Count()), tag.RawData().size() / static_cast<size_t>(elementSize)));
}

bool IsWritten(const TTag &tag)
{
    // Volatile tags and tags without one whole element are left out of the written directories.
    return !tag.Volatile() && WrittenCount(tag) > 0;
}

// The data of a tag held in the other byte order: every number turned round, a rational's two halves each.
void SwapNumbers(std::vector<uint8_t> &bytes, int tagType)
{
    // Strings and binary data are plain bytes with no byte order.
    if (tagType == ttString || tagType == ttBinary)
        return;
    // Each half of a rational is reversed in place, so numerator and denominator keep their
    // places: 00 00 00 01 00 00 00 02 becomes 01 00 00 00 02 00 00 00.
    const size_t unit =
        tagType == ttURational || tagType == ttSRational ? 4 : static_cast<size_t>(TagElementSize(tagType));
    if (unit < 2)
        return;
    // A trailing partial unit is left as it is.
    for (size_t i = 0; i + unit <= bytes.size(); i += unit)
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                     bytes.begin() + static_cast<std::ptrdiff_t>(i + unit));
}

// Values and directories start at even offsets.
void PadToEven(TStream &stream, int64_t size)
{
    // Writes one zero byte after data of odd size.
    if (size % 2 != 0)
        stream.WriteByte(0);
}

std::unique_ptr<std::vector<TReaderItem>> &MakerNoteRegistry()
{
    // Empty until the first registration; being a function-local static, it is constructed on
    // first call whatever the order of static initialisation.
    static std::unique_ptr<std::vector<TReaderItem>> registry;
    return registry;
}

} // namespace

// ---------------------------------------------------------------------------- TBasicExifReader

TExifData &TBasicExifReader::ExifData() const
{
    // Requires that ImgInfo already holds EXIF data.
    return *ImgInfo().ExifData();
}

int64_t TBasicExifReader::BlockEnd(const TStream &stream) const
{
    // A negative blockEnd_ means no limit was set, so the stream's end bounds the block.
    return blockEnd_ < 0 ? stream.Size() : std::min(blockEnd_, stream.Size());
}

uint16_t TBasicExifReader::BlockWord(const uint8_t *bytes) const
{
    return bigEndian_ ? LoadU16BE(bytes) : LoadU16LE(bytes);
}

uint32_t TBasicExifReader::BlockDWord(const uint8_t *bytes) const
{
    return bigEndian_ ? LoadU32BE(bytes) : LoadU32LE(bytes);
}

const TTagDef *TBasicExifReader::FindTagDef(uint32_t) const
{
    return nullptr;
}

void TBasicExifReader::StopReading(const std::string &warning)
{
    // Only the first reason for stopping is reported; later calls just keep the reader stopped.
    if (!stopped_)
        AddWarning(warning);
    stopped_ = true;
}

bool TBasicExifReader::MayEnterDirectory(int64_t position, uint32_t parent, const TStream &stream)
{
    if (stopped_)
        return false;
    if (position >= BlockEnd(stream))
        return false;
    // directoriesRead_ maps each directory start to the group first read there; a repeat visit is
    // always refused, but a warning is given only when another group points at it.
    const auto [read, isNew] = directoriesRead_.try_emplace(position, parent);
    if (!isNew) {
        // The same directory read again as the same group would only repeat its tags.
        if (read->second != parent)
            AddWarning(rsDirectoryAlreadyRead(), {position});
        return false;
    }
    // depth_ counts directories open at once through DepthScope, which bounds the recursion
    // through sub-directories.
    if (depth_ >= MaxDirectoryDepth) {
        AddWarning(rsDirectoriesNestedTooDeeply(), {position});
        return false;
    }
    return true;
}

bool TBasicExifReader::MayReadEntry(const TStream &stream)
{
    // Computed once per reader: the 12-byte entries that fit between the TIFF header and the block
    // end, times EntryReadsPerEntrySpace, plus ExtraEntryReadsPerBlock.
    if (blockEntriesLeft_ < 0) {
        const int64_t blockSize = std::max<int64_t>(0, BlockEnd(stream) - startPosition_);
        blockEntriesLeft_ = blockSize / 12 * EntryReadsPerEntrySpace + ExtraEntryReadsPerBlock;
    }
    // A file-wide count kept in ImgInfo and shared by every reader of the image, maker-note
    // readers included; each entry costs one from both.
    int64_t &fileEntriesLeft = ImgInfo().ExifReadBudget().EntriesLeft;
    if (blockEntriesLeft_ == 0 || fileEntriesLeft <= 0) {
        StopReading(rsTooManyDirectoryEntries());
        return false;
    }
    --blockEntriesLeft_;
    --fileEntriesLeft;
    return true;
}

bool TBasicExifReader::TakeDataBytes(int64_t size, const TStream &stream)
{
    if (blockDataBytesLeft_ < 0)
        blockDataBytesLeft_ = std::max<int64_t>(0, BlockEnd(stream) - startPosition_);
    int64_t &shared = ImgInfo().ExifReadBudget().SharedDataBytesLeft;
    // Data beyond this block's own byte count is drawn from the shared pool. Example: 100 block
    // bytes, 50 shared, size 120 leaves 0 and 30. A request above both together takes nothing.
    if (size > blockDataBytesLeft_ + shared)
        return false;
    const int64_t fromBlock = std::min(size, blockDataBytesLeft_);
    blockDataBytesLeft_ -= fromBlock;
    shared -= size - fromBlock;
    return true;
}

bool TBasicExifReader::IsUnreadableUnknownTag(const TIFDEntry &entry, uint32_t parent) const
{
    // Types numbered above ttSRational are read only when a definition tells the reader how to
    // take them.
    return entry.TagType > ttSRational && !FindTagDef(parent | entry.TagNumber);
}

bool TBasicExifReader::ReadEntryData(TStream &stream, TIFDEntry &entry, int64_t entryPosition,
                                     std::vector<uint8_t> &data)
{
    // Computed in 64 bits, so a count near 2^32 times an 8-byte element cannot overflow.
    const auto size =
        static_cast<int64_t>(uint64_t{entry.Count} * static_cast<uint64_t>(TagElementSize(entry.TagType)));
    // Up to four bytes sit in the entry's own value field, 8 bytes into the 12-byte entry.
    if (size <= 4) {
        entry.DataPosition = entryPosition + 8;
        data.assign(entry.ValueField, entry.ValueField + size);
        return true;
    }
    // Offsets count from the TIFF header at startPosition_.
    const int64_t position = startPosition_ + BlockDWord(entry.ValueField);
    // Data past the block costs only this tag; running out of budget stops the whole reader
    // instead.
    if (position + size > BlockEnd(stream)) {
        AddWarning(rsTagDataPastEnd(), {entry.TagNumber, position});
        return false;
    }
    if (!TakeDataBytes(size, stream)) {
        StopReading(rsTooMuchTagData());
        return false;
    }
    entry.DataPosition = position;
    data.resize(static_cast<size_t>(size));
    stream.SetPosition(position);
    stream.Read(data.data(), size);
    return true;
}

bool TBasicExifReader::ReadDirectoryEntries(TStream &stream, uint32_t parent)
{
    // A refused directory returns false, so TExifReader::ReadIFD does not follow its
    // next-directory link.
    if (!MayEnterDirectory(stream.Position(), parent, stream))
        return false;
    DepthScope depth(depth_);
    uint8_t countBytes[2] = {0, 0};
    // A short read gives count 0 and an empty directory.
    const uint16_t count = stream.Read(countBytes, 2) == 2 ? BlockWord(countBytes) : 0;
    if (parent == ThumbnailGroup && count > MaxThumbnailDirectoryEntries) {
        AddWarning(rsMoreThumbnailTagsThanExpected());
        // Returns true with the stream just after the count field.
        return true;
    }
    // p tracks the next entry; the stream is set to it each pass because data reads and
    // sub-directories move the stream.
    int64_t p = stream.Position();
    for (int i = 1; i <= count && !stopped_; ++i) {
        if (!MayReadEntry(stream))
            break;
        stream.SetPosition(p);
        uint8_t raw[12];
        // A truncated entry goes to Error rather than to a warning.
        if (p + 12 > BlockEnd(stream) || stream.Read(raw, 12) < 12)
            Error(Format(rsIncompleteIFDRecord(), {p}));
        static constexpr uint8_t zeros[12] = {};
        // An all-zero entry is treated as padding and skipped, while tag 0 with type 0 and any
        // other value ends the directory.
        if (std::memcmp(raw, zeros, 12) == 0) {
            p += 12;
            continue;
        }
        TIFDEntry entry;
        entry.TagNumber = BlockWord(raw);
        entry.TagType = BlockWord(raw + 2);
        if (entry.TagNumber == 0 && entry.TagType == 0)
            break;
        // A type outside ttUInt8..ttIFD goes to Error for the whole block.
        if (entry.TagType < ttUInt8 || entry.TagType > ttIFD)
            Error(Format(rsIncorrectTagType(), {entry.TagType, i, entry.TagNumber, ImgInfo().FileName()}));
        entry.Count = BlockDWord(raw + 4);
        std::memcpy(entry.ValueField, raw + 8, 4);
        // One tag the program cannot read costs that tag, not the block.
        if (IsUnreadableUnknownTag(entry, parent)) {
            AddWarning(rsUnknownTagSkipped(), {entry.TagNumber, entry.TagType});
            p += 12;
            continue;
        }
        std::vector<uint8_t> data;
        // Entries with count 0 make no tag.
        if (entry.Count > 0 && ReadEntryData(stream, entry, p, data)) {
            AddTag(stream, entry, std::move(data), parent);
            const int64_t subDirectory = startPosition_ + BlockDWord(entry.ValueField);
            // Here only ttIFD entries are followed; TExifReader::AddTag also follows TSubIFDTag
            // tags, and a second visit to the same place is refused by MayEnterDirectory.
            if (entry.TagType == ttIFD && BlockEnd(stream) > subDirectory) {
                stream.SetPosition(subDirectory);
                // Example: tag number 0x8769 opens group 0x87690000.
                ReadIFD(stream, static_cast<uint32_t>(entry.TagNumber) << 16);
            }
        }
        p += 12;
    }
    // After a full loop this leaves the stream on the directory's next-directory offset.
    stream.SetPosition(p);
    return true;
}

void TBasicExifReader::ReadIFD(TStream &stream, uint32_t parent)
{
    ReadDirectoryEntries(stream, parent);
}

int TBasicExifReader::AddTag(TStream &, const TIFDEntry &entry, std::vector<uint8_t> data, uint32_t parent)
{
    const uint32_t tagID = parent | entry.TagNumber;
    const TTagDef *definition = FindTagDef(tagID);
    TTagDef unknown;
    if (!definition) {
        unknown.TagID = tagID;
        unknown.TagType = static_cast<TTagType>(entry.TagType);
        unknown.TagClass = DefaultClassOfType(entry.TagType);
        definition = &unknown;
    }
    // The tag keeps its data in the file's byte order; TExifWriter::WriteTag swaps it when the
    // output order differs.
    TTagOptions options;
    if (bigEndian_)
        options = options + toBigEndian;
    const TExportOptions exportOptions = ExifData().ExportOptions();
    if (exportOptions.Contains(eoTruncateBinary))
        options = options + toTruncateBinary;
    if (exportOptions.Contains(eoDecodeValue))
        options = options + toDecodeValue;
    std::unique_ptr<TTag> tag = definition->TagClass->Create(*definition, options);
    tag->SetTagType(static_cast<TTagType>(entry.TagType));
    tag->SetRawData(std::move(data));
    // The count is clamped because tags keep it as a signed 32-bit value.
    tag->SetCount(static_cast<int32_t>(std::min<uint32_t>(entry.Count, INT32_MAX)));
    // May replace an earlier tag of the same TagID; -1 when the tag could not be placed.
    return ExifData().AddOrReplaceTag(std::move(tag));
}

// ---------------------------------------------------------------------------- TExifReader

bool TExifReader::CheckSignature(TStream &stream)
{
    // The six-byte "Exif" signature with two zero bytes; on a mismatch the stream goes back so the
    // caller can try something else.
    static constexpr uint8_t signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    const int64_t start = stream.Position();
    uint8_t bytes[6];
    if (stream.Read(bytes, 6) == 6 && std::memcmp(bytes, signature, 6) == 0)
        return true;
    stream.SetPosition(start);
    return false;
}

bool TExifReader::ReadExifHeader(TStream &stream, bool &bigEndian)
{
    // Every offset in the block counts from this position.
    startPosition_ = stream.Position();
    uint8_t header[8];
    if (stream.Read(header, 8) < 8)
        return false;
    if (header[0] == 'M' && header[1] == 'M')
        bigEndian_ = true;
    else if (header[0] == 'I' && header[1] == 'I')
        bigEndian_ = false;
    else
        return false;
    bigEndian = bigEndian_;
    if (BlockWord(header + 2) != 42)
        return false;
    // The first directory's offset, again counted from the TIFF header.
    stream.SetPosition(startPosition_ + BlockDWord(header + 4));
    return true;
}

void TExifReader::ReadFromStream(TStream &stream, TImgFormat format)
{
    // Clears the thumbnail location left by an earlier read.
    thumbPos_ = -1;
    thumbSize_ = 0;
    imgFormat_ = format;
    // The bracket spans the whole read, the thumbnail and maker note included.
    ReadingBracket bracket(ExifData());
    ReadIFD(stream, PrimaryGroup);
}

const TTagDef *TExifReader::FindTagDef(uint32_t tagID) const
{
    return FindExifTagDef(tagID);
}

void TExifReader::ReadIFD(TStream &stream, uint32_t parent)
{
    if (!ReadDirectoryEntries(stream, parent))
        return;
    // Only IFD0's next-directory link is followed, and only to the thumbnail group; other
    // directories' links are not read.
    if (parent == PrimaryGroup) {
        uint8_t offsetBytes[4];
        if (stream.Read(offsetBytes, 4) < 4)
            return;
        const uint32_t offset = BlockDWord(offsetBytes);
        if (offset > 0 && BlockEnd(stream) > startPosition_ + offset) {
            stream.SetPosition(startPosition_ + offset);
            ReadIFD(stream, ThumbnailGroup);
        }
    } else if (parent == ThumbnailGroup && thumbPos_ >= 0 && thumbSize_ > 0) {
        ReadThumbnail(stream);
    }
}

void TExifReader::ReadThumbnail(TStream &stream)
{
    if (thumbPos_ + thumbSize_ > BlockEnd(stream)) {
        AddWarning(rsTagDataPastEnd(), {0x0201, thumbPos_});
        return;
    }
    stream.SetPosition(thumbPos_);
    // A thumbnail that LoadThumbnailFromStream rejects costs the thumbnail only.
    try {
        ExifData().LoadThumbnailFromStream(stream, thumbSize_, false);
    } catch (const EFpExif &e) {
        AddWarning(rsThumbnailSkipped(), {e.what()});
    }
}

int TExifReader::AddTag(TStream &stream, const TIFDEntry &entry, std::vector<uint8_t> data, uint32_t parent)
{
    const int index = TBasicExifReader::AddTag(stream, entry, std::move(data), parent);
    if (index < 0)
        return index;
    TTag *tag = ExifData().TagByIndex(index);
    // Offset tags need the TIFF header position to resolve the offsets they hold.
    if (auto *offsetTag = dynamic_cast<TOffsetTag *>(tag))
        offsetTag->SetTiffHeaderOffset(startPosition_);
    // make_ and model_ pick the maker-note reader, so they only take effect when their entries are
    // read before the maker note entry.
    switch (tag->TagID()) {
    case 0x0001010F:
    case 0x8769010F:
        make_ = tag->GetAsString();
        break;
    case 0x00010110:
    case 0x87690110:
        model_ = tag->GetAsString();
        break;
    case 0x000183BB:
        if (tag->HasData())
            ReadIptcFromTiffTag(*tag);
        break;
    case 0x00020201:
        // Read from the raw value field and counted from the TIFF header, like any other offset.
        thumbPos_ = startPosition_ + BlockDWord(entry.ValueField);
        break;
    case 0x00020202:
        thumbSize_ = static_cast<int32_t>(BlockDWord(entry.ValueField));
        break;
    case 0x87699000:
        exifVersion_.assign(tag->RawData().begin(), tag->RawData().end());
        break;
    case 0x8769927C: {
        const TMetaDataKinds kinds = ImgInfo().MetadataKinds();
        // The maker note is read only when the image asks for EXIF data and does not ask to leave
        // maker notes out.
        if (kinds.Contains(mdkExif) && !kinds.Contains(mdkExifNoMakerNotes))
            ReadMakerNote(stream, entry.DataPosition);
        break;
    }
    default:
        break;
    }
    if (dynamic_cast<TSubIFDTag *>(tag))
        ReadSubIFD(stream, entry);
    return index;
}

void TExifReader::ReadMakerNote(TStream &stream, int64_t dataPosition)
{
    // With no registered match this is the base TMakerNoteReader, which has no definitions and so
    // reads nothing; it shares this block's TIFF header position and byte order.
    const std::unique_ptr<TMakerNoteReader> reader =
        GetMakerNoteReaderClass(make_, model_)(ImgInfo(), startPosition_, make_, model_, exifVersion_, bigEndian_);
    // The maker note is bounded by the same block end.
    reader->SetBlockEnd(blockEnd_);
    stream.SetPosition(dataPosition);
    reader->ReadFromStream(stream, imgFormat_);
}

void TExifReader::ReadSubIFD(TStream &stream, const TIFDEntry &entry)
{
    // The stream position is restored when the sub-directory has been read.
    StreamPositionGuard restore(stream);
    stream.SetPosition(startPosition_ + BlockDWord(entry.ValueField));
    ReadIFD(stream, static_cast<uint32_t>(entry.TagNumber) << 16);
}

// A tag that holds no IPTC costs the IPTC data, not the EXIF data beside it.
void TExifReader::ReadIptcFromTiffTag(const TTag &tag)
{
    // The IPTC data is created first and removed again if reading fails.
    ImgInfo().CreateIptcData();
    try {
        TIPTCReader(ImgInfo()).ReadIPTCData(tag.RawData());
    } catch (const EFpExif &e) {
        ImgInfo().RemoveIptcData();
        AddWarning(rsIptcTagSkipped(), {e.what()});
    }
}

// ---------------------------------------------------------------------------- TMakerNoteReader

TMakerNoteReader::TMakerNoteReader(TImgInfo &imgInfo, int64_t startPosition, const std::string &make,
                                   const std::string &model, const std::string &exifVersion, bool bigEndian)
    : TBasicExifReader(imgInfo), exifVersion_(exifVersion), make_(make), model_(model)
{
    startPosition_ = startPosition;
    bigEndian_ = bigEndian;
}

void TMakerNoteReader::ReadFromStream(TStream &stream, TImgFormat format)
{
    // -1 marks that the data start is not yet known; the first call takes the stream's current
    // position.
    if (dataStartPosition_ == -1)
        dataStartPosition_ = stream.Position();
    imgFormat_ = format;
    try {
        GetTagDefs(stream);
        if (tagDefs_.Count() == 0)
            return;
        // GetTagDefs may move the stream, so it goes back to the data start before Prepare and the
        // directory read.
        stream.SetPosition(dataStartPosition_);
        if (Prepare(stream))
            ReadIFD(stream, MakerNoteGroup);
    } catch (const EFpExif &e) {
        // A failing maker note becomes a warning and does not end the EXIF read around it.
        AddWarning(e.what());
    }
}

const TTagDef *TMakerNoteReader::FindTagDef(uint32_t tagID) const
{
    return tagDefs_.FindByID(tagID);
}

void TMakerNoteReader::GetTagDefs(TStream &)
{
}

bool TMakerNoteReader::Prepare(TStream &)
{
    return true;
}

// ---------------------------------------------------------------------------- registry

void RegisterMakerNoteReader(TMakerNoteReaderClass readerClass, const std::string &makers, const std::string &model)
{
    auto &registry = MakerNoteRegistry();
    if (!registry)
        registry = std::make_unique<std::vector<TReaderItem>>();
    // An entry that already matches these makers and model is replaced; otherwise the new entry is
    // appended.
    const int index = FindMakerNoteReader(makers, model);
    if (index >= 0)
        (*registry)[static_cast<size_t>(index)] = {readerClass, makers, model};
    else
        registry->push_back({readerClass, makers, model});
}

int FindMakerNoteReader(const std::string &make, const std::string &model)
{
    const auto &registry = MakerNoteRegistry();
    if (!registry)
        return -1;
    // An entry matches when the make contains any ';'-separated word of its Makers, ASCII case
    // ignored, and its Model equals the model ignoring case, a check made only when both are
    // non-empty. Example: Makers "ABC;XYZ" matches make "Xyz Corp".
    const std::string upperMake = AsciiUpperCase(make);
    for (size_t i = 0; i < registry->size(); ++i) {
        const TReaderItem &item = (*registry)[i];
        for (const std::string &word : SplitText(item.Makers, ";")) {
            if (word.empty() || upperMake.find(AsciiUpperCase(word)) == std::string::npos)
                continue;
            if (!item.Model.empty() && !model.empty() && !CompareTextIgnoreCase(item.Model, model))
                continue;
            // The first matching entry in registration order wins.
            return static_cast<int>(i);
        }
    }
    return -1;
}

TMakerNoteReaderClass GetMakerNoteReaderClass(const std::string &make, const std::string &model)
{
    const int index = FindMakerNoteReader(make, model);
    return index >= 0 ? (*MakerNoteRegistry())[static_cast<size_t>(index)].ReaderClass
                      : MakerNoteReaderClassOf<TMakerNoteReader>();
}

// ---------------------------------------------------------------------------- TExifWriter

void TExifWriter::WriteToStream(TStream &stream, TImgFormat format)
{
    imgFormat_ = format;
    // Only JPEG output is written.
    if (format != TImgFormat::ifJpeg)
        Error(rsImageFormatNotSupported());
    segmentStart_ = stream.Position();
    // APP1 marker, a zero length patched later by UpdateSegmentSize, then the EXIF signature.
    static constexpr uint8_t segmentHead[10] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    stream.WriteBuffer(segmentHead, sizeof segmentHead);
    tiffHeaderPosition_ = stream.Position();
    stream.WriteBuffer(bigEndian_ ? "MM" : "II", 2);
    WriteU16(stream, TiffMagic, bigEndian_);
    // IFD0 directly follows the 8-byte TIFF header.
    WriteU32(stream, FirstDirectoryOffset, bigEndian_);
    TPointerList pointers;
    WriteIFD(stream, pointers, PrimaryGroup);
    if (WritesThumbnail())
        WriteIFD(stream, pointers, ThumbnailGroup);
    WriteSubIFDs(stream, pointers);
    UpdateSegmentSize(stream, segmentStart_);
}

// IFD1 exists for the thumbnail only; a JFXX thumbnail of the container has its own segment.
bool TExifWriter::WritesThumbnail() const
{
    const TExifData *data = ImgInfo().ExifData();
    return data && data->HasThumbnail();
}

std::vector<TTag *> TExifWriter::DirectoryTags(uint32_t group) const
{
    std::vector<TTag *> tags;
    const TExifData *data = ImgInfo().ExifData();
    if (!data)
        return tags;
    for (int i = 0; i < data->TagCount(); ++i) {
        TTag *tag = data->TagByIndex(i);
        // Groups by the high 16 bits; the stable sort orders by tag number and keeps list order
        // for equal numbers.
        if ((tag->TagID() & 0xFFFF0000) == group && IsWritten(*tag))
            tags.push_back(tag);
    }
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TTag *a, const TTag *b) { return (a->TagID() & 0xFFFF) < (b->TagID() & 0xFFFF); });
    return tags;
}

void TExifWriter::WriteIFD(TStream &stream, TPointerList &pointers, uint32_t group)
{
    // The maker note is never written as a directory.
    if (group == MakerNoteGroup)
        return;
    const std::vector<TTag *> tags = DirectoryTags(group);
    if (tags.size() > MaxDirectoryEntries)
        Error(rsDataSizeTooLarge());
    const bool withThumbnail = group == ThumbnailGroup && WritesThumbnail();
    // Layout: 2-byte count, 12 bytes per entry, 4-byte next link, then in IFD1 the thumbnail
    // padded to even, then the out-of-line data. Example: 5 tags at position 100 give dataStart
    // 166; with a 1001-byte thumbnail the data starts at 1168.
    const int64_t dataStart = stream.Position() + 2 + 12 * static_cast<int64_t>(tags.size()) + 4;
    const int64_t thumbnailSpace = withThumbnail ? ImgInfo().ExifData()->ThumbnailSize() : 0;
    const uint32_t dataOffset = OffsetFromTiffHeader(dataStart + thumbnailSpace + thumbnailSpace % 2);

    WriteU16(stream, static_cast<uint16_t>(tags.size()), bigEndian_);
    TMemoryStream data;
    for (TTag *tag : tags) {
        // The thumbnail offset tag is set to point just after the directory, where the thumbnail
        // is written.
        if (withThumbnail && tag->TagID() == ThumbnailOffsetTagID)
            tag->SetAsInteger(static_cast<int32_t>(OffsetFromTiffHeader(dataStart)));
        if (dynamic_cast<TSubIFDTag *>(tag) && tag->TagID() != MakerNoteTagID)
            pointers.push_back({stream.Position(), static_cast<uint16_t>(tag->TagID())});
        WriteTag(stream, data, dataOffset, *tag);
    }
    const bool thumbnailFollows = group == PrimaryGroup && WritesThumbnail();
    // IFD0's next link points past its data, where IFD1 is written next; every other directory
    // gets 0.
    WriteU32(stream, thumbnailFollows ? OffsetFromTiffHeader(stream.Position() + 4 + data.Size()) : 0, bigEndian_);
    if (withThumbnail) {
        ImgInfo().ExifData()->SaveThumbnailToStream(stream);
        PadToEven(stream, thumbnailSpace);
    }
    stream.WriteBuffer(data.Memory(), data.Size());
}

void TExifWriter::WriteTag(TStream &stream, TMemoryStream &data, uint32_t dataOffset, const TTag &tag)
{
    if (!IsWritten(tag))
        return;
    const uint32_t count = WrittenCount(tag);
    const size_t size = count * static_cast<size_t>(TagElementSize(tag.TagType()));
    std::vector<uint8_t> bytes(tag.RawData().begin(), tag.RawData().begin() + static_cast<std::ptrdiff_t>(size));
    // Tag data is held in the tag's own byte order and turned round when it differs from the
    // output's.
    if (tag.BigEndian() != bigEndian_)
        SwapNumbers(bytes, tag.TagType());
    WriteU16(stream, static_cast<uint16_t>(tag.TagID()), bigEndian_);
    WriteU16(stream, tag.TagType(), bigEndian_);
    WriteU32(stream, count, bigEndian_);
    // Data over four bytes goes to the data block at dataOffset plus its place there; shorter data
    // is padded with zeros to fill the value field.
    if (size > 4) {
        WriteU32(stream, dataOffset + static_cast<uint32_t>(data.Position()), bigEndian_);
        data.WriteBuffer(bytes.data(), static_cast<int64_t>(size));
        PadToEven(data, static_cast<int64_t>(size));
    } else {
        bytes.resize(4, 0);
        stream.WriteBuffer(bytes.data(), 4);
    }
}

void TExifWriter::WriteSubIFDs(TStream &stream, TPointerList &pointers)
{
    // Queue order: a sub-directory may queue more pointers, and these are written after everything
    // queued before them.
    while (!pointers.empty()) {
        const TPointerEntry entry = pointers.front();
        const int64_t directoryStart = stream.Position();
        // The entry's value field is 8 bytes into its 12-byte entry.
        stream.SetPosition(entry.Position + 8);
        WriteU32(stream, OffsetFromTiffHeader(directoryStart), bigEndian_);
        stream.SetPosition(directoryStart);
        WriteIFD(stream, pointers, static_cast<uint32_t>(entry.TagNumber) << 16);
        pointers.pop_front();
    }
}

uint32_t TExifWriter::OffsetFromTiffHeader(int64_t position) const
{
    // A position at or before the TIFF header cannot be an offset and goes to Error.
    if (position <= tiffHeaderPosition_)
        Error(rsIncorrectStreamPosition());
    return static_cast<uint32_t>(position - tiffHeaderPosition_);
}
