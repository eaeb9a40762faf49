#pragma once

#include "BGRABitmap.h"
#include "BGRAPNGComn.h"
#include "FPImageHandlers.h"
#include "PictureAllocator.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

// Compressed picture data; it grows to megabytes, so it lives in picture memory.
using TPNGImageData = std::vector<uint8_t, PictureAllocator<uint8_t>>;

// One animation frame: its control record and its compressed data (absent until data arrives).
// The main frame shares the picture's collected IDAT data.
struct TPNGFrame {
    TPNGFrameControl Control;
    std::shared_ptr<TPNGImageData> Data;
};

// PNG and APNG reader. The read walks the chunks, keeps header, palette, transparency, gamma,
// resolution and the compressed data of the picture and of every animation frame, then decodes
// the picture; frames are decoded one by one afterwards with DecodeFrame.
class TBGRAReaderPNG : public TBGRAImageReader {
public:
    TBGRAReaderPNG() = default;

    TQuickImageInfo PeekImageInfo(TStream &stream) override;
    std::unique_ptr<TBGRABitmap> DecodeDraftBitmap(TStream &stream, int maxWidth, int maxHeight, int &outOriginalWidth,
                                                   int &outOriginalHeight) override;

    // 0 decodes every row; otherwise rows are skipped by a power of two (at most 256) so that
    // the preview keeps at least this many rows.
    int PreviewMaxHeight = 0;

    const TPNGHeader &Header() const { return header_; }
    int FrameCount() const { return frameCount_; }
    int LoopCount() const { return loopCount_; }
    // Index of the frame that is also the default picture, -1 when the default picture is no frame.
    int MainFrameIndex() const { return mainFrameIndex_; }
    TPNGFrameControl GetFrameControl(int index) const;
    // Decodes one frame into `bitmap`, sized to the frame, with the file's palette, transparency and gamma.
    void DecodeFrame(int index, TBGRABitmap &bitmap);

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    bool ProbeImageData(TStream &stream) override;

    virtual void DispatchChunk();
    virtual void ReadPaletteChunk();
    virtual void ReadTransparencyChunk();
    virtual void ReadPhysicalSizeChunk();
    virtual void ReadSrgbChunk();
    virtual void ReadGammaChunk();
    virtual void ReadImageDataChunk();
    virtual void HandleUnknownChunk();
    virtual void ReadAnimationControlChunk();
    virtual void ReadFrameControlChunk();
    virtual void ReadFrameDataChunk();
    virtual void ClearPhysicalSize();

    using TPixelWriter = void (TBGRAReaderPNG::*)(int x, int y, uint64_t raw);

    virtual void DecodeImageData(TFPCustomImage &image, const TPNGImageData *data, uint32_t width, uint32_t height);
    // The streaming road: rows inflated block by block, so a short or damaged stream keeps the rows it holds.
    virtual void InflateScanlines(std::span<const uint8_t> data, int width, int height);
    // Filtered data up to this many bytes is inflated whole in one call; larger data, a reduced preview
    // and any data the one call refuses take the streaming road.
    virtual uint64_t WholeInflateLimit() const;
    // The general row handler: every pixel through the chosen pixel writer.
    virtual void StoreScanline(int rowIndex, const uint8_t *row);
    virtual TPixelWriter ChoosePixelWriter();

private:
    // Reads the next chunk into the chunk buffer; true when it is to be handled.
    bool ReadChunk(TStream &stream);
    // The signature and the header chunk; raises the PNG messages for anything else.
    void ReadSignatureAndHeader(TStream &stream);
    std::span<const uint8_t> ChunkData() const { return {chunkBuffer_.data(), chunkLength_}; }
    [[noreturn]] void RaiseInvalidLength() const;
    const std::vector<uint16_t> &GammaTable();
    void SetupRowReduction();

    // Decoding state of one DecodeImageData call.
    void SetupSampleLayout();
    size_t FilteredRowBytes(int columns) const;
    // Pass 0 alone for a plain picture, Adam7's passes 1 to 7 for an interlaced one.
    int FirstPass() const { return header_.Interlace == 1 ? 1 : 0; }
    int LastPass() const { return header_.Interlace == 1 ? 7 : 0; }
    // The filtered rows of every pass, or nothing when the streaming road is to be taken.
    PictureBuffer<uint8_t> InflateWholePicture(std::span<const uint8_t> data, uint32_t width, uint32_t height) const;
    void PrepareRowStorage();
    // Unfilters one row (filter byte first) against the unfiltered row above and stores row `y` of the picture.
    void DecodeRow(uint8_t *row, const uint8_t *above, size_t rowBytes, int y);
    void StoreInflatedPicture(uint8_t *filtered, int width, int height);
    uint64_t RawValue(const uint8_t *row, int i) const;
    TFPColor RawToColor(uint64_t raw) const;
    TBGRAPixel RawToBitmapPixel(uint64_t raw) const;
    bool IsTransparentSample(uint64_t raw) const { return hasTransparentColor_ && raw == transparentSample_; }
    void StoreScanlineDirect(int rowIndex, const uint8_t *row);
    void WritePaletteIndex(int x, int y, uint64_t raw);
    void WritePaletteColor(int x, int y, uint64_t raw);
    void WriteConvertedColor(int x, int y, uint64_t raw);

    TPNGHeader header_;
    std::optional<TFPPalette> palette_;
    bool hasTransparentColor_ = false;
    uint64_t transparentSample_ = 0;
    float gamma_ = 1.0f;
    bool gammaStale_ = true;
    std::vector<uint16_t> gammaTable_;
    TResolutionUnit resolutionUnit_ = TResolutionUnit::ruNone;
    float densityX_ = 1.0f;
    float densityY_ = 1.0f;

    std::shared_ptr<TPNGImageData> imageData_;
    std::vector<TPNGFrame> frames_;
    int frameCount_ = 0;
    int loopCount_ = 0;
    int mainFrameIndex_ = -1;
    bool ended_ = false;

    int rowReductionLevel_ = 0;
    int rowReductionMask_ = 0;

    TChunkCode chunkCode_{};
    TChunkTypes chunkType_ = ctUnknown;
    std::vector<uint8_t> chunkBuffer_;
    size_t chunkLength_ = 0;
    // Bytes left in the stream after the chunk read last: no picture data can be longer.
    int64_t streamRemaining_ = 0;

    // Bound during one DecodeImageData call.
    TFPCustomImage *target_ = nullptr;
    TBGRABitmap *bitmapTarget_ = nullptr;
    int bitsPerPixel_ = 0;
    int pass_ = 0;
    int passColumns_ = 0;
    bool useDirectHandler_ = false;
    TPixelWriter pixelWriter_ = nullptr;
    std::vector<TBGRAPixel> paletteBitmapPixels_;
};
