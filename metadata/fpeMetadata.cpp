/*
 * Holds an image's metadata in TImgInfo and moves it between files and the EXIF, IPTC and XMP
 * readers and writers. Loading detects JPEG or TIFF from the first bytes. A JPEG is walked segment
 * by segment, each selected kind of segment goes to its reader, which fills a freshly created data
 * object, and a flag is set in segmentsRead_. Saving writes SOI, the JFIF and JFXX segments, then
 * the metadata segments, then the source's remaining segments except the replaced ones and the
 * image tail, all into memory, before the file is written. Warnings are cleared at each load, save
 * and data creation.
 */
#include "fpeMetadata.h"

#include "ByteReader.h"
#include "Format.h"
#include "OrderedWrites.h"
#include "ReadAheadStream.h"
#include "SafeFileWriter.h"
#include "fpeExifReadWrite.h"
#include "fpeIptcReadWrite.h"
#include "fpeXMPReadWrite.h"
#include "fpestrconsts.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

using namespace fpestrconsts;
using namespace jpegmarker;

namespace {

// Written when a container without EXIF data has no JFIF segment of its own: version 1.2, 72 dots per inch.
constexpr uint8_t DefaultJfifPayload[14] = {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 72, 0, 0};

void WriteSegment(TStream &output, uint8_t marker, const void *payload, size_t size)
{
    // The length field counts its own two bytes: a 14-byte payload gives 16.
    const int64_t length = static_cast<int64_t>(size) + 2;
    if (length > MaxJpegSegmentLength)
        throw EFpExifWriter(rsDataSizeTooLarge());
    const uint8_t head[2] = {0xFF, marker};
    output.WriteBuffer(head, 2);
    WriteU16(output, static_cast<uint16_t>(length), true);
    output.WriteBuffer(payload, static_cast<int64_t>(size));
}

bool StartsWith(const std::vector<uint8_t> &bytes, const char *prefix)
{
    const size_t length = std::strlen(prefix);
    // False when the bytes are shorter than the prefix.
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

TDateTime ToDateTime(const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    TDateTime day = 0;
    TDateTime timeOfDay = 0;
    // A date or time that cannot be encoded gives 0.
    if (!TryEncodeDate(date.year(), date.month(), date.day(), day) ||
        !TryEncodeTime(time.hour(), time.minute(), time.second(), time.msec(), timeOfDay))
        return 0;
    return ComposeDateTime(day, timeOfDay);
}

} // namespace

// ---------------------------------------------------------------------------- reader and writer bases

void TBasicMetadataReaderWriter::AddWarning(std::string_view pattern, std::initializer_list<FormatArg> args)
{
    // Format raises EConvertError when the arguments do not fit the pattern; the unformatted
    // pattern is then kept as the warning.
    try {
        AddWarning(Format(pattern, args));
    } catch (const EConvertError &) {
        AddWarning(std::string(pattern));
    }
}

void TBasicMetadataReader::Error(const std::string &message) const
{
    // Reader errors raise EFpExifReader and writer errors EFpExifWriter.
    throw EFpExifReader(message);
}

void TBasicMetadataReader::ReadFromStream(TStream &, TImgFormat format)
{
    // The base reader only records the format.
    imgFormat_ = format;
}

void TBasicMetadataWriter::Error(const std::string &message) const
{
    throw EFpExifWriter(message);
}

void TBasicMetadataWriter::WriteToStream(TStream &, TImgFormat format)
{
    imgFormat_ = format;
}

void TBasicMetadataWriter::UpdateSegmentSize(TStream &stream, int64_t segmentStart) const
{
    // A negative start, such as segmentStart_'s default of -1, leaves the stream untouched.
    if (segmentStart < 0)
        return;
    const int64_t end = stream.Position();
    // The length covers the two length bytes and the payload, not the marker: a start of 100 and
    // an end of 130 give 28.
    const int64_t length = end - (segmentStart + 2);
    if (length > MaxJpegSegmentLength)
        Error(rsDataSizeTooLarge());
    stream.SetPosition(segmentStart + 2);
    WriteU16(stream, static_cast<uint16_t>(length), true);
    // Returning to the end lets later writes append after the segment.
    stream.SetPosition(end);
}

// ---------------------------------------------------------------------------- TImgInfo

TImgInfo::TImgInfo() = default;
TImgInfo::~TImgInfo() = default;

bool TImgInfo::ContainsExif() const
{
    // An EXIF object without tags counts as no EXIF.
    return exifData_ && exifData_->TagCount() > 0;
}

bool TImgInfo::ContainsIptc() const
{
    return iptcData_ && iptcData_->TagCount() > 0;
}

bool TImgInfo::ContainsThumbnail() const
{
    // The EXIF thumbnail is preferred over the JFXX one.
    return (exifData_ && exifData_->HasThumbnail()) || !jfxxThumbnail_.empty();
}

void TImgInfo::SaveThumbnailToStream(TStream &stream) const
{
    if (exifData_ && exifData_->HasThumbnail())
        exifData_->SaveThumbnailToStream(stream);
    else if (!jfxxThumbnail_.empty())
        stream.WriteBuffer(jfxxThumbnail_.data(), static_cast<int64_t>(jfxxThumbnail_.size()));
}

std::string TImgInfo::GetWarnings()
{
    std::string text;
    // Each warning ends with "\n", and the list is emptied, so a second call returns an empty
    // string.
    for (const std::string &warning : warnings_)
        text += warning + "\n";
    warnings_.clear();
    return text;
}

TExifData *TImgInfo::CreateExifData(bool bigEndian)
{
    warnings_.clear();
    // Each Create method discards the previous object and the warnings; the returned pointer lives
    // until the next create or reset of that kind.
    exifData_.reset();
    exifData_ = std::make_unique<TExifData>(bigEndian);
    return exifData_.get();
}

TIptcData *TImgInfo::CreateIptcData()
{
    warnings_.clear();
    iptcData_.reset();
    iptcData_ = std::make_unique<TIptcData>();
    return iptcData_.get();
}

TXMPData *TImgInfo::CreateXmpData()
{
    warnings_.clear();
    xmpData_.reset();
    xmpData_ = std::make_unique<TXMPData>();
    return xmpData_.get();
}

// The name's own bytes are asked for, not a QString's: names that are no UTF-8 must be found too.
void TImgInfo::SetFileName(const std::string &fileName)
{
    struct stat info {};
    // A file that cannot be examined leaves the name, date and size unchanged.
    if (::stat(fileName.c_str(), &info) != 0)
        return;
    fileName_ = fileName;
    // Seconds and nanoseconds become milliseconds since the epoch in local time: 10 s and
    // 500000000 ns give 10500 ms.
    fileDate_ = ToDateTime(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(info.st_mtim.tv_sec) * 1000 +
                                                          info.st_mtim.tv_nsec / 1000000));
    fileSize_ = info.st_size;
}

void TImgInfo::LoadMetadataFile(const std::string &fileName)
{
    struct stat info {};
    // A missing file raises with its name before any state changes.
    if (::stat(fileName.c_str(), &info) != 0)
        throw EFpExif(Format(rsFileNotFound(), {fileName}));
    warnings_.clear();
    SetFileName(fileName);
    TFileStream file(fileName, TFileMode::fmOpenRead);
    TReadAheadStream stream(file);
    LoadFromStream(stream);
}

void TImgInfo::LoadFromStream(TStream &stream)
{
    warnings_.clear();
    // The read flags and the EXIF read budget start empty for each load.
    segmentsRead_ = {};
    exifReadBudget_ = {};
    imgFormat_ = DetectImgFormat(stream);
    switch (imgFormat_) {
    case TImgFormat::ifJpeg:
        ReadJpegSegments(stream);
        break;
    case TImgFormat::ifTiff:
        // A TIFF is read whole as one EXIF block with -1 as its end, where a JPEG passes the APP1
        // segment's end.
        ReadExifBlock(stream, TImgFormat::ifTiff, -1);
        break;
    case TImgFormat::ifUnknown:
        throw EFpExif(rsUnknownImageFormat());
    }
}

TImgFormat TImgInfo::DetectImgFormat(TStream &stream)
{
    StreamPositionGuard restore(stream);
    uint8_t head[8];
    if (stream.Read(head, 8) < 8)
        return TImgFormat::ifUnknown;
    if (head[0] == 0xFF && head[1] == 0xD8)
        return TImgFormat::ifJpeg;
    // A TIFF begins with "II" or "MM" and the value 42 in that byte order.
    if ((head[0] == 'I' && head[1] == 'I' && LoadU16LE(head + 2) == 42) ||
        (head[0] == 'M' && head[1] == 'M' && LoadU16BE(head + 2) == 42))
        return TImgFormat::ifTiff;
    return TImgFormat::ifUnknown;
}

// Every read checks how many bytes arrived, so a file that ends inside fill bytes or a
// segment head ends the walk with what was read so far.
void TImgInfo::ReadJpegSegments(TStream &stream)
{
    uint8_t soi[2];
    if (stream.Read(soi, 2) < 2 || soi[0] != 0xFF || soi[1] != 0xD8)
        return;
    bool app0Seen = false;
    while (stream.Position() < stream.Size()) {
        // Fill bytes 0xFF before a marker are skipped; a stream that ends inside them leaves 0xFF
        // and stops the walk.
        uint8_t marker = 0xFF;
        while (marker == 0xFF)
            if (stream.Read(&marker, 1) < 1)
                break;
        uint8_t lengthBytes[2];
        if (marker == 0xFF || stream.Read(lengthBytes, 2) < 2)
            break;
        const uint16_t length = LoadU16BE(lengthBytes);
        // A length below 2 cannot hold its own field, so the walk goes on from right after the
        // length bytes.
        if (length < 2)
            continue;
        const int64_t payloadSize = length - 2;
        const int64_t cursor = stream.Position();
        // The walk stops at EOI or SOS, because entropy-coded image data follows SOS.
        if (marker == EOI || marker == SOS)
            break;
        switch (marker) {
        case SOF0:
            ReadJpegFrameHeader(stream, payloadSize);
            break;
        case APP0:
            if (!ReadApp0Segment(stream, payloadSize))
                return;
            app0Seen = true;
            break;
        case APP1:
            // APP1 holds EXIF or XMP, so it is read when either is selected, and ReadApp1Segment
            // tells them apart.
            if (metadataKinds_.Contains(mdkExif) || metadataKinds_.Contains(mdkExifNoMakerNotes) ||
                metadataKinds_.Contains(mdkXMP))
                ReadApp1Segment(stream, payloadSize);
            break;
        case APP13:
            if (metadataKinds_.Contains(mdkIPTC))
                ReadIptcSegment(stream, payloadSize);
            break;
        case COM:
            if (metadataKinds_.Contains(mdkComment) && payloadSize > 0) {
                // A file that ends inside the segment keeps the earlier comment when nothing arrived.
                const std::vector<uint8_t> payload = stream.ReadAll(payloadSize);
                if (!payload.empty()) {
                    comment_.assign(payload.begin(), payload.end());
                    segmentsRead_ = segmentsRead_ + srComment;
                }
            }
            break;
        default:
            break;
        }
        // Every segment resumes at its declared end, whatever its reader consumed.
        stream.SetPosition(cursor + payloadSize);
    }
    // True only when the file had an APP0 segment and EXIF data with tags; WritesJfifSegment
    // depends on it.
    app0WithExif_ = app0Seen && ContainsExif();
}

void TImgInfo::ReadJpegFrameHeader(TStream &stream, int64_t payloadSize)
{
    const std::vector<uint8_t> payload = stream.ReadAll(payloadSize);
    if (payload.size() < 5)
        return;
    // SOF0 holds a precision byte, then the big-endian height and width.
    imgHeight_ = LoadU16BE(payload.data() + 1);
    imgWidth_ = LoadU16BE(payload.data() + 3);
}

bool TImgInfo::ReadApp0Segment(TStream &stream, int64_t payloadSize)
{
    std::vector<uint8_t> payload = stream.ReadAll(payloadSize);
    // A payload too short for the bytes examined is neither JFIF nor JFXX.
    if (payload.size() < 6)
        return true;
    if (StartsWith(payload, "JFIF")) {
        // Kept whole and written back unchanged.
        jfifSegment_ = payload;
        segmentsRead_ = segmentsRead_ + srJfif;
        return payload[5] == 1;
    }
    if (StartsWith(payload, "JFXX"))
        jfxxThumbnail_.assign(payload.begin() + 6, payload.end());
    return true;
}

void TImgInfo::ReadApp1Segment(TStream &stream, int64_t payloadSize)
{
    const int64_t segmentEnd = stream.Position() + payloadSize;
    if (TExifReader::CheckSignature(stream))
        ReadExifBlock(stream, TImgFormat::ifJpeg, segmentEnd);
    else if (metadataKinds_.Contains(mdkXMP))
        ReadXmpSegment(stream, payloadSize);
}

void TImgInfo::ReadExifBlock(TStream &stream, TImgFormat format, int64_t blockEnd)
{
    TExifReader reader(*this);
    reader.SetBlockEnd(blockEnd);
    bool bigEndian = false;
    if (!reader.ReadExifHeader(stream, bigEndian))
        return;
    CreateExifData(bigEndian);
    // On any exception the half-filled data is dropped and the exception passed on, so
    // ContainsExif never reports a partial read.
    try {
        reader.ReadFromStream(stream, format);
    } catch (...) {
        exifData_.reset();
        throw;
    }
    segmentsRead_ = segmentsRead_ + srExif;
}

// Other programs also keep APP13 segments of their own: only Photoshop's hold IPTC.
void TImgInfo::ReadIptcSegment(TStream &stream, int64_t payloadSize)
{
    if (!TIPTCReader::CheckSignature(stream))
        return;
    // The reader takes the stream's end for the segment's.
    TMemoryStream payload(stream.ReadAll(payloadSize));
    TIPTCReader reader(*this);
    // Created before reading, because the reader reaches the data through ImgInfo().IptcData() and
    // dereferences it.
    CreateIptcData();
    try {
        reader.ReadFromStream(payload, TImgFormat::ifJpeg);
    } catch (...) {
        iptcData_.reset();
        throw;
    }
    segmentsRead_ = segmentsRead_ + srIptc;
}

void TImgInfo::ReadXmpSegment(TStream &stream, int64_t payloadSize)
{
    if (!CheckXmpSignature(stream, payloadSize))
        return;
    CreateXmpData();
    try {
        // The size handed over excludes the signature bytes.
        xmpData_->ReadFromStream(stream, static_cast<uint32_t>(payloadSize - XmpSignatureSize));
    } catch (const std::exception &e) {
        xmpData_.reset();
        // Any standard exception becomes a reader error with its message appended.
        throw EFpExifReader(rsErrorReadingXmpData() + e.what());
    }
    segmentsRead_ = segmentsRead_ + srXmp;
}

// ---------------------------------------------------------------------------- writing a JPEG

void TImgInfo::Save()
{
    // Writes the metadata back into the file the container was loaded from.
    SaveToFile(fileName_, fileName_);
}

void TImgInfo::SaveToFile(const std::string &fileName, const std::string &imageFileName)
{
    // An empty image name falls back to the loaded file's name.
    const std::string imageFile = imageFileName.empty() ? fileName_ : imageFileName;
    if (imageFile.empty())
        throw EFpExif(rsNotLinkedToImage());
    if (!QFileInfo(QString::fromStdString(imageFile)).isFile())
        throw EFpExif(Format(rsImageDataFileNotExisting(), {imageFile}));
    warnings_.clear();
    // Everything is built in memory and the image stream is closed before writing, so the target
    // may be the image file itself.
    TMemoryStream output;
    {
        TFileStream image(imageFile, TFileMode::fmOpenRead);
        // The format is detected from the image file when loading did not set it.
        const TImgFormat format = imgFormat_ == TImgFormat::ifUnknown ? DetectImgFormat(image) : imgFormat_;
        switch (format) {
        case TImgFormat::ifJpeg:
            CopyJpegWithMetadata(image, output);
            break;
        case TImgFormat::ifTiff:
            throw EFpExif(Format(rsWritingNotImplemented(), {"TIFF"}));
        case TImgFormat::ifUnknown:
            throw EFpExif(rsUnsupportedSaveFormat());
        }
    }
    WriteFileAtomically(fileName, [&output](TStream &target) { target.WriteBuffer(output.Memory(), output.Size()); });
}

void TImgInfo::WriteJpegMetadataSegments(TStream &output)
{
    WriteJpegStart(output);
    WriteMetadataSegments(output);
}

void TImgInfo::CopyJpegWithMetadata(TStream &image, TStream &output)
{
    const TJpegLayout layout = ReadJpegLayout(image);
    // The output is rewritten from its start, and the final SetSize cuts anything left beyond the
    // new content.
    output.SetPosition(0);
    WriteJpegStart(output);
    // JFIF extension segments belong right behind the JFIF segment.
    for (const TJpegSegment &segment : layout.Segments)
        if (segment.Kind == TJpegSegmentKind::Jfxx)
            CopyJpegSegment(image, output, segment);
    WriteMetadataSegments(output);
    for (const TJpegSegment &segment : layout.Segments)
        if (segment.Kind != TJpegSegmentKind::Jfxx && !ReplacesSourceSegment(segment.Kind))
            CopyJpegSegment(image, output, segment);
    CopyJpegTail(image, output, layout.TailStart);
    output.SetSize(output.Position());
}

// With EXIF data, a JFIF segment is written only when the file loaded had both.
bool TImgInfo::WritesJfifSegment() const
{
    const bool exifSelected = metadataKinds_.Contains(mdkExif) || metadataKinds_.Contains(mdkExifNoMakerNotes);
    // A loaded JPEG with APP0 and EXIF writes JFIF; EXIF without APP0 in the source writes none;
    // without EXIF tags JFIF is always written.
    return !(ContainsExif() && exifSelected && !app0WithExif_);
}

bool TImgInfo::WritesXmpSegment() const
{
    return metadataKinds_.Contains(mdkXMP) && ContainsXmp();
}

bool TImgInfo::WritesIptcSegment() const
{
    // Kept resource blocks alone are enough to write the segment, even without tags.
    return metadataKinds_.Contains(mdkIPTC) && iptcData_ &&
           (iptcData_->TagCount() > 0 || iptcData_->ImageResourceBlockCount() > 0);
}

bool TImgInfo::WritesCommentSegment() const
{
    return metadataKinds_.Contains(mdkComment) && !comment_.empty();
}

// A kind the container read and no longer holds was deleted; it must not come back from the source.
bool TImgInfo::ReplacesSourceSegment(TJpegSegmentKind kind) const
{
    switch (kind) {
    case TJpegSegmentKind::Jfif:
        // Read but no longer written still counts as replaced: a cleared comment drops the
        // source's COM segment instead of copying it.
        return WritesJfifSegment() || segmentsRead_.Contains(srJfif);
    case TJpegSegmentKind::Exif:
        return ContainsExif() || segmentsRead_.Contains(srExif);
    case TJpegSegmentKind::Xmp:
        return WritesXmpSegment() || segmentsRead_.Contains(srXmp);
    case TJpegSegmentKind::PhotoshopResources:
        return WritesIptcSegment() || segmentsRead_.Contains(srIptc);
    case TJpegSegmentKind::Comment:
        return WritesCommentSegment() || segmentsRead_.Contains(srComment);
    default:
        return false;
    }
}

void TImgInfo::WriteJpegStart(TStream &output) const
{
    static constexpr uint8_t startOfImage[2] = {0xFF, 0xD8};
    output.WriteBuffer(startOfImage, 2);
    if (!WritesJfifSegment())
        return;
    // The built-in payload is used when no JFIF segment was read.
    if (jfifSegment_.empty())
        WriteSegment(output, APP0, DefaultJfifPayload, sizeof DefaultJfifPayload);
    else
        WriteSegment(output, APP0, jfifSegment_.data(), jfifSegment_.size());
}

void TImgInfo::WriteMetadataSegments(TStream &output)
{
    // EXIF is written whenever it holds tags, whatever kinds are selected; the order is EXIF, XMP,
    // IPTC, then the comment.
    if (ContainsExif()) {
        TExifWriter writer(*this);
        // The byte order read from the file is kept.
        writer.SetBigEndian(exifData_->BigEndian());
        writer.WriteToStream(output, TImgFormat::ifJpeg);
    }
    if (WritesXmpSegment())
        TXMPWriter(*this).WriteToStream(output, TImgFormat::ifJpeg);
    if (WritesIptcSegment())
        TIPTCWriter(*this).WriteToStream(output, TImgFormat::ifJpeg);
    if (WritesCommentSegment())
        WriteSegment(output, COM, comment_.data(), comment_.size());
}
