#pragma once

#include "FPImageHandlers.h"
#include "TiffIFD.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// What to do with tags that do not ascend within a directory.
enum class TTiffCheckIFDOrder { tcioSmart, tcioAlways, tcioNever };

struct TiffSampleLayout;
struct TiffEntryValues;

// Reader of classic TIFF files (both byte orders). Every directory of the chain is parsed;
// the largest one is decoded.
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
    const std::vector<std::unique_ptr<TTiffIFD>> &Directories() const { return directories_; }

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    bool ProbeImageData(TStream &stream) override;

    virtual void RequestTargetImage(TTiffIFD &ifd);
    void LoadImageFromStream(TTiffIFD &ifd);

private:
    void ResetReader();
    bool ReadFileHeader(bool quick);
    void ReadAllDirectories();
    void ReadDirectory(uint32_t offset, TTiffIFD &ifd);
    void ReadTagEntry(uint32_t &lastTag, TTiffIFD &ifd);
    TTiffIFD *LargestDirectory() const;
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
    std::string ReadAsciiValue();
    TiffEntryValues ReadEntryValues(uint32_t position);
    std::vector<uint32_t> ReadShortOrLongArray(uint32_t position);
    std::vector<uint16_t> ReadShortArray(uint32_t position);
    std::vector<float> ReadRationalArray(uint32_t position);

    TiffSampleLayout CheckSampleLayout(TTiffIFD &ifd);
    void ReadYCbCrSettings(TTiffIFD &ifd, TiffSampleLayout &layout);
    std::span<const uint8_t> ReadChunk(uint32_t offset, uint32_t byteCount);

    std::vector<std::unique_ptr<TTiffIFD>> directories_;
    int64_t startPosition_ = 0;
    bool bigEndianFile_ = false;
    uint32_t firstDirectoryOffset_ = 0;
    // The TIFF data from its header to the end of the stream, and the read position in it.
    std::vector<uint8_t> data_;
    size_t position_ = 0;
};
