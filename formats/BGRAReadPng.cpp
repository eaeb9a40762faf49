/*
 * Reads PNG and APNG streams chunk by chunk. ReadSignatureAndHeader checks the signature and
 * header, then ReadImageData loops ReadChunk and DispatchChunk until IEND. Each handler fills
 * reader state that DecodeImageData uses afterwards. Chunk bytes sit in the reused chunkBuffer_,
 * and chunkLength_ marks the valid part. Chunk order matters: a gAMA or sRGB after PLTE no longer
 * changes palette colours, tRNS reaches palette entries only after PLTE, and an fcTL before the
 * first IDAT makes the main frame; GetFrameControl and DecodeFrame reach the frames once the read
 * is done.
 */
#include "BGRAReadPng.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "PngChunks.h"
#include "PngScanlines.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest chunk length the PNG format allows, 2^31 - 1.
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;
// Picture data is reserved for up to this many bytes at once; more grows as the chunks come.
constexpr int64_t MaxReservedImageData = int64_t{1} << 30;

[[noreturn]] void RaiseListIndex(int index)
{
    throw Exception("List index (" + std::to_string(index) + ") out of bounds");
}

// Reads the big-endian header fields. A short span is copied only as far as it goes into the
// zeroed array, so an 8-byte chunk still yields width and height while the other fields read as 0.
TPNGHeader HeaderFromChunk(std::span<const uint8_t> data)
{
    uint8_t bytes[13] = {};
    std::memcpy(bytes, data.data(), std::min<size_t>(data.size(), sizeof bytes));
    TPNGHeader header;
    header.Width = LoadU32BE(bytes);
    header.Height = LoadU32BE(bytes + 4);
    header.BitDepth = bytes[8];
    header.ColorType = bytes[9];
    header.Compression = bytes[10];
    header.Filter = bytes[11];
    header.Interlace = bytes[12];
    return header;
}

} // namespace

void TBGRAReaderPNG::ReadSignatureAndHeader(TStream &stream)
{
    uint8_t signature[8];
    if (stream.Read(signature, 8) != 8 || !std::equal(PngSignature.begin(), PngSignature.end(), signature))
        throw PNGImageException("This is not PNG-data");
    ReadChunk(stream);
    if (chunkType_ != ctIHDR)
        throw PNGImageException("Header chunk expected but " + std::string(chunkCode_.begin(), chunkCode_.end()) +
                                " found");
    header_ = HeaderFromChunk(ChunkData());
}

// Leaves the stream where it was and turns any read error into false. It accepts only a non-empty
// picture with compression and filter method 0 and interlace method 0 or 1.
bool TBGRAReaderPNG::ProbeImageData(TStream &stream)
{
    StreamPositionGuard restore(stream);
    try {
        ReadSignatureAndHeader(stream);
        return header_.Width != 0 && header_.Height != 0 && header_.Compression == 0 && header_.Filter == 0 &&
               header_.Interlace <= 1 && IsValidColorTypeAndDepth(header_.ColorType, header_.BitDepth);
    } catch (const Exception &) {
        return false;
    }
}

bool TBGRAReaderPNG::ReadChunk(TStream &stream)
{
    uint8_t head[8];
    if (stream.Read(head, 8) != 8)
        throw PNGImageException("Unexpected end of stream when reading next chunk");
    const uint32_t length = LoadU32BE(head);
    std::memcpy(chunkCode_.data(), head + 4, 4);
    chunkType_ = ChunkTypeFromCode(chunkCode_);
    const std::string code = ChunkTypeCode(chunkType_);
    if (length > MaxChunkLength)
        throw PNGImageException("Length exceed maximum for " + code + " chunk");
    // Compared before the buffer grows, so a forged length never allocates more than the file holds.
    if (static_cast<int64_t>(length) > stream.Remaining())
        throw PNGImageException("Length exceeds stream length for " + code + " chunk");
    // The buffer only grows and is reused, so its size can exceed the current chunk; chunkLength_
    // alone says how many bytes belong to it.
    if (chunkBuffer_.size() < length)
        chunkBuffer_.resize(length);
    chunkLength_ = length;
    if (stream.Read(chunkBuffer_.data(), length) != length)
        throw PNGImageException("Length exceeds stream length for " + code + " chunk");
    uint8_t crcBytes[4] = {};
    stream.Read(crcBytes, 4);
    // Taken after the CRC, so it counts only the bytes that follow this chunk.
    streamRemaining_ = stream.Remaining();
    // A CRC mismatch on an ancillary chunk returns false so the caller skips the chunk; on a
    // critical chunk it is an error.
    if (LoadU32BE(crcBytes) == PngChunkCrc(chunkCode_.data(), ChunkData()))
        return true;
    if (!IsCriticalChunk(chunkCode_))
        return false;
    throw PNGImageException("CRC check failed for " + code + " chunk");
}

// Halves while half the height still reaches the limit, at most 8 times. Example: height 1000 with
// PreviewMaxHeight 100 halves to 500, 250 and 125, then stops since 62 < 100. That gives level 3
// and mask 7, so only rows with y & 7 == 0 are kept, 125 of them.
void TBGRAReaderPNG::SetupRowReduction()
{
    rowReductionLevel_ = 0;
    if (PreviewMaxHeight > 0) {
        uint32_t h = header_.Height;
        while (h / 2 >= static_cast<uint32_t>(PreviewMaxHeight) && rowReductionLevel_ < 8) {
            h /= 2;
            ++rowReductionLevel_;
        }
    }
    rowReductionMask_ = (1 << rowReductionLevel_) - 1;
}

void TBGRAReaderPNG::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    ReadSignatureAndHeader(stream);
    SetupRowReduction();
    palette_.reset();
    frames_.clear();
    mainFrameIndex_ = -1;
    gamma_ = 1.0f;
    gammaStale_ = true;
    ClearPhysicalSize();
    ended_ = false;
    imageData_.reset();
    // The collected data lives on only inside the frame that took it as its own.
    struct ReleaseCollectedData {
        std::shared_ptr<TPNGImageData> &data;
        ~ReleaseCollectedData() { data.reset(); }
    } release{imageData_};

    // Only IEND ends the loop; a stream without one runs out and ReadChunk raises.
    while (!ended_)
        if (ReadChunk(stream))
            DispatchChunk();
    if (!imageData_)
        throw PNGImageException("Missing image data");
    DecodeImageData(image, imageData_.get(), header_.Width, header_.Height);
    // The count drops to the frames actually described, so FrameCount matches the indexes
    // GetFrameControl accepts: an acTL announcing 5 frames with 3 fcTL chunks leaves 3.
    if (static_cast<size_t>(frameCount_) > frames_.size())
        frameCount_ = static_cast<int>(frames_.size());
}

void TBGRAReaderPNG::DispatchChunk()
{
    switch (chunkType_) {
    case ctIHDR:
        throw PNGImageException("Second IHDR chunk found");
    case ctIEND:
        ended_ = true;
        break;
    case ctgAMA:
        ReadGammaChunk();
        break;
    case ctsRGB:
        ReadSrgbChunk();
        break;
    case ctPLTE:
        ReadPaletteChunk();
        break;
    case cttRNS:
        ReadTransparencyChunk();
        break;
    case ctpHYs:
        ReadPhysicalSizeChunk();
        break;
    case ctIDAT:
        ReadImageDataChunk();
        break;
    case ctacTL:
        ReadAnimationControlChunk();
        break;
    case ctfcTL:
        ReadFrameControlChunk();
        break;
    case ctfdAT:
        ReadFrameDataChunk();
        break;
    default:
        HandleUnknownChunk();
        break;
    }
}

void TBGRAReaderPNG::RaiseInvalidLength() const
{
    throw PNGImageException("Invalid length for " + ChunkTypeCode(chunkType_) + " chunk");
}

// Rebuilt only after gamma_ changed; callers treat an empty table as no correction.
const std::vector<uint16_t> &TBGRAReaderPNG::GammaTable()
{
    if (gammaStale_) {
        gammaTable_ = BuildGammaTable(gamma_);
        gammaStale_ = false;
    }
    return gammaTable_;
}

void TBGRAReaderPNG::ReadGammaChunk()
{
    if (chunkLength_ < 4)
        return;
    const uint32_t value = LoadU32BE(chunkBuffer_.data());
    // A zero value is skipped, since the division below would fail. Example: a stored 45455 (file
    // gamma 0.45455) gives 1.0 and so no change, while a stored 100000 gives about 0.455.
    if (value == 0)
        return;
    // The file's encoding exponent is value / 100000; for a display of gamma 2.2 the samples
    // are raised to 1 / (file gamma x 2.2), which is 45455 / value.
    gamma_ = 45455.0f / static_cast<float>(value);
    gammaStale_ = true;
}

void TBGRAReaderPNG::ReadSrgbChunk()
{
    gamma_ = 1.0f;
    gammaStale_ = true;
}

void TBGRAReaderPNG::ReadPaletteChunk()
{
    if (header_.ColorType != pcPalette)
        return;
    if (palette_)
        throw PNGImageException("Palette specified multiple times");
    if (chunkLength_ % 3 != 0)
        RaiseInvalidLength();
    // Each 8-bit sample is widened by 257, so 0x80 becomes 0x8080, then goes through the gamma
    // table when one exists; palette colours are thus corrected once here, not per pixel.
    const std::vector<uint16_t> &gamma = GammaTable();
    const auto correct = [&gamma](uint16_t v) { return gamma.empty() ? v : gamma[v]; };
    TFPPalette palette;
    const uint8_t *p = chunkBuffer_.data();
    for (size_t i = 0; i < chunkLength_ / 3; ++i, p += 3)
        palette.Add(FPColor(correct(p[0] * 257), correct(p[1] * 257), correct(p[2] * 257)));
    palette_ = std::move(palette);
}

void TBGRAReaderPNG::ReadTransparencyChunk()
{
    const uint8_t *p = chunkBuffer_.data();
    switch (header_.ColorType) {
    case pcGrey:
        if (chunkLength_ >= 2) {
            transparentSample_ = LoadU16BE(p);
            hasTransparentColor_ = true;
        }
        break;
    case pcRGB:
        if (chunkLength_ >= 6) {
            const unsigned d = header_.BitDepth;
            // Packs the samples at multiples of the bit depth, the layout RawValue produces, so
            // one integer compare finds the colour: at depth 8, red 0x00FF, green 0x0080 and blue
            // 0x0010 give 0x1080FF.
            transparentSample_ =
                (uint64_t{LoadU16BE(p + 4)} << (2 * d)) | (uint64_t{LoadU16BE(p + 2)} << d) | uint64_t{LoadU16BE(p)};
            hasTransparentColor_ = true;
        }
        break;
    case pcPalette: {
        // Without a palette any non-empty chunk is an error, and with one the chunk may hold no
        // more values than entries; entries past the chunk keep their alpha.
        if (!palette_ ? chunkLength_ > 0 : static_cast<size_t>(palette_->Count()) < chunkLength_)
            throw PNGImageException("To much alpha values for palette");
        for (size_t i = 0; i < chunkLength_; ++i) {
            TFPColor color = palette_->Color(static_cast<int>(i));
            color.alpha = static_cast<uint16_t>(p[i] * 257);
            palette_->SetColor(static_cast<int>(i), color);
        }
        break;
    }
    default:
        break;
    }
}

void TBGRAReaderPNG::ReadPhysicalSizeChunk()
{
    if (chunkLength_ != 9)
        RaiseInvalidLength();
    const uint8_t *p = chunkBuffer_.data();
    // Unit 1 means pixels per metre, which the division by 100 turns into pixels per centimetre,
    // so 3780 becomes 37.8. Other units give ruNone with the values still divided by 100.
    resolutionUnit_ = p[8] == 1 ? TResolutionUnit::ruPixelsPerCentimeter : TResolutionUnit::ruNone;
    densityX_ = static_cast<float>(LoadU32BE(p)) / 100.0f;
    densityY_ = static_cast<float>(LoadU32BE(p + 4)) / 100.0f;
}

void TBGRAReaderPNG::ClearPhysicalSize()
{
    resolutionUnit_ = TResolutionUnit::ruNone;
    densityX_ = 1.0f;
    densityY_ = 1.0f;
}

void TBGRAReaderPNG::ReadImageDataChunk()
{
    // The first IDAT reserves this chunk plus the bytes still in the stream, clamped to 0..1 GiB.
    // With 64 KiB here and 10 MB left, no later append reallocates.
    if (!imageData_) {
        imageData_ = std::make_shared<TPNGImageData>();
        // One block that never moves as chunks arrive: growing by copies would touch every page again.
        imageData_->reserve(chunkLength_ +
                            static_cast<size_t>(std::clamp<int64_t>(streamRemaining_, 0, MaxReservedImageData)));
        // An fcTL read before the first IDAT and still without data describes the default picture:
        // it must cover the whole image, and it shares the collected buffer as the main frame.
        if (!frames_.empty() && !frames_.back().Data) {
            TPNGFrame &frame = frames_.back();
            if (frame.Control.Width != header_.Width || frame.Control.Height != header_.Height ||
                frame.Control.XOffset != 0 || frame.Control.YOffset != 0)
                throw PNGImageException("Main frame must match the image dimensions");
            frame.Data = imageData_;
            mainFrameIndex_ = static_cast<int>(frames_.size()) - 1;
        }
    }
    const auto data = ChunkData();
    imageData_->insert(imageData_->end(), data.begin(), data.end());
}

void TBGRAReaderPNG::HandleUnknownChunk()
{
    if (IsCriticalChunk(chunkCode_))
        throw PNGImageException("Critical chunk " + std::string(chunkCode_.begin(), chunkCode_.end()) +
                                " not recognized");
}

void TBGRAReaderPNG::ReadAnimationControlChunk()
{
    // Both counts are read as signed, so a field with its top bit set is negative and rejected.
    if (chunkLength_ < 8)
        RaiseInvalidLength();
    const auto frameCount = static_cast<int32_t>(LoadU32BE(chunkBuffer_.data()));
    const auto loopCount = static_cast<int32_t>(LoadU32BE(chunkBuffer_.data() + 4));
    if (frameCount <= 0)
        throw PNGImageException("Invalid frame count");
    if (loopCount < 0)
        throw PNGImageException("Invalid loop count");
    frameCount_ = frameCount;
    loopCount_ = loopCount;
}

void TBGRAReaderPNG::ReadFrameControlChunk()
{
    // Without an acTL the chunk is ignored, so an fcTL in a plain PNG has no effect.
    if (frameCount_ <= 0)
        return;
    if (frames_.size() >= static_cast<size_t>(frameCount_))
        throw PNGImageException("Actual frame count exceed defined count");
    if (chunkLength_ < FrameControlSize)
        RaiseInvalidLength();
    ByteReader reader(ChunkData());
    TPNGFrame frame;
    TPNGFrameControl &control = frame.Control;
    const auto sequence = reader.readBytes(4);
    std::copy(sequence.begin(), sequence.end(), control.SequenceNumber.begin());
    control.Width = reader.readU32BE();
    control.Height = reader.readU32BE();
    control.XOffset = reader.readU32BE();
    control.YOffset = reader.readU32BE();
    control.DelayNumerator = reader.readU16BE();
    control.DelayDenominator = reader.readU16BE();
    if (control.DelayDenominator == 0)
        control.DelayDenominator = 100;
    control.DisposeOp = reader.readU8();
    control.BlendOp = reader.readU8();
    // Summed in 64 bits so a huge offset cannot wrap: XOffset 0xFFFFFFF0 plus Width 0x20 would
    // give 0x10 in 32 bits and pass the test.
    if (uint64_t{control.XOffset} + control.Width > header_.Width ||
        uint64_t{control.YOffset} + control.Height > header_.Height)
        throw PNGImageException("Frame outside of image");
    frames_.push_back(std::move(frame));
}

void TBGRAReaderPNG::ReadFrameDataChunk()
{
    if (frameCount_ <= 0)
        return;
    if (frames_.empty())
        throw PNGImageException("Missing Frame Control chunk");
    if (chunkLength_ < 4)
        RaiseInvalidLength();
    TPNGFrame &frame = frames_.back();
    if (!frame.Data)
        frame.Data = std::make_shared<TPNGImageData>();
    // The first 4 bytes, the sequence number, are dropped; the rest is appended to the newest
    // frame's data.
    const auto data = ChunkData().subspan(4);
    frame.Data->insert(frame.Data->end(), data.begin(), data.end());
}

// Reads the signature, the first chunk's length and type, and the 13 header bytes at once, without
// restoring the stream. A short read, another first chunk or a length under 13 gives an empty
// info.
TQuickImageInfo TBGRAReaderPNG::PeekImageInfo(TStream &stream)
{
    uint8_t bytes[8 + 8 + 13];
    if (stream.Read(bytes, sizeof bytes) != sizeof bytes ||
        !std::equal(PngSignature.begin(), PngSignature.end(), bytes))
        return {};
    if (std::memcmp(bytes + 12, "IHDR", 4) != 0 || LoadU32BE(bytes + 8) <= 12)
        return {};
    const TPNGHeader header = HeaderFromChunk({bytes + 16, 13});
    TQuickImageInfo info;
    info.Width = static_cast<int>(header.Width);
    info.Height = static_cast<int>(header.Height);
    // Grey, palette and grey-alpha report the bit depth capped at 8, while RGB and RGBA report
    // three times it, so 16-bit RGB reports 48.
    switch (header.ColorType) {
    case pcGrey:
    case pcPalette:
    case pcGreyAlpha:
        info.ColorDepth = std::min<int>(header.BitDepth, 8);
        break;
    case pcRGB:
    case pcRGBA:
        info.ColorDepth = 3 * header.BitDepth;
        break;
    default:
        break;
    }
    if (header.ColorType == pcGreyAlpha || header.ColorType == pcRGBA)
        info.AlphaDepth = header.BitDepth;
    return info;
}

// maxWidth is unused. The out parameters give the full header size while the bitmap holds only the
// kept rows, so 4000 rows with maxHeight 500 come back as 500 rows, one decoded for every 8.
std::unique_ptr<TBGRABitmap> TBGRAReaderPNG::DecodeDraftBitmap(TStream &stream, int, int maxHeight,
                                                               int &outOriginalWidth, int &outOriginalHeight)
{
    TBGRAReaderPNG reader;
    reader.PreviewMaxHeight = maxHeight;
    auto bitmap = std::make_unique<TBGRABitmap>();
    // A stream load keeps the colour of transparent pixels, so the plain read is the whole load.
    reader.ReadImage(&stream, bitmap.get());
    outOriginalWidth = static_cast<int>(reader.Header().Width);
    outOriginalHeight = static_cast<int>(reader.Header().Height);
    return bitmap;
}

TPNGFrameControl TBGRAReaderPNG::GetFrameControl(int index) const
{
    if (frames_.empty())
        throw PNGImageException("This PNG is not animated");
    if (index < 0 || static_cast<size_t>(index) >= frames_.size())
        RaiseListIndex(index);
    return frames_[static_cast<size_t>(index)].Control;
}

// A frame whose fcTL got no data has no buffer, and DecodeImageData raises for it.
void TBGRAReaderPNG::DecodeFrame(int index, TBGRABitmap &bitmap)
{
    if (index < 0 || static_cast<size_t>(index) >= frames_.size())
        RaiseListIndex(index);
    const TPNGFrame &frame = frames_[static_cast<size_t>(index)];
    DecodeImageData(bitmap, frame.Data.get(), frame.Control.Width, frame.Control.Height);
}
