/*
 * Reads and writes IPTC data stored in Photoshop image resource blocks. The reader checks the
 * "Photoshop 3.0" signature and walks the "8BIM" blocks until the stream ends or a block fails to
 * parse. Blocks other than the IPTC one are kept unchanged in TIptcData, while the $0404 block's
 * datasets become tags, and a repeated dataset of a repeatable tag is merged into that one tag as
 * another value. The writer starts an APP13 segment with a zero length and writes the blocks in
 * the order they were kept. It rebuilds the IPTC block from the tags, envelope record first, then
 * patches the segment length through UpdateSegmentSize.
 */
#include "fpeIptcReadWrite.h"

#include "ByteReader.h"
#include "Format.h"
#include "OrderedWrites.h"
#include "TextConversion.h"
#include "fpeUtils.h"
#include "fpestrconsts.h"

#include <algorithm>
#include <cstring>

using namespace fpestrconsts;

namespace {

// "Photoshop 3.0" and its terminating zero.
constexpr char PhotoshopSignature[] = "Photoshop 3.0";
// sizeof counts the terminating zero, so 14 bytes are compared and written, and a signature
// without its zero fails the check.
constexpr int64_t PhotoshopSignatureSize = sizeof(PhotoshopSignature);
constexpr char ResourceBlockSignature[4] = {'8', 'B', 'I', 'M'};
constexpr uint16_t IptcResourceID = 0x0404;
constexpr uint8_t DatasetMarker = 0x1C;
constexpr uint8_t EnvelopeRecord = 1;
// IptcTagID(1, 90) gives 0x83BB015A. Tags with this ID are compared against it to decide whether a
// written UTF-8 announcement replaces them.
constexpr uint32_t CodedCharacterSetID = IptcTagID(EnvelopeRecord, 90);
// Written as the content of dataset 1:0, a big-endian value of 4.
constexpr uint8_t EnvelopeRecordVersion[2] = {0, 4};
constexpr size_t MaxResourceNameLength = 255;
// Dataset sizes above this take the extended form.
constexpr size_t MaxPlainDatasetSize = 0x7FFF;
// The size field's top bit marks the extended form and its low 15 bits count the size bytes that
// follow. 0x8002 means a 2-byte size and 0x8004 a 4-byte size, the only two forms ReadIptcDataset
// accepts.
constexpr uint16_t ExtendedSize16 = 0x8002;
constexpr uint16_t ExtendedSize32 = 0x8004;

// A short read reports false, so callers never go on with a partly filled buffer.
bool ReadExactly(TStream &stream, void *buffer, int64_t count)
{
    return stream.Read(buffer, count) == count;
}

// Block data is padded to an even size with a zero byte its size does not count. A byte
// other than zero is the next block's, from a writer that did not pad.
void SkipPadByte(TStream &stream)
{
    uint8_t pad = 1;
    // On a failed read or a nonzero byte the position is put back, so the next block's "8BIM" can
    // still be read.
    const int64_t position = stream.Position();
    if (stream.Read(&pad, 1) != 1 || pad != 0)
        stream.SetPosition(position);
}

// A text tag's bytes without the terminating NULs its raw data keeps.
std::string TextOf(const TTag &tag)
{
    // Trailing NULs are dropped one by one, so "abc\0\0" gives "abc" and an all-NUL value gives an
    // empty string.
    std::string text(tag.RawData().begin(), tag.RawData().end());
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// The reader turned every text into UTF-8; other readers take IPTC texts in their own
// default code page unless the first dataset says otherwise.
bool NeedsUtf8Announcement(const TIptcData &data)
{
    // Stops at the first string tag, other than the coded character set tag, that holds a byte of
    // 0x80 or more. For example "Zürich" in UTF-8 holds 0xC3 0xBC, so it needs the announcement;
    // all-ASCII data gets none.
    for (int i = 0; i < data.TagCount(); ++i) {
        const TTag *tag = data.TagByIndex(i);
        if (tag->TagType() == ttString && tag->TagID() != CodedCharacterSetID &&
            std::any_of(tag->RawData().begin(), tag->RawData().end(), [](uint8_t byte) { return byte >= 0x80; }))
            return true;
    }
    return false;
}

uint8_t RecordOf(const TTag &tag)
{
    // Bits 8 to 15 of the tag ID are the record number, as IptcTagID builds them: 0x83BB0250 gives
    // 2.
    return static_cast<uint8_t>(tag.TagID() >> 8);
}

std::span<const uint8_t> BytesOf(const std::string &text)
{
    // The view points into `text`, so it is valid only while that string lives unchanged.
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

} // namespace

bool TIPTCReader::CheckSignature(TStream &stream)
{
    // The guard restores the position on return, so the caller reads the payload from the same
    // place afterwards.
    StreamPositionGuard restore(stream);
    char signature[PhotoshopSignatureSize];
    return ReadExactly(stream, signature, PhotoshopSignatureSize) &&
           std::memcmp(signature, PhotoshopSignature, PhotoshopSignatureSize) == 0;
}

void TIPTCReader::ReadFromStream(TStream &stream, TImgFormat format)
{
    imgFormat_ = format;
    char signature[PhotoshopSignatureSize];
    // A stream shorter than the signature raises a structure error; a wrong signature raises a
    // missing-signature error.
    if (!ReadExactly(stream, signature, PhotoshopSignatureSize))
        Error(rsIncorrectFileStructure());
    if (std::memcmp(signature, PhotoshopSignature, PhotoshopSignatureSize) != 0)
        Error(rsNoValidIptcSignature());
    // A missing "8BIM" or a block that fails to parse rewinds to that block's start and ends the
    // walk without an error. The blocks read before it are kept.
    while (stream.Position() < stream.Size()) {
        const int64_t blockStart = stream.Position();
        char blockSignature[4];
        uint16_t id = 0;
        std::string name;
        std::vector<uint8_t> data;
        if (!ReadExactly(stream, blockSignature, 4) || std::memcmp(blockSignature, ResourceBlockSignature, 4) != 0 ||
            !ReadImageResourceBlock(stream, id, name, data)) {
            stream.SetPosition(blockStart);
            return;
        }
        // Each IPTC block calls ReadIPTCData, which clears the tags first, so with two such blocks
        // only the last one's datasets remain as tags.
        if (id == IptcResourceID) {
            // Marks where a writer puts the datasets back.
            IptcData().AddImageResourceBlock(id, name, {});
            ReadIPTCData(data);
        } else {
            IptcData().AddImageResourceBlock(id, name, data);
        }
    }
}

bool TIPTCReader::ReadImageResourceBlock(TStream &stream, uint16_t &id, std::string &name, std::vector<uint8_t> &data)
{
    // The head holds the 2-byte big-endian ID, then the name's length byte.
    uint8_t head[3];
    if (!ReadExactly(stream, head, 3))
        return false;
    const uint16_t blockID = LoadU16BE(head);
    std::string blockName(head[2], '\0');
    if (!ReadExactly(stream, blockName.data(), head[2]))
        return false;
    // The length byte and the name together take an even number of bytes.
    uint8_t namePad = 0;
    // The length byte plus the name must take an even count. A 4-byte name takes 1+4+1 = 6 bytes;
    // a 3-byte name takes 4.
    if (head[2] % 2 == 0 && !ReadExactly(stream, &namePad, 1))
        return false;
    // Some writers count the pad byte in the name's length.
    if (!blockName.empty() && blockName.back() == '\0')
        blockName.pop_back();
    uint8_t sizeBytes[4];
    if (!ReadExactly(stream, sizeBytes, 4))
        return false;
    const uint32_t size = LoadU32BE(sizeBytes);
    // Checked before allocating, so the vector is never sized beyond what the stream can still
    // supply; the warning carries the block ID.
    if (size > static_cast<uint64_t>(stream.Remaining())) {
        AddWarning(rsImageResourceBlockTooLarge(), {blockID});
        return false;
    }
    std::vector<uint8_t> blockData(size);
    if (!ReadExactly(stream, blockData.data(), size))
        return false;
    if (size % 2 == 1)
        SkipPadByte(stream);
    // The outputs are set only after every read succeeded, so a failed block leaves id, name and
    // data untouched.
    id = blockID;
    name = std::move(blockName);
    data = std::move(blockData);
    return true;
}

void TIPTCReader::ReadIPTCData(std::span<const uint8_t> bytes)
{
    IptcData().ClearTags();
    size_t i = 0;
    // At least two bytes must remain, so a single trailing byte ends the loop; a zero byte ends
    // the data as padding.
    while (i + 1 < bytes.size()) {
        if (bytes[i] == 0)
            return;
        if (bytes[i] != DatasetMarker)
            Error(rsNoValidIptcFile());
        ++i;
        // ReadIptcDataset moves `i` past the dataset, or to the end when it is cut short, so every
        // pass advances.
        std::unique_ptr<TTag> tag = ReadIptcDataset(bytes, i);
        if (!tag)
            continue;
        TTag *existing = IptcData().TagWithId(tag->TagID());
        // Only a repeatable dataset seen before is merged as one more value. A repeated
        // non-repeatable dataset replaces the earlier tag in its position.
        if (existing && dynamic_cast<TIptcMultiStringTag *>(tag.get()))
            IptcData().AppendToMultiStringTag(existing, *tag);
        else
            IptcData().AddOrReplaceTag(std::move(tag));
    }
}

std::unique_ptr<TTag> TIPTCReader::ReadIptcDataset(std::span<const uint8_t> bytes, size_t &position)
{
    ByteReader reader(bytes);
    reader.Seek(std::min(position, bytes.size()));
    // Set to the end first, so every early return for a cut-short dataset ends the caller's loop.
    position = bytes.size();
    if (reader.Remaining() < 4)
        return nullptr;
    const uint8_t record = reader.readU8();
    const uint8_t dataset = reader.readU8();
    uint32_t size = reader.readU16BE();
    // For example, 0x8004 followed by 00 01 00 00 gives a size of 65536. Any count other than 2 or
    // 4 raises.
    if (size & 0x8000) {
        const uint32_t sizeBytes = size & 0x7FFF;
        if (sizeBytes != 2 && sizeBytes != 4)
            Error(Format(rsIptcExtendedDataSizeNotSupported(), {sizeBytes}));
        if (reader.Remaining() < sizeBytes)
            return nullptr;
        size = sizeBytes == 2 ? reader.readU16BE() : reader.readU32BE();
    }
    if (size > reader.Remaining())
        return nullptr;
    const std::span<const uint8_t> data = reader.readBytes(size);
    // The position moves past the dataset before the record and definition checks, so skipped
    // datasets still advance.
    position = reader.Position();

    // Only records 1, 2 and 8 become tags; datasets of other records and unknown datasets are
    // dropped.
    if (record != 1 && record != 2 && record != 8)
        return nullptr;
    const TTagDef *definition = FindIptcTagDef(IptcTagID(record, dataset));
    if (!definition)
        return nullptr;
    std::unique_ptr<TTag> tag = TTag::CreateFromDef(*definition, true);
    switch (definition->TagType) {
    case ttString:
        StoreText(*tag, EightBitTextToUtf8(std::string_view(reinterpret_cast<const char *>(data.data()), data.size())));
        break;
    // The value is big-endian: one byte {5} gives 0x0500 = 1280, and an empty dataset gives 0.
    case ttUInt16:
        // Bytes the dataset lacks count as zeros.
        tag->SetAsInteger((data.size() > 0 ? data[0] << 8 : 0) | (data.size() > 1 ? data[1] : 0));
        break;
    default:
        // A tag of another type is still returned and added, holding only what CreateFromDef set,
        // and a warning is added.
        AddWarning(rsIptcDatatypeNotSupported(), {definition->Name});
    }
    return tag;
}

void TIPTCReader::StoreText(TTag &tag, const std::string &text) const
{
    if (auto *multi = dynamic_cast<TIptcMultiStringTag *>(&tag))
        // One value per dataset, even when it holds the ", " that SetAsString splits at.
        multi->AddString(text);
    else if (dynamic_cast<TIptcDateTag *>(&tag) || dynamic_cast<TIptcTimeTag *>(&tag))
        // As the file wrote it: a time keeps its own zone, a date with an unknown month stays readable.
        static_cast<TIptcStringTag &>(tag).SetAsWritten(text);
    else
        tag.SetAsString(text);
}

// ---------------------------------------------------------------------------- TIPTCWriter

void TIPTCWriter::WriteToStream(TStream &stream, TImgFormat format)
{
    imgFormat_ = format;
    // Formats other than JPEG raise before anything is written.
    if (format != TImgFormat::ifJpeg)
        Error(rsImageFormatNotSupported());
    // UpdateSegmentSize later writes the length two bytes past this point.
    segmentStart_ = stream.Position();
    // The APP13 marker with a zero length, patched once the payload size is known.
    static constexpr uint8_t segmentHead[4] = {0xFF, 0xED, 0, 0};
    stream.WriteBuffer(segmentHead, sizeof segmentHead);
    stream.WriteBuffer(PhotoshopSignature, PhotoshopSignatureSize);
    if (const TIptcData *data = ImgInfo().IptcData()) {
        bool datasetsWritten = false;
        // Blocks go out in the order they were read, and the IPTC block takes the name kept from
        // the file.
        for (int i = 0; i < data->ImageResourceBlockCount(); ++i) {
            uint16_t id = 0;
            std::string name;
            std::vector<uint8_t> bytes;
            data->GetImageResourceBlock(i, id, name, bytes);
            if (id != IptcResourceID) {
                WriteImageResourceHeader(stream, id, name);
                WriteResourceData(stream, bytes);
            } else if (!datasetsWritten) {
                // A second IPTC block would repeat the datasets.
                WriteIptcImageResource(stream, name);
                datasetsWritten = true;
            }
        }
        // Tags without a kept IPTC block, such as data built in the program, get the IPTC block
        // appended after the others with an empty name.
        if (!datasetsWritten && data->TagCount() > 0)
            WriteIptcImageResource(stream, std::string());
    }
    // Raises only after the bytes were written when the payload exceeds MaxJpegSegmentLength.
    UpdateSegmentSize(stream, segmentStart_);
}

void TIPTCWriter::WriteImageResourceHeader(TStream &stream, uint16_t id, const std::string &name)
{
    stream.WriteBuffer(ResourceBlockSignature, sizeof ResourceBlockSignature);
    WriteU16(stream, id, true);
    // An empty name is written as a zero length byte and one pad byte, the two zero bytes of this
    // value.
    if (name.empty()) {
        WriteU16(stream, 0, true);
        return;
    }
    std::string field = name;
    if (field.size() > MaxResourceNameLength) {
        field.resize(MaxResourceNameLength);
        AddWarning(rsImageResourceNameTooLong(), {name});
    }
    // The length byte and the name take an even number of bytes.
    if (field.size() % 2 == 0)
        field.push_back('\0');
    // The length byte counts the pad NUL too, so "abcd" goes out as 5, "abcd\0". The reader drops
    // that trailing NUL again.
    stream.WriteByte(static_cast<uint8_t>(field.size()));
    stream.WriteBuffer(field.data(), static_cast<int64_t>(field.size()));
}

void TIPTCWriter::WriteIptcImageResource(TStream &stream, const std::string &name)
{
    WriteImageResourceHeader(stream, IptcResourceID, name);
    // The datasets are built in memory first, so the block's 4-byte size can precede them.
    TMemoryStream datasets;
    if (const TIptcData *data = ImgInfo().IptcData()) {
        // Records go in ascending order: the envelope's datasets, closed by its version
        // (which the container keeps no tag for), then the others in the order a load found them.
        const bool announceUtf8 = NeedsUtf8Announcement(*data);
        std::vector<const TTag *> envelope;
        std::vector<const TTag *> others;
        for (int i = 0; i < data->TagCount(); ++i) {
            const TTag *tag = data->TagByIndex(i);
            // When UTF-8 is announced, a stored coded character set tag is left out so that only
            // the announcement is written.
            if (RecordOf(*tag) != EnvelopeRecord)
                others.push_back(tag);
            else if (!(announceUtf8 && tag->TagID() == CodedCharacterSetID))
                envelope.push_back(tag);
        }
        // Dataset 1:90 comes first, before the other envelope datasets.
        if (announceUtf8)
            WriteDataset(datasets, {DatasetMarker, EnvelopeRecord, 90}, BytesOf(IptcUtf8Escape));
        for (const TTag *tag : envelope)
            WriteIptcTag(datasets, *tag);
        // The version dataset 1:0 follows the envelope datasets whenever any was written; without
        // them no envelope record is written.
        if (announceUtf8 || !envelope.empty())
            WriteDataset(datasets, {DatasetMarker, EnvelopeRecord, 0}, EnvelopeRecordVersion);
        for (const TTag *tag : others)
            WriteIptcTag(datasets, *tag);
    }
    WriteResourceData(stream, datasets.Bytes());
}

void TIPTCWriter::WriteResourceData(TStream &stream, std::span<const uint8_t> data)
{
    // The size is the true length, and odd data gets a zero pad byte it does not count, matching
    // SkipPadByte.
    WriteU32(stream, static_cast<uint32_t>(data.size()), true);
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    if (data.size() % 2 != 0)
        stream.WriteByte(0);
}

void TIPTCWriter::WriteIptcTag(TStream &stream, const TTag &tag)
{
    // The dataset number is the tag ID's low byte.
    const uint8_t header[3] = {DatasetMarker, RecordOf(tag), static_cast<uint8_t>(tag.TagID())};
    switch (tag.TagType()) {
    case ttString:
        if (dynamic_cast<const TIptcMultiStringTag *>(&tag)) {
            // Each value becomes its own dataset: "a\x01b" produces two datasets, "a" and "b".
            for (const std::string &value : SplitText(TextOf(tag), std::string(1, TIptcMultiStringTag::ValueSeparator)))
                WriteDataset(stream, header, BytesOf(value));
        } else {
            WriteDataset(stream, header, BytesOf(TextOf(tag)));
        }
        break;
    case ttUInt16: {
        uint8_t value[2] = {0, 0};
        // At most two raw bytes are copied as stored; shorter raw data is filled with zeros.
        std::copy_n(tag.RawData().begin(), std::min<size_t>(2, tag.RawData().size()), value);
        WriteDataset(stream, header, value);
        break;
    }
    default:
        // Other types raise here, while the reader only warns about them.
        Error(Format(rsIptcDatatypeNotSupported(), {tag.Name()}));
    }
}

void TIPTCWriter::WriteDataset(TStream &stream, const uint8_t (&header)[3], std::span<const uint8_t> bytes)
{
    stream.WriteBuffer(header, 3);
    // For example, 40000 bytes are written as 0x8002 then 0x9C40, and 70000 bytes as 0x8004 then a
    // 4-byte size.
    if (bytes.size() <= MaxPlainDatasetSize) {
        WriteU16(stream, static_cast<uint16_t>(bytes.size()), true);
    } else if (bytes.size() <= 0xFFFF) {
        WriteU16(stream, ExtendedSize16, true);
        WriteU16(stream, static_cast<uint16_t>(bytes.size()), true);
    } else {
        WriteU16(stream, ExtendedSize32, true);
        WriteU32(stream, static_cast<uint32_t>(bytes.size()), true);
    }
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}
