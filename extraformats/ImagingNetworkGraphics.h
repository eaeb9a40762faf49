#pragma once

#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// PNG (with the animated-PNG chunks), MNG and JNG as classes of the imaging kit. A file is first
// read as a list of frame records, one per image header, holding the headers, palettes and
// compressed data of each frame; the frames are decoded from those records afterwards.
namespace Imaging {

// The message for a chunk whose data ends early; "%s" is the chunk type.
inline constexpr const char *SErrorLoadingChunk = "Error when reading %s chunk data. File may be corrupted.";

using TChunkCode = std::array<char, 4>;

// The fixed chunk records, with their integers in machine order. Fields a short chunk leaves out
// read as zero.
struct TIHDR {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t CompressionMethod = 0;
    uint8_t FilterMethod = 0;
    uint8_t InterlaceMethod = 0;
};

struct TJHDR {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t ColorType = 0;
    uint8_t SampleDepth = 0;
    uint8_t CompressionMethod = 0;
    uint8_t InterlaceMethod = 0;
    uint8_t AlphaSampleDepth = 0;
    uint8_t AlphaCompressionMethod = 0;
    uint8_t AlphaFilterMethod = 0;
    uint8_t AlphaInterlaceMethod = 0;
};

enum TDisposeOp : uint8_t { DisposeOpNone = 0, DisposeOpBackground = 1, DisposeOpPrevious = 2 };
enum TBlendOp : uint8_t { BlendOpSource = 0, BlendOpOver = 1 };

struct TfcTL {
    uint32_t SeqNumber = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t XOffset = 0;
    uint32_t YOffset = 0;
    uint16_t DelayNumer = 0;
    uint16_t DelayDenom = 0;
    uint8_t DisposeOp = 0;
    uint8_t BlendOp = 0;
};

struct TacTL {
    uint32_t NumFrames = 0;
    uint32_t NumPlay = 0;
};

struct TMHDR {
    uint32_t FrameWidth = 0;
    uint32_t FrameHeight = 0;
    uint32_t TicksPerSecond = 0;
    uint32_t NominalLayerCount = 0;
    uint32_t NominalFrameCount = 0;
    uint32_t NominalPlayTime = 0;
    uint32_t SimplicityProfile = 0;
};

struct TpHYs {
    uint32_t PixelsPerUnitX = 0;
    uint32_t PixelsPerUnitY = 0;
    uint8_t UnitSpecifier = 0; // 1: metre
};

// The bytes of a PLTE or tRNS chunk, shared by every frame record that takes them, so a file
// that names one palette in many frames holds it once.
class TSharedChunkBytes {
public:
    TSharedChunkBytes() = default;
    explicit TSharedChunkBytes(std::vector<uint8_t> bytes)
        : bytes_(bytes.empty() ? nullptr : std::make_shared<const std::vector<uint8_t>>(std::move(bytes)))
    {
    }

    const std::vector<uint8_t> &Bytes() const { return bytes_ ? *bytes_ : None(); }
    size_t size() const { return Bytes().size(); }
    bool empty() const { return Bytes().empty(); }
    uint8_t operator[](size_t index) const { return Bytes()[index]; }
    std::vector<uint8_t>::const_iterator begin() const { return Bytes().begin(); }
    std::vector<uint8_t>::const_iterator end() const { return Bytes().end(); }
    // Whether both name the same stored bytes (not merely equal ones).
    bool SharesWith(const TSharedChunkBytes &other) const { return bytes_ && bytes_ == other.bytes_; }

    friend bool operator==(const TSharedChunkBytes &shared, const std::vector<uint8_t> &bytes)
    {
        return shared.Bytes() == bytes;
    }

private:
    static const std::vector<uint8_t> &None()
    {
        static const std::vector<uint8_t> none;
        return none;
    }

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

// One image of the file: an IHDR, a JHDR, or an animation frame's fcTL.
struct TFrameInfo {
    int32_t Index = 0;
    // The size the frame's pixels are decoded at; sizes above 2^31 - 1 in the file read as negative.
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    bool IsJpegFrame = false;
    TIHDR IHDR;
    TJHDR JHDR;
    TfcTL fcTL;
    TpHYs pHYs;
    // At most 256 entries each: a palette entry past them names no index.
    TSharedChunkBytes Palette; // RGB triples
    TSharedChunkBytes Transparency;
    std::vector<uint8_t> Background;
    std::vector<uint8_t> IDATMemory; // also fdAT data and the PNG-coded alpha of JNG frames
    std::vector<uint8_t> JDATMemory;
    std::vector<uint8_t> JDAAMemory;

    size_t PaletteEntries() const { return Palette.size() / 3; }
    // Takes the headers animation frames share with the first frame: IHDR, JHDR, palette and
    // transparency.
    void AssignSharedFrom(const TFrameInfo &other);
};

enum TNGFileType : uint8_t { ngPNG = 0, ngAPNG = 1, ngMNG = 2, ngJNG = 3 };

class TNetworkGraphicsFileFormat;

// What reading and writing a chunk file share: the file kind, the frames and the file-wide chunks.
class TNGFileHandler {
public:
    explicit TNGFileHandler(TNetworkGraphicsFileFormat &owner) : Owner(owner) {}

    // Forgets every frame and the global palette and transparency.
    void Clear();

    TNetworkGraphicsFileFormat &Owner;
    TNGFileType FileType = ngPNG;
    std::vector<TFrameInfo> Frames;
    TMHDR MHDR;
    TacTL acTL;
    // MNG palette and transparency chunks that come before the first image.
    TSharedChunkBytes GlobalPalette;
    TSharedChunkBytes GlobalTransparency;
};

// Reads a chunk file into frame records. Chunks it has no use for (MNG control chunks among
// them) are skipped unread; CRCs are not compared.
class TNGFileLoader : public TNGFileHandler {
public:
    using TNGFileHandler::TNGFileHandler;

    // False for data with none of the three signatures; raises the chunk message for a chunk
    // the reader needs whose data ends early.
    bool LoadFile(TStream &stream);
    // Stores what the file says about animation and pixel size in the owner's metadata; called
    // after every read, failed ones included.
    void StoreFileMetadata() const;

private:
    void HandleChunk(const TChunkCode &type, const std::vector<uint8_t> &data);
    TFrameInfo &AppendFrame();
    TFrameInfo *LastFrame() { return Frames.empty() ? nullptr : &Frames.back(); }
};

// Writes frames as a chunk file. Options are copied from the format object when the save starts.
class TNGFileSaver : public TNGFileHandler {
public:
    explicit TNGFileSaver(TNetworkGraphicsFileFormat &owner);

    // Adds the image as a PNG-coded frame (`index` names its "FrameDelay" item).
    void AddPNGFrame(const TImageData &image, int index);
    // Adds a Gray8, A8Gray8, R8G8B8 or A8R8G8B8 image as a JNG frame.
    void AddJPEGFrame(const TImageData &image);
    bool SaveFile(TStream &stream);

    int32_t PreFilter;
    int32_t CompressLevel;
    bool LossyAlpha;
    int32_t Quality;
    bool Progressive;
    int32_t ZLibStrategy;
};

// The options and declarations the three classes share.
class TNetworkGraphicsFileFormat : public TImageFileFormat {
public:
    TImageFormats ListPixelFormats() const override;
    bool ProbeStream(TStream *stream) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;
    void ClampOptions() override;

    int32_t PreFilter() const { return preFilter_; }
    int32_t CompressLevel() const { return compressLevel_; }
    bool LossyCompression() const { return lossyCompression_ != 0; }
    bool LossyAlpha() const { return lossyAlpha_ != 0; }
    int32_t Quality() const { return quality_; }
    bool Progressive() const { return progressive_ != 0; }
    int32_t ZLibStrategy() const { return zlibStrategy_; }

protected:
    void DeclareFormat() override;

    int32_t preFilter_ = 5;
    int32_t compressLevel_ = 5;
    int32_t lossyCompression_ = 0;
    int32_t lossyAlpha_ = 0;
    int32_t quality_ = 90;
    int32_t progressive_ = 0;
    int32_t zlibStrategy_ = 1;
    std::array<uint8_t, 8> signature_{};
};

class TPNGFileFormat : public TNetworkGraphicsFileFormat {
public:
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    bool LoadAnimated() const { return loadAnimated_ != 0; }

protected:
    void DeclareFormat() override;

private:
    int32_t loadAnimated_ = -1;
};

class TMNGFileFormat : public TNetworkGraphicsFileFormat {
public:
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;

protected:
    void DeclareFormat() override;
};

class TJNGFileFormat : public TNetworkGraphicsFileFormat {
public:
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;

protected:
    void DeclareFormat() override;
};

// Turns the decoded frames of an animated PNG into whole pictures, by the frames' offsets,
// dispose ops and blend ops.
class TAPNGAnimator {
public:
    // `images` holds one decoded image per frame record. Replaced by the composed pictures when
    // the frames need composing (at most `outputLimit` of them, the first ones), and then true;
    // left as it is when every frame already is a whole picture, and then false.
    static bool Compose(TDynImageDataArray &images, const TacTL &acTL, const std::vector<TFrameInfo> &frames,
                        size_t outputLimit = SIZE_MAX);
    // The frame the first composed picture is drawn from: 1 when the default image stands
    // outside an animation of at least one frame, else 0.
    static size_t FirstShownFrame(const TacTL &acTL, const std::vector<TFrameInfo> &frames);
};

} // namespace Imaging

// The kit's picture classes for the three formats; like every kit picture they load by content.
class TImagingPNG : public TImagingGraphicForSave {
public:
    TImagingPNG() : TImagingGraphicForSave("png") {}
};

class TImagingMNG : public TImagingGraphicForSave {
public:
    TImagingMNG() : TImagingGraphicForSave("mng") {}
};

class TImagingJNG : public TImagingGraphicForSave {
public:
    TImagingJNG() : TImagingGraphicForSave("jng") {}
};
