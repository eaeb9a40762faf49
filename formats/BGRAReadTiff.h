#pragma once

#include "FPImageHandlers.h"
#include "Streams.h"
#include "TiffIFD.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class WholeChunkInflater;

// What to do with tags that do not ascend within a directory.
enum class TTiffCheckIFDOrder { tcioSmart, tcioAlways, tcioNever };

struct TiffSampleLayout;
struct TiffEntryValues;

// Where a directory of the chain lies and the size of its picture: all that choosing the decoded one needs.
struct TTiffDirectorySummary {
    uint32_t Offset = 0;
    uint32_t ImageWidth = 0;
    uint32_t ImageHeight = 0;
};

// Reader of classic TIFF files (both byte orders). Every directory of the chain is parsed and checked;
// the largest one is decoded, and only its values are kept.
class TBGRAReaderTiff : public TFPCustomImageReader {
public:
    using TTiffCreateImageHook = std::function<void(TBGRAReaderTiff &reader, TTiffIFD &ifd)>;

    TBGRAReaderTiff();
    ~TBGRAReaderTiff() override;

    // tcioSmart checks only tags below 30000, since some writers append private tags out of order.
    TTiffCheckIFDOrder TagOrderPolicy = TTiffCheckIFDOrder::tcioSmart;
    // Lets a caller supply the picture a directory is decoded into.
    TTiffCreateImageHook ImageCreationHandler;

    // The directories of the last read, in chain order.
    const std::vector<TTiffDirectorySummary> &Directories() const { return directories_; }
    // Compressed bytes read and decompressed bytes produced by the chunks of the last read.
    uint64_t ChunkBytesWalked() const { return chunkBytesWalked_; }

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    bool ProbeImageData(TStream &stream) override;

    virtual void RequestTargetImage(TTiffIFD &ifd);
    void LoadImageFromStream(TTiffIFD &ifd);

private:
    struct TagEntry;
    // One row of the tag table: what the tag's entry does to the directory record.
    struct TagRow {
        uint16_t Tag;
        void (*Read)(TagEntry entry);
    };
    static const TagRow TagRows[];

    // Where chunk k lies in the stored picture.
    struct ChunkGeometry {
        uint32_t Left = 0, Top = 0, Width = 0, Height = 0;
    };
    // The strips or tiles of a directory and where their bytes lie.
    struct ChunkTable {
        bool Tiled = false;
        uint32_t ImageWidth = 0, ImageHeight = 0;
        uint32_t ChunkWidth = 0, ChunkHeight = 0; // of a whole tile, or of a full strip
        uint64_t Across = 1;                      // tiles in a row of tiles
        uint64_t Count = 0;
        std::vector<uint32_t> Offsets;
        std::vector<uint32_t> ByteCounts;
        ChunkGeometry Geometry(uint64_t k) const;
    };

    // While the decoded directory is chosen, every directory's values are checked but none is kept: many
    // directories may name the same large array or text.
    enum class DirectoryValues { Checked, Kept };

    void ResetReader();
    bool ReadFileHeader(bool quick);
    void ReadAllDirectories();
    void ReadDirectory(uint32_t offset, TTiffIFD &ifd, DirectoryValues values);
    void ReadTagEntry(uint32_t &lastTag, TTiffIFD &ifd, DirectoryValues values);
    const TTiffDirectorySummary *LargestDirectory() const;
    void CopyTagsToExtras(TFPCustomImage &image, TTiffIFD &ifd);

    [[noreturn]] void RaiseTiffFailure(const std::string &message) const;
    void SeekRelative(uint64_t offset);
    void Require(uint64_t count) const;
    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDWord();
    uint16_t WordAt(const uint8_t *p) const;
    uint32_t DWordAt(const uint8_t *p) const;

    // The type and value field of an entry that must hold exactly one value.
    struct SingleEntry {
        uint16_t Type;
        const uint8_t *Value;
    };
    SingleEntry ReadSingleEntry(const char *countMessage);
    uint32_t ReadSingleUnsigned();
    int32_t ReadSingleSigned();
    TiffFraction ReadSingleRational();
    std::string_view ReadAsciiValue();
    TiffEntryValues ReadEntryValues(uint32_t position);
    std::vector<uint32_t> ReadShortOrLongArray(uint32_t position);
    TiffEntryValues ReadShortValues(uint32_t position);
    std::vector<uint16_t> ReadShortArray(uint32_t position);
    std::vector<float> ReadRationalArray(uint32_t position);

    TiffSampleLayout CheckSampleLayout(TTiffIFD &ifd);
    void ReadYCbCrSettings(TTiffIFD &ifd, TiffSampleLayout &layout);
    std::span<const uint8_t> ReadChunk(uint32_t offset, uint32_t byteCount);
    void RequireDecodableLayout(const TTiffIFD &ifd) const;
    ChunkTable ReadChunkTable(const TTiffIFD &ifd);
    void TakeStreamData(TStream &stream, int64_t limit);
    void ReleaseStreamData();
    std::unique_ptr<TFPCustomImage> PrepareFreshPicture(TTiffIFD &ifd, const TFPCustomImage &destination);
    static void HandOver(TFPCustomImage &picture, TFPCustomImage &destination);
    std::span<const uint8_t> DecompressChunk(const TTiffIFD &ifd, std::span<const uint8_t> stored, uint64_t nominal,
                                             uint64_t usable, std::vector<uint8_t> &buffer,
                                             WholeChunkInflater &inflater) const;
    std::span<const uint8_t> DecompressWithinBudget(const TTiffIFD &ifd, const ChunkTable &chunks,
                                                    std::span<const uint8_t> stored, uint64_t nominal, uint64_t usable,
                                                    uint64_t budget, std::vector<uint8_t> &buffer,
                                                    WholeChunkInflater &inflater);
    void PaintChunks(const TTiffIFD &ifd, const ChunkTable &chunks, const TiffSampleLayout &layout,
                     TFPCustomImage &picture);

    std::vector<TTiffDirectorySummary> directories_;
    // The directory decoded, with all its values.
    std::unique_ptr<TTiffIFD> chosen_;
    // Directory entries read while choosing; directories that overlap could read the same entries again and again.
    uint64_t entriesWalked_ = 0;
    uint64_t chunkBytesWalked_ = 0;
    int64_t startPosition_ = 0;
    bool bigEndianFile_ = false;
    uint32_t firstDirectoryOffset_ = 0;
    // The TIFF data from its header to the end of the stream, and the read position in it.
    StreamBytes data_;
    size_t position_ = 0;
};
