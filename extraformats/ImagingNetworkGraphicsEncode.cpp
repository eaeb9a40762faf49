/*
 * Writes PNG, animated PNG, MNG and JNG files from images. Each EncodeImages variant prepares the
 * images to save, sets the saver's file type and passes each picture to TNGFileSaver. AddPNGFrame
 * or AddJPEGFrame turns a picture into header fields and compressed chunk data held in Frames, and
 * SaveFile then writes the signature and the chunks in order. PNG pixel data goes row by row
 * through PrepareRow, FilterRow and CompressBuf. JPEG data comes from the kit's JPEG class, with
 * any alpha stored apart. Frames must all be added before SaveFile, which reads them together with
 * the owner's metadata.
 */
#include "ByteWriter.h"
#include "ImagingCanvas.h"
#include "ImagingConversion.h"
#include "ImagingJpeg.h"
#include "ImagingNetworkGraphics.h"
#include "ImagingPngFilters.h"
#include "ImagingZLib.h"
#include "PixelBytes.h"
#include "PngChunks.h"
#include "RedBlueSwap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Imaging {

namespace {

// Three eight-byte file signatures. SaveFile picks the row by file type: row 1 for MNG, row 2 for
// JNG and row 0 for everything else.
constexpr uint8_t Signatures[3][8] = {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A},
                                      {0x8A, 0x4D, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A},
                                      {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}};

// Packs the header in chunk order: width and height as big-endian 32-bit words, then the five
// one-byte fields, 13 bytes in all.
std::vector<uint8_t> IHDRBytes(const TIHDR &h)
{
    std::vector<uint8_t> data;
    AppendU32BE(data, h.Width);
    AppendU32BE(data, h.Height);
    data.insert(data.end(), {h.BitDepth, h.ColorType, h.CompressionMethod, h.FilterMethod, h.InterlaceMethod});
    return data;
}

// Packs the frame control fields in chunk order: five big-endian 32-bit words, the two 16-bit
// delay parts and the two one-byte operations, 26 bytes in all.
std::vector<uint8_t> fcTLBytes(const TfcTL &f)
{
    std::vector<uint8_t> data;
    for (const uint32_t value : {f.SeqNumber, f.Width, f.Height, f.XOffset, f.YOffset})
        AppendU32BE(data, value);
    AppendU16BE(data, f.DelayNumer);
    AppendU16BE(data, f.DelayDenom);
    data.insert(data.end(), {f.DisposeOp, f.BlendOp});
    return data;
}

// Filters `row` against `prior` (both raw) with one of the five filter types into `target`.
void FilterRow(int filter, const uint8_t *row, const uint8_t *prior, uint8_t *target, size_t bytes, size_t bpp)
{
    // Every byte is predicted from the byte one pixel to the left, the byte above it, and the byte
    // above-left. For example, with bpp 3, left 10 and up 15, filter 3 predicts 12, so a raw byte
    // of 20 is stored as 8.
    for (size_t i = 0; i < bytes; ++i) {
        // Bytes of the first pixel have no left neighbour, so left and up-left count as 0, as does
        // up on the first row, where prior is all zeros.
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = prior[i];
        const int upLeft = i >= bpp ? prior[i - bpp] : 0;
        int predicted = 0;
        switch (filter) {
        case 1:
            predicted = left;
            break;
        case 2:
            predicted = up;
            break;
        case 3:
            predicted = (left + up) / 2;
            break;
        case 4:
            predicted = PaethPredictor(left, up, upLeft);
            break;
        default:
            break;
        }
        // The subtraction wraps modulo 256: a raw byte of 5 with a prediction of 10 is stored as
        // 251.
        target[i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

// The sum of the filtered bytes read as signed numbers, without their signs: small sums
// compress well.
uint64_t FilterScore(const uint8_t *bytes, size_t count)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<int8_t>(bytes[i]))));
    return sum;
}

// A stored row: red and blue exchanged for colour types 2 and 6 unless the format already keeps
// red first, 16-bit samples big-endian.
void PrepareRow(const TIHDR &header, const TImageFormatInfo &info, uint8_t *row, size_t bytes)
{
    // B16G16R16 and A16B16G16R16 already keep red first; the format record's swap flag marks
    // both members of a swapped pair, so the formats are named.
    const bool redFirst = info.Format == ifB16G16R16 || info.Format == ifA16B16G16R16;
    const bool swapRedBlue = (header.ColorType == 2 || header.ColorType == 6) && !redFirst;
    // Colour swapping works on whole pixels of BytesPerPixel bytes. Byte swapping applies only to
    // 16-bit depths.
    const size_t sampleBytes = header.BitDepth == 16 ? 2 : 1;
    if (swapRedBlue)
        SwapRedAndBlue(row, bytes, static_cast<size_t>(info.BytesPerPixel), sampleBytes);
    if (sampleBytes == 2)
        SwapSampleBytes16(row, bytes);
}

// Builds the compressed image data of one frame. Each row is copied out, put into stored order,
// filtered, prefixed with its filter-type byte, and appended. The whole buffer is then deflated
// once with the given level and strategy.
std::vector<uint8_t> EncodePNGFrame(const TIHDR &header, const TImageData &image, int32_t preFilter,
                                    int32_t compressLevel, int32_t strategy)
{
    const TImageFormatInfo &info = PixelFormatInfo(image.Format);
    const bool colour = header.ColorType == 2 || header.ColorType == 6;
    int filter = preFilter;
    bool adaptive = false;
    // Value 5 means Paeth for colour types 2 and 6 and no filter otherwise. Value 6 tries all five
    // filters per row, but only for depths of 8 bits or more that are not palette images; other
    // images fall back to no filter.
    if (preFilter == 5)
        filter = colour ? 4 : 0;
    else if (preFilter == 6) {
        adaptive = header.BitDepth >= 8 && header.ColorType != 3;
        filter = 0;
    }
    // bpp is at least 1, so that sub-byte depths still look one byte to the left.
    const size_t bpp = static_cast<size_t>(std::max(1, info.BytesPerPixel));
    const size_t rowBytes = static_cast<size_t>(ImageDataSize(image.Width, 1, image.Format));
    // previous starts as zeros, so the first row's Up, Average and Paeth predictions see a zero
    // row above.
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes), candidate(rowBytes), best(rowBytes);
    std::vector<uint8_t> stored;
    stored.reserve((rowBytes + 1) * static_cast<size_t>(image.Height));
    for (int y = 0; y < image.Height; ++y) {
        std::memcpy(current.data(), image.Bits.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
        // Filtering must use the bytes as stored, so the swaps come before prediction, and the row
        // kept as previous is the swapped one.
        PrepareRow(header, info, current.data(), rowBytes);
        int chosen = filter;
        if (adaptive) {
            uint64_t bestScore = UINT64_MAX;
            for (int type = 0; type <= 4; ++type) {
                FilterRow(type, current.data(), previous.data(), candidate.data(), rowBytes, bpp);
                const uint64_t score = FilterScore(candidate.data(), rowBytes);
                if (score < bestScore) {
                    bestScore = score;
                    chosen = type;
                    // Swapping keeps the winning filtered row in best without copying. candidate
                    // then holds stale bytes, which the next trial overwrites.
                    best.swap(candidate);
                }
            }
        } else {
            FilterRow(chosen, current.data(), previous.data(), best.data(), rowBytes, bpp);
        }
        stored.push_back(static_cast<uint8_t>(chosen));
        stored.insert(stored.end(), best.begin(), best.end());
        // The unfiltered prepared row becomes the prior row of the next line; current is
        // overwritten by the next memcpy.
        previous.swap(current);
    }
    return CompressBuf(stored.data(), stored.size(), compressLevel, strategy);
}

// Derives the PNG colour type and bit depth from the pixel format. Width and height are copied as
// they are.
TIHDR HeaderFor(const TImageData &image)
{
    const TImageFormatInfo &info = PixelFormatInfo(image.Format);
    TIHDR header;
    header.Width = static_cast<uint32_t>(image.Width);
    header.Height = static_cast<uint32_t>(image.Height);
    // Depth is bits per pixel, divided by the channel count. For example, R8G8B8 gives 24 / 3 = 8
    // with type 2, and A16B16G16R16 gives 64 / 4 = 16 with type 6.
    const int depth = info.BytesPerPixel * 8;
    // Binary first: its grey flag would otherwise give it a bit depth of 0.
    if (image.Format == ifBinary) {
        header.ColorType = 0;
        header.BitDepth = 1;
    } else if (info.HasGrayChannel) {
        header.ColorType = info.HasAlphaChannel ? 4 : 0;
        header.BitDepth = static_cast<uint8_t>(info.HasAlphaChannel ? depth / 2 : depth);
    } else if (info.IsIndexed) {
        header.ColorType = 3;
        header.BitDepth = static_cast<uint8_t>(depth);
    } else if (info.HasAlphaChannel) {
        header.ColorType = 6;
        header.BitDepth = static_cast<uint8_t>(depth / 4);
    } else {
        header.ColorType = 2;
        header.BitDepth = static_cast<uint8_t>(depth / 3);
    }
    return header;
}

// The frame delay of an animation frame as a fraction of a second that fits the 16-bit fields:
// milliseconds, then hundredths, then whole seconds up to 65535.
void SetDelay(TfcTL &fcTL, int64_t milliseconds)
{
    // Negative delays become 0. For example, 100 ms stays 100/1000, 70000 ms becomes 7000/100, and
    // 700000 ms becomes 700/1.
    milliseconds = std::max<int64_t>(milliseconds, 0);
    if (milliseconds <= 65535) {
        fcTL.DelayNumer = static_cast<uint16_t>(milliseconds);
        fcTL.DelayDenom = 1000;
    } else if (milliseconds <= 655350) {
        fcTL.DelayNumer = static_cast<uint16_t>((milliseconds + 5) / 10);
        fcTL.DelayDenom = 100;
    } else {
        // Whole seconds are rounded and capped, so any longer delay is written as 65535/1.
        fcTL.DelayNumer = static_cast<uint16_t>(std::min<int64_t>((milliseconds + 500) / 1000, 65535));
        fcTL.DelayDenom = 1;
    }
}

// Packs width and height as big-endian 32-bit words, followed by the eight one-byte fields, 16
// bytes in all.
std::vector<uint8_t> JHDRBytes(const TJHDR &h)
{
    std::vector<uint8_t> data;
    AppendU32BE(data, h.Width);
    AppendU32BE(data, h.Height);
    data.insert(data.end(), {h.ColorType, h.SampleDepth, h.CompressionMethod, h.InterlaceMethod, h.AlphaSampleDepth,
                             h.AlphaCompressionMethod, h.AlphaFilterMethod, h.AlphaInterlaceMethod});
    return data;
}

// JPEG data of a Gray8 or R8G8B8 picture, as the kit's JPEG class writes it.
std::vector<uint8_t> EncodeJpegData(const TImageData &image, int32_t quality, bool progressive)
{
    TMetadata ownMetadata;
    // The JPEG writer gets its own empty metadata, so nothing from the file's metadata enters the
    // embedded JPEG stream.
    auto jpeg = TImageFileFormat::CreateFileFormat<TCustomIOJpegFileFormat>(&ownMetadata);
    jpeg->SetQuality(quality);
    jpeg->SetProgressive(progressive);
    TDynImageDataArray images(1);
    // The picture is copied into a one-element array because SaveToMemory takes an image array and
    // an index.
    DuplicateImage(image, images[0]);
    std::vector<uint8_t> bytes;
    if (!jpeg->SaveToMemory(bytes, images, 0))
        RaiseImaging("JPEG data of a JNG frame could not be written.");
    return bytes;
}

} // namespace

// Copies the owner's encoding settings once; changes made to the owner after construction do not
// reach this saver.
TNGFileSaver::TNGFileSaver(TNetworkGraphicsFileFormat &owner)
    : TNGFileHandler(owner), PreFilter(owner.PreFilter()), CompressLevel(owner.CompressLevel()),
      LossyAlpha(owner.LossyAlpha()), Quality(owner.Quality()), Progressive(owner.Progressive()),
      ZLibStrategy(owner.ZLibStrategy())
{
}

// Adds a JPEG-coded frame. An opaque picture becomes one JPEG stream. A picture with alpha is
// split into a Gray8 or R8G8B8 colour picture, encoded as JPEG, and a Gray8 alpha picture, encoded
// as a grey JPEG when LossyAlpha is set or else as 8-bit grey PNG data.
void TNGFileSaver::AddJPEGFrame(const TImageData &image)
{
    Frames.emplace_back();
    TFrameInfo &frame = Frames.back();
    frame.Index = static_cast<int32_t>(Frames.size() - 1);
    frame.IsJpegFrame = true;
    frame.FrameWidth = image.Width;
    frame.FrameHeight = image.Height;
    const TImageFormatInfo &info = PixelFormatInfo(image.Format);
    TJHDR &header = frame.JHDR;
    header.Width = static_cast<uint32_t>(image.Width);
    header.Height = static_cast<uint32_t>(image.Height);
    // Grey or colour, each with or without alpha, selects one of four colour type values.
    header.ColorType = info.HasGrayChannel ? (info.HasAlphaChannel ? 12 : 8) : (info.HasAlphaChannel ? 14 : 10);
    header.SampleDepth = 8;
    header.CompressionMethod = 8;
    header.InterlaceMethod = Progressive ? 8 : 0;
    header.AlphaSampleDepth = info.HasAlphaChannel ? 8 : 0;
    header.AlphaCompressionMethod = LossyAlpha ? 8 : 0;
    if (!info.HasAlphaChannel) {
        frame.JDATMemory = EncodeJpegData(image, Quality, Progressive);
        return;
    }
    // Colour and alpha go apart: the colour as JPEG, the alpha as a grey JPEG or PNG picture.
    TImageData colour, alpha;
    DuplicateImage(image, colour);
    ConvertPixelFormat(colour, info.HasGrayChannel ? ifGray8 : ifR8G8B8);
    AllocateImage(image.Width, image.Height, ifGray8, alpha);
    const size_t bpp = static_cast<size_t>(info.BytesPerPixel);
    for (size_t i = 0; i < alpha.Bits.size(); ++i)
        alpha.Bits[i] = image.Bits[i * bpp + bpp - 1];
    frame.JDATMemory = EncodeJpegData(colour, Quality, Progressive);
    if (LossyAlpha) {
        frame.JDAAMemory = EncodeJpegData(alpha, Quality, false);
    } else {
        TIHDR alphaHeader;
        alphaHeader.Width = header.Width;
        alphaHeader.Height = header.Height;
        alphaHeader.BitDepth = 8;
        alphaHeader.ColorType = 0;
        frame.IDATMemory = EncodePNGFrame(alphaHeader, alpha, PreFilter, CompressLevel, ZLibStrategy);
    }
}

// Adds a PNG-coded frame, with its header, deflated image data and, for palette images, PLTE and
// optional tRNS bytes. For animated PNG it also fills the frame control size and delay; index
// selects the frame's FrameDelay metadata item.
void TNGFileSaver::AddPNGFrame(const TImageData &image, int index)
{
    Frames.emplace_back();
    TFrameInfo &frame = Frames.back();
    frame.Index = static_cast<int32_t>(Frames.size() - 1);
    frame.IHDR = HeaderFor(image);
    frame.FrameWidth = image.Width;
    frame.FrameHeight = image.Height;
    if (FileType == ngAPNG) {
        frame.fcTL.Width = frame.IHDR.Width;
        frame.fcTL.Height = frame.IHDR.Height;
        // Without an integer FrameDelay item, the delay stays at 1/3 second.
        frame.fcTL.DelayNumer = 1;
        frame.fcTL.DelayDenom = 3;
        if (const TMetadataItem *delay = Owner.Metadata().MetaItemForSaving("FrameDelay", index))
            if (const auto *milliseconds = std::get_if<int64_t>(&delay->Value))
                SetDelay(frame.fcTL, *milliseconds);
    }
    frame.IDATMemory = EncodePNGFrame(frame.IHDR, image, PreFilter, CompressLevel, ZLibStrategy);
    if (PixelFormatInfo(image.Format).IsIndexed) {
        bool anyAlpha = false;
        std::vector<uint8_t> rgb, alphas;
        for (const TColor32 colour : image.Palette) {
            // Palette entries are split as alpha in the top byte, then red, green and blue; PLTE
            // gets the three colour bytes per entry.
            rgb.insert(rgb.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
            alphas.push_back(static_cast<uint8_t>(colour >> 24));
            anyAlpha = anyAlpha || (colour >> 24) != 255;
        }
        frame.Palette = TSharedChunkBytes(std::move(rgb));
        // The tRNS bytes are written only when at least one entry has alpha other than 255.
        if (anyAlpha)
            frame.Transparency = TSharedChunkBytes(std::move(alphas));
    }
}

bool TNGFileSaver::SaveFile(TStream &stream)
{
    const int signature = FileType == ngMNG ? 1 : FileType == ngJNG ? 2 : 0;
    stream.WriteBuffer(Signatures[signature], 8);
    if (FileType == ngMNG) {
        std::vector<uint8_t> mhdr;
        for (const uint32_t value : {MHDR.FrameWidth, MHDR.FrameHeight, MHDR.TicksPerSecond, MHDR.NominalLayerCount,
                                     MHDR.NominalFrameCount, MHDR.NominalPlayTime, MHDR.SimplicityProfile})
            AppendU32BE(mhdr, value);
        WritePngChunk(stream, "MHDR", mhdr);
    }
    std::vector<uint8_t> pHYs;
    if (const auto dpm = Owner.Metadata().GetPhysicalPixelSizeForSaving(TResolutionUnit::ruDpm, 0)) {
        // The resolution is stored as whole dots per metre; the trailing 1 marks the unit as
        // metres.
        AppendU32BE(pHYs, static_cast<uint32_t>(std::nearbyint(dpm->first)));
        AppendU32BE(pHYs, static_cast<uint32_t>(std::nearbyint(dpm->second)));
        pHYs.push_back(1);
    }
    // Shared by the animated and still paths. The optional chunks follow IHDR in this order: PLTE,
    // tRNS, pHYs.
    const auto writeHeaders = [&](const TFrameInfo &frame) {
        WritePngChunk(stream, "IHDR", IHDRBytes(frame.IHDR));
        if (!frame.Palette.empty())
            WritePngChunk(stream, "PLTE", frame.Palette.Bytes());
        if (!frame.Transparency.empty())
            WritePngChunk(stream, "tRNS", frame.Transparency.Bytes());
        if (!pHYs.empty())
            WritePngChunk(stream, "pHYs", pHYs);
    };
    // An animated PNG has one header, taken from the first frame, so all frames must share its
    // format; EncodeImages makes them do so.
    if (FileType == ngAPNG && !Frames.empty()) {
        writeHeaders(Frames.front());
        std::vector<uint8_t> acTLData;
        AppendU32BE(acTLData, static_cast<uint32_t>(Frames.size()));
        const TMetadataItem *loops = Owner.Metadata().MetaItemForSaving("AnimationLoops", 0);
        const int64_t *plays = loops ? std::get_if<int64_t>(&loops->Value) : nullptr;
        // When the AnimationLoops item is missing or not an integer, the play count is 0.
        AppendU32BE(acTLData, plays ? static_cast<uint32_t>(*plays) : 0);
        WritePngChunk(stream, "acTL", acTLData);
        uint32_t sequence = 0;
        for (size_t i = 0; i < Frames.size(); ++i) {
            TFrameInfo &frame = Frames[i];
            // Frame control and frame data chunks share one counter. Frame 0's fcTL gets 0 and its
            // IDAT has no number; frame 1 gets 1 for fcTL and 2 for fdAT; frame 2 gets 3 and 4.
            frame.fcTL.SeqNumber = sequence++;
            WritePngChunk(stream, "fcTL", fcTLBytes(frame.fcTL));
            if (i == 0) {
                WritePngChunk(stream, "IDAT", frame.IDATMemory);
            } else {
                std::vector<uint8_t> data;
                AppendU32BE(data, sequence++);
                data.insert(data.end(), frame.IDATMemory.begin(), frame.IDATMemory.end());
                WritePngChunk(stream, "fdAT", data);
            }
        }
        WritePngChunk(stream, "IEND", {});
        return true;
    }
    // Still PNG, JNG and MNG write each frame as a complete datastream ending in IEND. For MNG
    // these streams follow the MHDR chunk and are closed by MEND.
    for (const TFrameInfo &frame : Frames) {
        if (frame.IsJpegFrame) {
            WritePngChunk(stream, "JHDR", JHDRBytes(frame.JHDR));
            if (!pHYs.empty())
                WritePngChunk(stream, "pHYs", pHYs);
            WritePngChunk(stream, "JDAT", frame.JDATMemory);
            // Alpha is written only when the header declares it. It goes into JDAA when it is
            // JPEG-coded and into IDAT when it is PNG-coded.
            if (frame.JHDR.AlphaSampleDepth != 0)
                WritePngChunk(stream, frame.JHDR.AlphaCompressionMethod != 0 ? "JDAA" : "IDAT",
                              frame.JHDR.AlphaCompressionMethod != 0 ? frame.JDAAMemory : frame.IDATMemory);
        } else {
            writeHeaders(frame);
            WritePngChunk(stream, "IDAT", frame.IDATMemory);
        }
        WritePngChunk(stream, "IEND", {});
    }
    if (FileType == ngMNG)
        WritePngChunk(stream, "MEND", {});
    return true;
}

// A single image is saved as a plain PNG and more than one as an animated PNG. For animation,
// every frame gets the first frame's pixel format, and the first frame is padded to the largest
// size in the save range.
bool TPNGFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    (void)index;
    TNGFileSaver saver(*this);
    saver.FileType = images.size() < 2 ? ngPNG : ngAPNG;
    const int first = FirstSaveIndex(), last = LastSaveIndex();
    int32_t width = 0, height = 0;
    // The largest width and height over the save range become the canvas of the animation.
    for (int i = first; i <= last; ++i) {
        width = std::max(width, images[static_cast<size_t>(i)].Width);
        height = std::max(height, images[static_cast<size_t>(i)].Height);
    }
    TImageFormat target = ifUnknown;
    for (int i = first; i <= last; ++i) {
        TImageData converted;
        const TImageData &prepared = PrepareImageForSaving(images[static_cast<size_t>(i)], converted);
        if (!TestImage(prepared))
            return false;
        if (saver.FileType != ngAPNG) {
            saver.AddPNGFrame(prepared, i);
            continue;
        }
        TImageData frame;
        DuplicateImage(prepared, frame);
        if (i == first) {
            target = frame.Format;
            // The file carries the first frame's palette only; frames with other palettes are
            // written in true colour so that none is shown with wrong colours.
            for (int j = first + 1; j <= last && target == ifIndex8; ++j)
                if (images[static_cast<size_t>(j)].Format != ifIndex8 ||
                    images[static_cast<size_t>(j)].Palette != frame.Palette)
                    target = ifA8R8G8B8;
            if (target != frame.Format)
                ConvertPixelFormat(frame, target);
            // Only the first frame is placed at the top-left of a canvas of the largest size,
            // because its header sets the animation's size.
            if (frame.Width != width || frame.Height != height) {
                TImageData canvas;
                AllocateImage(width, height, target, canvas);
                canvas.Palette = frame.Palette;
                CopyRect(frame, WholeImage(frame), canvas, 0, 0);
                frame = std::move(canvas);
            }
        } else if (frame.Format != target) {
            ConvertPixelFormat(frame, target);
        }
        saver.AddPNGFrame(frame, i);
    }
    return saver.SaveFile(stream);
}

// Saves all images in the save range as one MNG. They are JPEG-coded frames when LossyCompression
// is set and PNG-coded frames otherwise.
bool TMNGFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    (void)index;
    TNGFileSaver saver(*this);
    saver.FileType = ngMNG;
    uint32_t width = 0, height = 0;
    for (int i = FirstSaveIndex(); i <= LastSaveIndex(); ++i) {
        TImageData converted;
        const TImageData &prepared = PrepareImageForSaving(images[static_cast<size_t>(i)], converted);
        if (!TestImage(prepared))
            return false;
        if (LossyCompression())
            saver.AddJPEGFrame(prepared);
        else
            saver.AddPNGFrame(prepared, i);
        // The MNG frame size is the largest width and height among the saved images.
        width = std::max(width, static_cast<uint32_t>(prepared.Width));
        height = std::max(height, static_cast<uint32_t>(prepared.Height));
    }
    saver.MHDR.FrameWidth = width;
    saver.MHDR.FrameHeight = height;
    saver.MHDR.NominalFrameCount = static_cast<uint32_t>(saver.Frames.size());
    saver.MHDR.SimplicityProfile = 473;
    return saver.SaveFile(stream);
}

// Saves only the image at index as a single JPEG-coded frame.
bool TJNGFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TImageData converted;
    const TImageData &prepared = PrepareImageForSaving(images[static_cast<size_t>(index)], converted);
    if (!TestImage(prepared))
        return false;
    TNGFileSaver saver(*this);
    saver.FileType = ngJNG;
    saver.AddJPEGFrame(prepared);
    return saver.SaveFile(stream);
}

} // namespace Imaging
