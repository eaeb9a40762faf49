#include "BGRAReadTiff.h"

#include "BGRABitmap.h"
#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "TiffDecompress.h"
#include "TiffPixels.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

// The values of one directory entry, cut to the whole values the stream holds.
struct TiffEntryValues {
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::span<const uint8_t> Bytes;
};

namespace {

// Bytes per value of a field type, 0 for types no value array may have.
unsigned TypeSize(uint16_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

bool IsKnownCompression(uint32_t compression)
{
    static const std::unordered_set<uint32_t> known{1,     2,     3,     4,     5,     6,     7,     8,     9,
                                                    10,    32766, 32771, 32773, 32809, 32895, 32896, 32897, 32898,
                                                    32908, 32909, 32946, 32947, 34661, 34676, 34677, 34712};
    return known.contains(compression);
}

bool StartsWithTiff(const std::string &key)
{
    static const std::string prefix = "tiff";
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin(), [](char p, char k) {
               return p == std::tolower(static_cast<unsigned char>(k));
           });
}

std::string FractionText(const TiffFraction &f)
{
    return std::to_string(f.Numerator) + "/" + std::to_string(f.Denominator);
}

} // namespace

TBGRAReaderTiff::TBGRAReaderTiff() = default;

TBGRAReaderTiff::~TBGRAReaderTiff()
{
    ResetReader();
}

void TBGRAReaderTiff::ResetReader()
{
    directories_.clear();
    bigEndianFile_ = false;
}

// ---- Bounded access to the TIFF data ----

void TBGRAReaderTiff::RaiseTiffFailure(const std::string &message) const
{
    std::string text = message + " at position " + std::to_string(startPosition_ + static_cast<int64_t>(position_));
    if (startPosition_ > 0)
        text += " (TiffPosition=" + std::to_string(startPosition_) + ")";
    throw Exception(text);
}

void TBGRAReaderTiff::SeekRelative(uint64_t offset)
{
    if (data_.size() < offset)
        RaiseTiffFailure("Offset outside of stream");
    position_ = static_cast<size_t>(offset);
}

void TBGRAReaderTiff::Require(uint64_t count) const
{
    if (position_ > data_.size() || count > data_.size() - position_)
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
    return data_[position_++];
}

uint16_t TBGRAReaderTiff::ReadWord()
{
    Require(2);
    position_ += 2;
    return WordAt(data_.data() + position_ - 2);
}

uint32_t TBGRAReaderTiff::ReadDWord()
{
    Require(4);
    position_ += 4;
    return DWordAt(data_.data() + position_ - 4);
}

// ---- Header and directories ----

bool TBGRAReaderTiff::ProbeImageData(TStream &stream)
{
    StreamPositionGuard restore(stream);
    try {
        startPosition_ = stream.Position();
        data_ = stream.ReadAll(8);
        position_ = 0;
        const bool valid = ReadFileHeader(true) && firstDirectoryOffset_ != 0;
        data_.clear();
        return valid;
    } catch (const std::exception &) {
        data_.clear();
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
    data_ = stream.ReadAll();
    position_ = 0;
    struct ReleaseData {
        std::vector<uint8_t> &data;
        ~ReleaseData() { std::vector<uint8_t>().swap(data); }
    } releaseData{data_};

    ReadFileHeader(false);
    ReadAllDirectories();
    TTiffIFD *ifd = LargestDirectory();
    ReportProgress(TFPImgProgressStage::psRunning, 25, false, TRect{}, "", continueReading);
    if (!continueReading)
        return;
    if (ifd) {
        ifd->TargetImage = &image;
        LoadImageFromStream(*ifd);
    }
    ReportProgress(TFPImgProgressStage::psEnding, 100, false, TRect{}, "", continueReading);
}

bool TBGRAReaderTiff::ReadFileHeader(bool quick)
{
    const uint8_t first = ReadByte();
    const uint8_t second = ReadByte();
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
    std::unordered_set<uint32_t> seen;
    uint32_t offset = firstDirectoryOffset_;
    // A chain that comes back to a directory already read simply ends there.
    while (offset != 0 && seen.insert(offset).second) {
        directories_.push_back(std::make_unique<TTiffIFD>());
        TTiffIFD &ifd = *directories_.back();
        ReadDirectory(offset, ifd);
        offset = ifd.NextDirectoryOffset;
    }
}

void TBGRAReaderTiff::ReadDirectory(uint32_t offset, TTiffIFD &ifd)
{
    SeekRelative(offset);
    ifd.DirectoryOffset = offset;
    const uint16_t count = ReadWord();
    const size_t entriesStart = position_;
    uint32_t lastTag = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ReadTagEntry(lastTag, ifd);
        position_ = entriesStart + 12 * (static_cast<size_t>(i) + 1);
    }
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
        ifd.RowsPerStrip = ifd.ImageHeight;
    }
    ifd.NextDirectoryOffset = ReadDWord();
}

void TBGRAReaderTiff::ReadTagEntry(uint32_t &lastTag, TTiffIFD &ifd)
{
    const uint32_t position = static_cast<uint32_t>(position_);
    const uint16_t tag = ReadWord();
    if (tag < lastTag && (TagOrderPolicy == TTiffCheckIFDOrder::tcioAlways ||
                          (TagOrderPolicy == TTiffCheckIFDOrder::tcioSmart && tag < 30000)))
        RaiseTiffFailure("Tags must be in ascending order: Last=" + std::to_string(lastTag) +
                         " Next=" + std::to_string(tag));
    lastTag = tag;

    const auto expect = [this](bool valid, const std::string &what, int64_t value) {
        if (!valid)
            RaiseTiffFailure(what + std::to_string(value));
    };
    switch (tag) {
    case 254: {
        const uint32_t value = ReadSingleUnsigned();
        ifd.IsThumbnail = (value & 1) != 0;
        ifd.IsPage = (value & 2) != 0;
        ifd.IsMask = (value & 4) != 0;
        break;
    }
    case 255: {
        const uint32_t value = ReadSingleUnsigned();
        ifd.IsThumbnail = ifd.IsPage = ifd.IsMask = false;
        expect(value >= 1 && value <= 3, "SubFileType expected, but found ", value);
        ifd.IsThumbnail = value == 2;
        ifd.IsPage = value == 3;
        break;
    }
    case 256:
        ifd.ImageWidth = ReadSingleUnsigned();
        break;
    case 257:
        ifd.ImageHeight = ReadSingleUnsigned();
        break;
    case 258:
        ifd.BitsPerSamplePos = position;
        ifd.BitsPerSampleList = ReadShortArray(position);
        break;
    case 259:
        ifd.Compression = ReadSingleUnsigned();
        expect(IsKnownCompression(ifd.Compression), "expected Compression, but found ", ifd.Compression);
        break;
    case 262:
        ifd.PhotometricInterpretation = ReadSingleUnsigned();
        expect(ifd.PhotometricInterpretation <= 65535, "expected PhotometricInterpretation, but found ",
               ifd.PhotometricInterpretation);
        break;
    case 263:
        ifd.Thresholding = ReadSingleUnsigned();
        expect(ifd.Thresholding >= 1 && ifd.Thresholding <= 3, "expected Tresholding, but found ", ifd.Thresholding);
        break;
    case 264:
        ifd.CellWidth = ReadSingleUnsigned();
        break;
    case 265:
        ifd.CellLength = ReadSingleUnsigned();
        break;
    case 266:
        ifd.FillOrder = ReadSingleUnsigned();
        expect(ifd.FillOrder == 1 || ifd.FillOrder == 2, "expected FillOrder, but found ", ifd.FillOrder);
        break;
    case 269:
        ifd.DocumentName = ReadAsciiValue();
        break;
    case 270:
        ifd.ImageDescription = ReadAsciiValue();
        break;
    case 271:
        ifd.Make = ReadAsciiValue();
        break;
    case 272:
        ifd.Model = ReadAsciiValue();
        break;
    case 273:
        ifd.StripOffsetsPos = position;
        break;
    case 274:
        ifd.Orientation = ReadSingleUnsigned();
        expect(ifd.Orientation >= 1 && ifd.Orientation <= 8, "expected Orientation, but found ", ifd.Orientation);
        break;
    case 277:
        ifd.SamplesPerPixel = ReadSingleUnsigned();
        break;
    case 278:
        ifd.RowsPerStrip = ReadSingleUnsigned();
        expect(ifd.RowsPerStrip != 0, "expected RowsPerStrip, but found ", ifd.RowsPerStrip);
        break;
    case 279:
        ifd.StripByteCountsPos = position;
        break;
    case 282:
        ifd.XResolution = ReadSingleRational();
        break;
    case 283:
        ifd.YResolution = ReadSingleRational();
        break;
    case 284: {
        const int32_t value = ReadSingleSigned();
        expect(value == 1 || value == 2, "expected PlanarConfiguration, but found ", value);
        ifd.PlanarConfiguration = static_cast<uint32_t>(value);
        break;
    }
    case 285:
        ifd.PageName = ReadAsciiValue();
        break;
    case 296:
        ifd.ResolutionUnit = ReadSingleUnsigned();
        expect(ifd.ResolutionUnit >= 1 && ifd.ResolutionUnit <= 3, "expected ResolutionUnit, but found ",
               ifd.ResolutionUnit);
        break;
    case 297: {
        const std::vector<uint16_t> values = ReadShortArray(position);
        expect(values.size() == 2, "PageNumber Count=2 expected, but found ", static_cast<int64_t>(values.size()));
        ifd.PageNumber = values[0];
        ifd.PageCount = values[1];
        if (ifd.PageNumber >= ifd.PageCount)
            std::swap(ifd.PageNumber, ifd.PageCount);
        break;
    }
    case 305:
        ifd.Software = ReadAsciiValue();
        break;
    case 306:
        ifd.DateTime = ReadAsciiValue();
        break;
    case 315:
        ifd.Artist = ReadAsciiValue();
        break;
    case 316:
        ifd.HostComputer = ReadAsciiValue();
        break;
    case 317:
        ifd.Predictor = static_cast<uint16_t>(ReadSingleUnsigned());
        expect(ifd.Predictor == 1 || ifd.Predictor == 2, "expected Predictor, but found ", ifd.Predictor);
        break;
    case 320:
        ifd.ColorMapPos = position;
        break;
    case 322:
        ifd.TileWidth = ReadSingleUnsigned();
        if (ifd.TileWidth == 0)
            RaiseTiffFailure("TileWidth=0");
        break;
    case 323:
        ifd.TileLength = ReadSingleUnsigned();
        if (ifd.TileLength == 0)
            RaiseTiffFailure("TileLength=0");
        break;
    case 324:
        ifd.TileOffsetsPos = position;
        break;
    case 325:
        ifd.TileByteCountsPos = position;
        break;
    case 338:
        ifd.ExtraSamplesPos = position;
        break;
    case 529:
        ifd.YCbCrCoefficientsPos = position;
        break;
    case 530:
        ifd.YCbCrSubSamplingPos = position;
        break;
    case 532:
        ifd.ReferenceBlackWhitePos = position;
        break;
    case 33432:
        ifd.Copyright = ReadAsciiValue();
        break;
    default:
        // Other tags are skipped; the directory walk moves to the next entry by itself.
        break;
    }
}

// ---- Values of entries ----

TBGRAReaderTiff::SingleEntry TBGRAReaderTiff::ReadSingleEntry(const char *countMessage)
{
    const uint16_t type = ReadWord();
    const uint32_t count = ReadDWord();
    Require(4);
    const uint8_t *value = data_.data() + position_;
    position_ += 4;
    if (count != 1)
        RaiseTiffFailure(countMessage + std::to_string(count));
    return {type, value};
}

uint32_t TBGRAReaderTiff::ReadSingleUnsigned()
{
    const auto [type, value] = ReadSingleEntry("EntryCount=1 expected, but found ");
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
        result.Numerator = value[0];
        break;
    case 3:
        result.Numerator = WordAt(value);
        break;
    case 4:
        result.Numerator = DWordAt(value);
        break;
    case 5:
        SeekRelative(DWordAt(value));
        result.Numerator = ReadDWord();
        result.Denominator = ReadDWord();
        break;
    default:
        RaiseTiffFailure("expected rational unsigned value, but found type=" + std::to_string(type));
    }
    return result;
}

std::string TBGRAReaderTiff::ReadAsciiValue()
{
    const uint16_t type = ReadWord();
    const uint32_t count = ReadDWord();
    if (type != 2)
        RaiseTiffFailure("asciiz expected, but found " + std::to_string(type));
    if (count == 0)
        return {};
    Require(4);
    if (count > 4)
        SeekRelative(ReadDWord());
    const size_t length = std::min<uint64_t>(count - 1, data_.size() - position_);
    const char *text = reinterpret_cast<const char *>(data_.data() + position_);
    position_ += length;
    return std::string(text, length);
}

TiffEntryValues TBGRAReaderTiff::ReadEntryValues(uint32_t position)
{
    SeekRelative(position);
    ReadWord();
    TiffEntryValues values;
    values.Type = ReadWord();
    const uint32_t count = ReadDWord();
    if (count == 0)
        return values;
    const unsigned size = TypeSize(values.Type);
    if (size == 0)
        RaiseTiffFailure("invalid EntryType " + std::to_string(values.Type));
    const uint64_t bytes = uint64_t{count} * size;
    Require(4);
    if (bytes > 4)
        SeekRelative(ReadDWord());
    // A table running past the end of the stream keeps only the values that are really there.
    values.Count = static_cast<uint32_t>(std::min<uint64_t>(bytes, data_.size() - position_) / size);
    values.Bytes = std::span<const uint8_t>(data_).subspan(position_, size_t{values.Count} * size);
    return values;
}

std::vector<uint32_t> TBGRAReaderTiff::ReadShortOrLongArray(uint32_t position)
{
    const TiffEntryValues values = ReadEntryValues(position);
    std::vector<uint32_t> result;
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

std::vector<uint16_t> TBGRAReaderTiff::ReadShortArray(uint32_t position)
{
    const TiffEntryValues values = ReadEntryValues(position);
    std::vector<uint16_t> result;
    if (values.Count == 0)
        return result;
    if (values.Type != 3)
        RaiseTiffFailure("only short allowed, but found " + std::to_string(values.Type));
    result.reserve(values.Count);
    for (uint32_t i = 0; i < values.Count; ++i)
        result.push_back(WordAt(&values.Bytes[2 * size_t{i}]));
    return result;
}

std::vector<float> TBGRAReaderTiff::ReadRationalArray(uint32_t position)
{
    const TiffEntryValues values = ReadEntryValues(position);
    std::vector<float> result;
    if (values.Type != 5)
        return result;
    for (uint32_t i = 0; i < values.Count; ++i) {
        const TiffFraction f{DWordAt(&values.Bytes[8 * size_t{i}]), DWordAt(&values.Bytes[8 * size_t{i} + 4])};
        result.push_back(static_cast<float>(FractionValue(f)));
    }
    return result;
}

// ---- Choice of the directory and its extra values ----

TTiffIFD *TBGRAReaderTiff::LargestDirectory() const
{
    TTiffIFD *largest = nullptr;
    uint64_t largestArea = 0;
    for (const auto &ifd : directories_) {
        const uint64_t area = uint64_t{ifd->ImageWidth} * ifd->ImageHeight;
        if (!largest || area >= largestArea) {
            largest = ifd.get();
            largestArea = area;
        }
    }
    return largest;
}

void TBGRAReaderTiff::CopyTagsToExtras(TFPCustomImage &image, TTiffIFD &ifd)
{
    std::vector<std::pair<std::string, std::string>> extras = image.ExtraValues();
    std::erase_if(extras, [](const auto &entry) { return StartsWithTiff(entry.first); });
    image.SetExtraValues(std::move(extras));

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
    if (ifd.Orientation < 1 || ifd.Orientation > 8)
        ifd.Orientation = 1;
    setNumber("TiffOrientation", ifd.Orientation);
    if (ifd.ResolutionUnit != 0)
        setNumber("TiffResolutionUnit", ifd.ResolutionUnit);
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
    if (ifd.Compression != 1)
        setNumber("TiffCompression", ifd.Compression);
}

void TBGRAReaderTiff::RequestTargetImage(TTiffIFD &ifd)
{
    if (ImageCreationHandler)
        ImageCreationHandler(*this, ifd);
}
