/*
 * Reads a TIFF picture from a copy of the stream's bytes in data_, walking them with position_ and
 * failing with the absolute stream position whenever a read would leave the data. ReadFileHeader
 * must come first, since it sets the byte order every later word and dword read uses. Every
 * directory in the chain is read once in checked mode to collect its size. The directory with the
 * largest area is then read again, keeping its texts and sample list, and is handed to
 * LoadImageFromStream. Tag entries are dispatched through the sorted TagRows table, and entry
 * values are cut down to what the data really holds.
 */
#include "BGRAReadTiff.h"

#include "AsciiCase.h"
#include "BGRABitmap.h"
#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "TiffCompression.h"
#include "TiffDecompress.h"
#include "TiffFieldTypes.h"
#include "TiffPixels.h"

#include <algorithm>
#include <iterator>

// The values of one directory entry, cut to the whole values the stream holds.
struct TiffEntryValues {
    uint16_t Type = 0;
    uint32_t Count = 0;
    // A view of data_'s bytes, not a copy.
    std::span<const uint8_t> Bytes;
};

namespace {

bool StartsWithTiff(const std::string &key)
{
    // Only the first four characters are compared: "TIFFArtist" matches, and "tif" does not.
    return EqualIgnoringAsciiCase(std::string_view(key).substr(0, 4), "tiff");
}

std::string FractionText(const TiffFraction &f)
{
    // Gives, for example, "72/1".
    return std::to_string(f.Numerator) + "/" + std::to_string(f.Denominator);
}

} // namespace

TBGRAReaderTiff::TBGRAReaderTiff() = default;

TBGRAReaderTiff::~TBGRAReaderTiff()
{
    ResetReader();
}

// Clears per-file state so one reader can read several files, including the entry counter behind
// the overlap limit.
void TBGRAReaderTiff::ResetReader()
{
    directories_.clear();
    chosen_.reset();
    entriesWalked_ = 0;
    chunkBytesWalked_ = 0;
    bigEndianFile_ = false;
}

// ---- Bounded access to the TIFF data ----

void TBGRAReaderTiff::RaiseTiffFailure(const std::string &message) const
{
    // The position is absolute: with a start of 100 and position_ 8, the message ends "at position
    // 108 (TiffPosition=100)".
    std::string text = message + " at position " + std::to_string(startPosition_ + static_cast<int64_t>(position_));
    if (startPosition_ > 0)
        text += " (TiffPosition=" + std::to_string(startPosition_) + ")";
    throw Exception(text);
}

void TBGRAReaderTiff::SeekRelative(uint64_t offset)
{
    // Offsets count from the start of the TIFF data. An offset equal to the size is accepted, and
    // the next read there fails in Require.
    if (data_.Bytes().size() < offset)
        RaiseTiffFailure("Offset outside of stream");
    position_ = static_cast<size_t>(offset);
}

void TBGRAReaderTiff::Require(uint64_t count) const
{
    // Checking position_ first keeps the subtraction from wrapping. With 10 bytes, position 8 and
    // count 4, 4 > 2 fails.
    if (position_ > data_.Bytes().size() || count > data_.Bytes().size() - position_)
        RaiseTiffFailure("Offset outside of stream");
}

uint16_t TBGRAReaderTiff::WordAt(const uint8_t *p) const
{
    return bigEndianFile_ ? LoadU16BE(p) : LoadU16LE(p);
}

uint32_t TBGRAReaderTiff::DWordAt(const uint8_t *p) const
{
    return bigEndianFile_ ? LoadU32BE(p) : LoadU32LE(p);
}

uint8_t TBGRAReaderTiff::ReadByte()
{
    Require(1);
    return data_.Bytes()[position_++];
}

uint16_t TBGRAReaderTiff::ReadWord()
{
    Require(2);
    // position_ is advanced first, and the value is taken from the two bytes just passed.
    position_ += 2;
    return WordAt(data_.Bytes().data() + position_ - 2);
}

uint32_t TBGRAReaderTiff::ReadDWord()
{
    Require(4);
    position_ += 4;
    return DWordAt(data_.Bytes().data() + position_ - 4);
}

// ---- Header and directories ----

void TBGRAReaderTiff::TakeStreamData(TStream &stream, int64_t limit)
{
    ReleaseStreamData();
    data_ = StreamBytes(stream, limit);
}

void TBGRAReaderTiff::ReleaseStreamData()
{
    data_ = {};
}

bool TBGRAReaderTiff::ProbeImageData(TStream &stream)
{
    StreamPositionGuard restore(stream);
    try {
        startPosition_ = stream.Position();
        // Eight bytes are exactly the header: byte order, magic word and first directory offset. A
        // shorter stream makes a read throw, which gives false below.
        TakeStreamData(stream, 8);
        position_ = 0;
        // A header pointing at no directory does not count as a picture.
        const bool valid = ReadFileHeader(true) && firstDirectoryOffset_ != 0;
        ReleaseStreamData();
        return valid;
    } catch (const std::exception &) {
        ReleaseStreamData();
        return false;
    }
}

void TBGRAReaderTiff::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    ResetReader();
    bool continueReading = true;
    ReportProgress(TFPImgProgressStage::psStarting, 0, false, TRect{}, "", continueReading);
    if (!continueReading)
        return;
    startPosition_ = stream.Position();
    TakeStreamData(stream, -1);
    position_ = 0;
    // Releases the copied data on every way out, including cancelled progress and thrown failures.
    struct ReleaseData {
        TBGRAReaderTiff &reader;
        ~ReleaseData() { reader.ReleaseStreamData(); }
    } releaseData{*this};

    ReadFileHeader(false);
    ReadAllDirectories();
    // Every directory was read in checked mode. Only the chosen one is read again in kept mode, so
    // its texts and bits-per-sample list are stored.
    if (const TTiffDirectorySummary *largest = LargestDirectory()) {
        chosen_ = std::make_unique<TTiffIFD>();
        ReadDirectory(largest->Offset, *chosen_, DirectoryValues::Kept);
    }
    ReportProgress(TFPImgProgressStage::psRunning, 25, false, TRect{}, "", continueReading);
    if (!continueReading)
        return;
    if (chosen_) {
        // Set before loading, which needs the image to fill.
        chosen_->TargetImage = &image;
        LoadImageFromStream(*chosen_);
    }
    ReportProgress(TFPImgProgressStage::psEnding, 100, false, TRect{}, "", continueReading);
}

bool TBGRAReaderTiff::ReadFileHeader(bool quick)
{
    // Even when quick, a stream too short for these reads throws rather than returning false.
    const uint8_t first = ReadByte();
    const uint8_t second = ReadByte();
    // "II" followed by 2A 00 is a little-endian file whose magic reads as 42.
    if (first == 'I' && second == 'I') {
        bigEndianFile_ = false;
    } else if (first == 'M' && second == 'M') {
        bigEndianFile_ = true;
    } else {
        if (quick)
            return false;
        RaiseTiffFailure("expected II or MM");
    }
    const uint16_t magic = ReadWord();
    if (magic != 42) {
        if (quick)
            return false;
        RaiseTiffFailure("expected 42, because of its deep philosophical impact, but found " + std::to_string(magic));
    }
    firstDirectoryOffset_ = ReadDWord();
    return true;
}

void TBGRAReaderTiff::ReadAllDirectories()
{
    // One bit per byte of the data: a file of small directories cannot make this grow faster than the file.
    std::vector<bool> seen(data_.Bytes().size() + 1);
    // An offset at or past the end of the data fails in ReadDirectory's seek or first read. The
    // exception is an offset equal to the size, which is marked but still fails on reading.
    uint32_t offset = firstDirectoryOffset_;
    // A chain that comes back to a directory already read simply ends there. An offset past the data is
    // refused by the directory's read.
    while (offset != 0 && !(offset < seen.size() && seen[offset])) {
        if (offset < seen.size())
            seen[offset] = true;
        TTiffIFD ifd;
        ReadDirectory(offset, ifd, DirectoryValues::Checked);
        // Only the offset and size are kept; the directory record itself is dropped.
        directories_.push_back({offset, ifd.ImageWidth, ifd.ImageHeight});
        offset = ifd.NextDirectoryOffset;
    }
}

void TBGRAReaderTiff::ReadDirectory(uint32_t offset, TTiffIFD &ifd, DirectoryValues values)
{
    SeekRelative(offset);
    ifd.DirectoryOffset = offset;
    const uint16_t count = ReadWord();
    const size_t entriesStart = position_;
    uint32_t lastTag = 0;
    // The overlap limit counts entries across all checked directories. For 1000 bytes of data,
    // entry 166 passes (1992 ≤ 2000) and entry 167 fails (2004).
    for (uint32_t i = 0; i < count; ++i) {
        // Directories that lie apart read each byte once; only ones laid over each other read more.
        if (values == DirectoryValues::Checked && ++entriesWalked_ * 12 > 2 * uint64_t{data_.Bytes().size()})
            RaiseTiffFailure("Directories overlap one another");
        ReadTagEntry(lastTag, ifd, values);
        // Tag readers may seek elsewhere for their values, so the next entry is found from the
        // table start, at twelve bytes per entry.
        position_ = entriesStart + 12 * (static_cast<size_t>(i) + 1);
    }
    // When TileWidth is set, the strip positions move into the empty tile slots.
    if (ifd.TileWidth != 0) {
        // Some writers store tile tables under the strip tags.
        if (ifd.TileOffsetsPos == 0 && ifd.StripOffsetsPos != 0) {
            ifd.TileOffsetsPos = ifd.StripOffsetsPos;
            ifd.StripOffsetsPos = 0;
        }
        if (ifd.TileByteCountsPos == 0 && ifd.StripByteCountsPos != 0) {
            ifd.TileByteCountsPos = ifd.StripByteCountsPos;
            ifd.StripByteCountsPos = 0;
        }
    } else if (ifd.RowsPerStrip == 0) {
        // Tag 278 refuses 0, so 0 here means the tag was absent, and the whole image is then one
        // strip.
        ifd.RowsPerStrip = ifd.ImageHeight;
    }
    // position_ now sits just past the last entry, where the next directory's offset is stored.
    ifd.NextDirectoryOffset = ReadDWord();
}

// Reading of one directory entry for the tag table; the reader's position is after the tag number.
struct TBGRAReaderTiff::TagEntry {
    TBGRAReaderTiff &reader;
    TTiffIFD &ifd;
    // Kept so that tables can be re-read later from the entry through ReadEntryValues.
    uint32_t position; // of the entry itself
    DirectoryValues values;

    uint32_t Unsigned() { return reader.ReadSingleUnsigned(); }
    // One unsigned value within [lowest, highest]; messages name the field as `name`.
    uint32_t UnsignedIn(const char *name, uint32_t lowest, uint32_t highest)
    {
        const uint32_t value = Unsigned();
        if (value < lowest || value > highest)
            Refuse(name, value);
        return value;
    }
    void Text(std::string &field)
    {
        // Read in both modes, so a wrong type or offset already fails during the checked walk.
        const std::string_view text = reader.ReadAsciiValue();
        if (values == DirectoryValues::Kept)
            field = text;
    }
    TiffFraction Rational() { return reader.ReadSingleRational(); }
    [[noreturn]] void Refuse(const char *name, int64_t value) const
    {
        reader.RaiseTiffFailure(std::string("expected ") + name + ", but found " + std::to_string(value));
    }
};

// What each tag does to the directory record, in ascending tag order. Tags not listed are skipped.
// clang-format off
const TBGRAReaderTiff::TagRow TBGRAReaderTiff::TagRows[] = {
    {254, [](TagEntry e) {
         // The bits are independent: 5 marks a thumbnail that is also a mask. TagRows must stay in
         // ascending tag order, because ReadTagEntry finds rows by binary search.
         const uint32_t kind = e.Unsigned();
         e.ifd.IsThumbnail = (kind & 1) != 0;
         e.ifd.IsPage = (kind & 2) != 0;
         e.ifd.IsMask = (kind & 4) != 0;
     }},
    {255, [](TagEntry e) {
         const uint32_t kind = e.Unsigned();
         // Kind 1 leaves all three flags false.
         e.ifd.IsThumbnail = e.ifd.IsPage = e.ifd.IsMask = false;
         if (kind < 1 || kind > 3)
             e.reader.RaiseTiffFailure("SubFileType expected, but found " + std::to_string(kind));
         e.ifd.IsThumbnail = kind == 2;
         e.ifd.IsPage = kind == 3;
     }},
    {256, [](TagEntry e) { e.ifd.ImageWidth = e.Unsigned(); }},
    {257, [](TagEntry e) { e.ifd.ImageHeight = e.Unsigned(); }},
    {258, [](TagEntry e) {
         // In checked mode, ReadShortValues still refuses a type other than short.
         e.ifd.BitsPerSamplePos = e.position;
         if (e.values == DirectoryValues::Kept)
             e.ifd.BitsPerSampleList = e.reader.ReadShortArray(e.position);
         else
             e.reader.ReadShortValues(e.position);
     }},
    {259, [](TagEntry e) {
         // This is refused in both modes, so an unknown compression in any directory of the chain
         // stops the whole read.
         e.ifd.Compression = e.Unsigned();
         if (!IsKnownTiffCompression(e.ifd.Compression))
             e.Refuse("Compression", e.ifd.Compression);
     }},
    {262, [](TagEntry e) { e.ifd.PhotometricInterpretation = e.UnsignedIn("PhotometricInterpretation", 0, 65535); }},
    // The message keeps the spelling it has always had.
    {263, [](TagEntry e) { e.ifd.Thresholding = e.UnsignedIn("Tresholding", 1, 3); }},
    {264, [](TagEntry e) { e.ifd.CellWidth = e.Unsigned(); }},
    {265, [](TagEntry e) { e.ifd.CellLength = e.Unsigned(); }},
    {266, [](TagEntry e) { e.ifd.FillOrder = e.UnsignedIn("FillOrder", 1, 2); }},
    {269, [](TagEntry e) { e.Text(e.ifd.DocumentName); }},
    {270, [](TagEntry e) { e.Text(e.ifd.ImageDescription); }},
    {271, [](TagEntry e) { e.Text(e.ifd.Make); }},
    {272, [](TagEntry e) { e.Text(e.ifd.Model); }},
    {273, [](TagEntry e) { e.ifd.StripOffsetsPos = e.position; }},
    {274, [](TagEntry e) { e.ifd.Orientation = e.UnsignedIn("Orientation", 1, 8); }},
    {277, [](TagEntry e) { e.ifd.SamplesPerPixel = e.Unsigned(); }},
    {278, [](TagEntry e) { e.ifd.RowsPerStrip = e.UnsignedIn("RowsPerStrip", 1, UINT32_MAX); }},
    {279, [](TagEntry e) { e.ifd.StripByteCountsPos = e.position; }},
    {282, [](TagEntry e) { e.ifd.XResolution = e.Rational(); }},
    {283, [](TagEntry e) { e.ifd.YResolution = e.Rational(); }},
    {284, [](TagEntry e) {
         // Read as signed, so a byte value of 0xFF gives -1 and is refused.
         const int32_t planar = e.reader.ReadSingleSigned();
         if (planar != 1 && planar != 2)
             e.Refuse("PlanarConfiguration", planar);
         e.ifd.PlanarConfiguration = static_cast<uint32_t>(planar);
     }},
    {285, [](TagEntry e) { e.Text(e.ifd.PageName); }},
    {296, [](TagEntry e) { e.ifd.ResolutionUnit = e.UnsignedIn("ResolutionUnit", 1, 3); }},
    {297, [](TagEntry e) {
         const TiffEntryValues values = e.reader.ReadShortValues(e.position);
         // A table cut short by the end of the data has fewer than 2 values and fails here.
         if (values.Count != 2)
             e.reader.RaiseTiffFailure("PageNumber Count=2 expected, but found " + std::to_string(values.Count));
         const uint16_t first = e.reader.WordAt(&values.Bytes[0]);
         const uint16_t second = e.reader.WordAt(&values.Bytes[2]);
         // The order in the file does not matter: values 3 and 1 give page 1 of 3.
         e.ifd.PageNumber = std::min(first, second);
         e.ifd.PageCount = std::max(first, second);
     }},
    {305, [](TagEntry e) { e.Text(e.ifd.Software); }},
    {306, [](TagEntry e) { e.Text(e.ifd.DateTime); }},
    {315, [](TagEntry e) { e.Text(e.ifd.Artist); }},
    {316, [](TagEntry e) { e.Text(e.ifd.HostComputer); }},
    {317, [](TagEntry e) {
         // Only the low half counts, whatever the entry's type.
         e.ifd.Predictor = static_cast<uint16_t>(e.Unsigned());
         // The check is made after the cut to 16 bits, so 0x10002 is accepted as 2.
         if (e.ifd.Predictor != 1 && e.ifd.Predictor != 2)
             e.Refuse("Predictor", e.ifd.Predictor);
     }},
    {320, [](TagEntry e) { e.ifd.ColorMapPos = e.position; }},
    {322, [](TagEntry e) {
         e.ifd.TileWidth = e.Unsigned();
         if (e.ifd.TileWidth == 0)
             e.reader.RaiseTiffFailure("TileWidth=0");
     }},
    {323, [](TagEntry e) {
         e.ifd.TileLength = e.Unsigned();
         if (e.ifd.TileLength == 0)
             e.reader.RaiseTiffFailure("TileLength=0");
     }},
    {324, [](TagEntry e) { e.ifd.TileOffsetsPos = e.position; }},
    {325, [](TagEntry e) { e.ifd.TileByteCountsPos = e.position; }},
    {338, [](TagEntry e) { e.ifd.ExtraSamplesPos = e.position; }},
    {339, [](TagEntry e) { e.ifd.SampleFormatPos = e.position; }},
    {529, [](TagEntry e) { e.ifd.YCbCrCoefficientsPos = e.position; }},
    {530, [](TagEntry e) { e.ifd.YCbCrSubSamplingPos = e.position; }},
    {532, [](TagEntry e) { e.ifd.ReferenceBlackWhitePos = e.position; }},
    {33432, [](TagEntry e) { e.Text(e.ifd.Copyright); }},
};
// clang-format on

void TBGRAReaderTiff::ReadTagEntry(uint32_t &lastTag, TTiffIFD &ifd, DirectoryValues values)
{
    const uint32_t position = static_cast<uint32_t>(position_);
    const uint16_t tag = ReadWord();
    // With tcioSmart, a drop fails only when the new tag is below 30000: 282 then 270 fails, while
    // 40000 then 33432 passes.
    if (tag < lastTag && (TagOrderPolicy == TTiffCheckIFDOrder::tcioAlways ||
                          (TagOrderPolicy == TTiffCheckIFDOrder::tcioSmart && tag < 30000)))
        RaiseTiffFailure("Tags must be in ascending order: Last=" + std::to_string(lastTag) +
                         " Next=" + std::to_string(tag));
    lastTag = tag;
    // An unknown tag leaves position_ inside the entry, and ReadDirectory moves on from the table
    // start.
    const auto row = std::lower_bound(std::begin(TagRows), std::end(TagRows), tag,
                                      [](const TagRow &r, uint16_t wanted) { return r.Tag < wanted; });
    if (row != std::end(TagRows) && row->Tag == tag)
        row->Read(TagEntry{*this, ifd, position, values});
}

// ---- Values of entries ----

TBGRAReaderTiff::SingleEntry TBGRAReaderTiff::ReadSingleEntry(const char *countMessage)
{
    const uint16_t type = ReadWord();
    const uint32_t count = ReadDWord();
    // The value field is four bytes inside the entry. Values that need more are reached by an
    // offset the caller reads from this field.
    Require(4);
    const uint8_t *value = data_.Bytes().data() + position_;
    position_ += 4;
    if (count != 1)
        RaiseTiffFailure(countMessage + std::to_string(count));
    return {type, value};
}

uint32_t TBGRAReaderTiff::ReadSingleUnsigned()
{
    const auto [type, value] = ReadSingleEntry("EntryCount=1 expected, but found ");
    // Byte, short and long, as TIFF numbers them.
    switch (type) {
    case 1:
        return value[0];
    case 3:
        return WordAt(value);
    case 4:
        return DWordAt(value);
    default:
        RaiseTiffFailure("expected single unsigned value, but found type=" + std::to_string(type));
    }
}

int32_t TBGRAReaderTiff::ReadSingleSigned()
{
    const auto [type, value] = ReadSingleEntry("EntryCount+1 expected, but found ");
    switch (type) {
    // Unsigned types are read as signed of the same width as well, so a byte 0xFF gives -1.
    case 1:
    case 6:
        return static_cast<int8_t>(value[0]);
    case 3:
    case 8:
        return static_cast<int16_t>(WordAt(value));
    case 4:
    case 9:
        return static_cast<int32_t>(DWordAt(value));
    default:
        RaiseTiffFailure("expected single signed value, but found type=" + std::to_string(type));
    }
}

TiffFraction TBGRAReaderTiff::ReadSingleRational()
{
    TiffFraction result;
    const auto [type, value] = ReadSingleEntry("EntryCount+1 expected, but found ");
    switch (type) {
    case 1:
        // For the integer types only the numerator is set, and Denominator keeps its initial
        // value.
        result.Numerator = value[0];
        break;
    case 3:
        result.Numerator = WordAt(value);
        break;
    case 4:
        result.Numerator = DWordAt(value);
        break;
    case 5:
        // Leaves position_ after the fraction; ReadDirectory moves it back to the next entry.
        SeekRelative(DWordAt(value));
        result.Numerator = ReadDWord();
        result.Denominator = ReadDWord();
        break;
    default:
        RaiseTiffFailure("expected rational unsigned value, but found type=" + std::to_string(type));
    }
    return result;
}

std::string_view TBGRAReaderTiff::ReadAsciiValue()
{
    const uint16_t type = ReadWord();
    const uint32_t count = ReadDWord();
    if (type != 2)
        RaiseTiffFailure("asciiz expected, but found " + std::to_string(type));
    // The count includes the closing zero byte, so a count of 1 also gives an empty text.
    if (count == 0)
        return {};
    // Makes sure the four-byte field exists before it is read as an inline text or as an offset.
    Require(4);
    if (count > 4)
        SeekRelative(ReadDWord());
    // Six bytes "Hello" plus zero give five characters. Text running past the data is cut at the
    // end.
    const size_t length = std::min<uint64_t>(count - 1, data_.Bytes().size() - position_);
    const char *text = reinterpret_cast<const char *>(data_.Bytes().data() + position_);
    position_ += length;
    return {text, length};
}

TiffEntryValues TBGRAReaderTiff::ReadEntryValues(uint32_t position)
{
    SeekRelative(position);
    // Skips the tag word, since the entry is re-read from its start.
    ReadWord();
    TiffEntryValues values;
    values.Type = ReadWord();
    const uint32_t count = ReadDWord();
    if (count == 0)
        return values;
    // A picture's directories use the twelve field types of TIFF 6.0; the IFD type (13) only metadata's.
    const unsigned size = values.Type <= 12 ? TiffFieldTypeSize(values.Type) : 0;
    if (size == 0)
        RaiseTiffFailure("invalid EntryType " + std::to_string(values.Type));
    // The product is computed in 64 bits, so a huge count cannot wrap. Three shorts are 6 bytes,
    // too many for the field, so they are read at an offset; two shorts fit inline.
    const uint64_t bytes = uint64_t{count} * size;
    Require(4);
    if (bytes > 4)
        SeekRelative(ReadDWord());
    // A table running past the end of the stream keeps only the values that are really there.
    values.Count = static_cast<uint32_t>(std::min<uint64_t>(bytes, data_.Bytes().size() - position_) / size);
    values.Bytes = data_.Bytes().subspan(position_, size_t{values.Count} * size);
    return values;
}

std::vector<uint32_t> TBGRAReaderTiff::ReadShortOrLongArray(uint32_t position)
{
    const TiffEntryValues values = ReadEntryValues(position);
    std::vector<uint32_t> result;
    // An empty table returns before the type test, so any valid type with count 0 gives an empty
    // list.
    if (values.Count == 0)
        return result;
    if (values.Type != 3 && values.Type != 4)
        RaiseTiffFailure("only short or long allowed");
    result.reserve(values.Count);
    for (uint32_t i = 0; i < values.Count; ++i)
        result.push_back(values.Type == 3 ? WordAt(&values.Bytes[2 * size_t{i}])
                                          : DWordAt(&values.Bytes[4 * size_t{i}]));
    return result;
}

TiffEntryValues TBGRAReaderTiff::ReadShortValues(uint32_t position)
{
    const TiffEntryValues values = ReadEntryValues(position);
    if (values.Count != 0 && values.Type != 3)
        RaiseTiffFailure("only short allowed, but found " + std::to_string(values.Type));
    return values;
}

std::vector<uint16_t> TBGRAReaderTiff::ReadShortArray(uint32_t position)
{
    const TiffEntryValues values = ReadShortValues(position);
    std::vector<uint16_t> result;
    result.reserve(values.Count);
    for (uint32_t i = 0; i < values.Count; ++i)
        result.push_back(WordAt(&values.Bytes[2 * size_t{i}]));
    return result;
}

std::vector<float> TBGRAReaderTiff::ReadRationalArray(uint32_t position)
{
    const TiffEntryValues values = ReadEntryValues(position);
    std::vector<float> result;
    // A table of another type gives an empty list instead of a failure.
    if (values.Type != 5)
        return result;
    for (uint32_t i = 0; i < values.Count; ++i) {
        const TiffFraction f{DWordAt(&values.Bytes[8 * size_t{i}]), DWordAt(&values.Bytes[8 * size_t{i} + 4])};
        result.push_back(static_cast<float>(FractionValue(f)));
    }
    return result;
}

// ---- Choice of the directory and its extra values ----

const TTiffDirectorySummary *TBGRAReaderTiff::LargestDirectory() const
{
    const TTiffDirectorySummary *largest = nullptr;
    uint64_t largestArea = 0;
    for (const TTiffDirectorySummary &directory : directories_) {
        const uint64_t area = uint64_t{directory.ImageWidth} * directory.ImageHeight;
        // Using >= lets ties go to the later directory: of two 100 by 100 directories, the second
        // is chosen. With no directories the result is null.
        if (!largest || area >= largestArea) {
            largest = &directory;
            largestArea = area;
        }
    }
    return largest;
}

void TBGRAReaderTiff::CopyTagsToExtras(TFPCustomImage &image, TTiffIFD &ifd)
{
    std::vector<std::pair<std::string, std::string>> extras = image.ExtraValues();
    // Removes tiff-prefixed extras, so none left from an earlier image remain beside the new ones.
    std::erase_if(extras, [](const auto &entry) { return StartsWithTiff(entry.first); });
    image.SetExtraValues(std::move(extras));

    // Empty texts are skipped. Numbers are always written, even when they are 0.
    const auto setText = [&image](const std::string &key, const std::string &value) {
        if (!value.empty())
            image.SetExtra(key, value);
    };
    const auto setNumber = [&image](const std::string &key, uint32_t value) {
        image.SetExtra(key, std::to_string(value));
    };
    setNumber("TiffPhotoMetricInterpretation", ifd.PhotometricInterpretation);
    setText("TiffArtist", ifd.Artist);
    setText("TiffCopyright", ifd.Copyright);
    setText("TiffDocumentName", ifd.DocumentName);
    setText("TiffDateTime", ifd.DateTime);
    setText("TiffHostComputer", ifd.HostComputer);
    setText("TiffImageDescription", ifd.ImageDescription);
    setText("TiffMake_ScannerManufacturer", ifd.Make);
    setText("TiffModel_Scanner", ifd.Model);
    setText("TiffSoftware", ifd.Software);
    // The record itself is changed, so later readers of ifd also see 1.
    if (ifd.Orientation < 1 || ifd.Orientation > 8)
        ifd.Orientation = 1;
    setNumber("TiffOrientation", ifd.Orientation);
    if (ifd.ResolutionUnit != 0)
        setNumber("TiffResolutionUnit", ifd.ResolutionUnit);
    // Written when either part of the fraction is nonzero.
    if (ifd.XResolution.Numerator != 0 || ifd.XResolution.Denominator != 0)
        image.SetExtra("TiffXResolution", FractionText(ifd.XResolution));
    if (ifd.YResolution.Numerator != 0 || ifd.YResolution.Denominator != 0)
        image.SetExtra("TiffYResolution", FractionText(ifd.YResolution));
    setNumber("TiffRedBits", ifd.RedBits);
    setNumber("TiffGreenBits", ifd.GreenBits);
    setNumber("TiffBlueBits", ifd.BlueBits);
    setNumber("TiffGrayBits", ifd.GrayBits);
    setNumber("TiffAlphaBits", ifd.AlphaBits);
    if (ifd.PageCount != 0) {
        setNumber("TiffPageNumber", ifd.PageNumber);
        setNumber("TiffPageCount", ifd.PageCount);
    }
    setText("TiffPageName", ifd.PageName);
    if (ifd.IsThumbnail)
        image.SetExtra("TiffIsThumbnail", "1");
    if (ifd.IsMask)
        image.SetExtra("TiffIsMask", "1");
    // 1 means no compression in TIFF, so the key is left out then.
    if (ifd.Compression != 1)
        setNumber("TiffCompression", ifd.Compression);
}

void TBGRAReaderTiff::RequestTargetImage(TTiffIFD &ifd)
{
    // Without a handler, nothing happens here.
    if (ImageCreationHandler)
        ImageCreationHandler(*this, ifd);
}
