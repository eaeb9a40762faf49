/*
 * Reads and writes GIF animations as TGIFData, which holds a logical screen, a loop count and
 * frames held as BGRA bitmaps. LoadGifData copies the source stream into memory and hands it to
 * GifDataReader. The reader takes the header, may pre-scan the frame descriptors against the pixel
 * limit, then walks the blocks in order. Each graphic control extension's settings are held until
 * the next image consumes them. SaveGifData runs GifDataWriter, which first builds one global
 * colour table from the frames lacking a local palette, then writes the header, the loop
 * extension, each frame with its control block, and the trailer. Colour indices are decoded and
 * encoded by DecodeGifLzw and EncodeGifLzw.
 */
#include "BGRAGifFormat.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "CheckedSize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr uint8_t ExtensionIntroducer = 0x21;
constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t Trailer = 0x3B;
constexpr uint8_t GraphicControlLabel = 0xF9;
constexpr uint8_t ApplicationLabel = 0xFF;
// Top bit of the screen and image descriptor flags; the low three bits of the same byte give the
// table's size.
constexpr uint8_t ColorTableFlag = 0x80;
constexpr uint8_t InterlacedFlag = 0x40;
constexpr uint8_t TransparentColorFlag = 0x01;
// Sides are stored as 16-bit little-endian fields, so a written side must lie in 0 to 65535.
constexpr int MaxGifSide = 65535;
// No LZW code yields more than 4096 indices, so a frame can never hold more pixels than this
// many per byte of data that follows it.
constexpr uint64_t MaxPixelsPerDataByte = 4096;

TBGRAPixel OpaqueColor(TBGRAPixel color)
{
    color.alpha = 255;
    return color;
}

// TColor holds red in its low byte, green in the next and blue above it; alpha is dropped.
TColor PixelToColor(TBGRAPixel color)
{
    return color.red | (color.green << 8) | (color.blue << 16);
}

TBGRAPixel ColorToPixel(TColor color)
{
    return BGRA(static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16));
}

// Optional bytes read as 0 when the stream has none left.
uint8_t ReadByteOrZero(TStream &stream)
{
    // Read's count is ignored: a short read leaves value at 0, which callers take as a terminator
    // or an empty size.
    uint8_t value = 0;
    stream.Read(&value, 1);
    return value;
}

uint16_t ReadU16(TStream &stream)
{
    std::array<uint8_t, 2> bytes{};
    stream.ReadBuffer(bytes.data(), 2);
    return LoadU16LE(bytes.data());
}

bool AtEnd(const TStream &stream)
{
    return stream.Position() >= stream.Size();
}

// Skips a chain of sub-blocks, each a length byte and then that many bytes, up to the zero-length
// terminator; a stream that ends mid-chain also ends the skip instead of looping on.
void SkipSubBlocks(TStream &stream)
{
    for (;;) {
        const uint8_t length = ReadByteOrZero(stream);
        if (length == 0)
            return;
        stream.Seek(length);
        if (AtEnd(stream))
            return;
    }
}

std::vector<TBGRAPixel> ReadColorTable(TStream &stream, uint8_t flags)
{
    // The low three bits n give 2 << n entries, so 0 gives 2 and 7 gives 256; each entry is three
    // bytes, red, green, blue.
    const size_t count = size_t{2} << (flags & 7);
    std::vector<uint8_t> bytes(count * 3);
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::vector<TBGRAPixel> table(count);
    for (size_t i = 0; i < count; ++i)
        table[i] = BGRA(bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]);
    return table;
}

// A graphic control extension governs the one image that follows it: every image starts from these,
// with its disposal left unspecified.
struct FrameSettings {
    int transparentIndex = -1;
    int32_t delayMs = 100;
    TDisposeMode disposal = TDisposeMode::dmNone;
};

class GifDataReader {
public:
    GifDataReader(TStream &stream, int32_t maxImageCount) : stream_(stream), maxImageCount_(maxImageCount) {}

    TGIFData Read()
    {
        ReadScreen();
        // With one frame at most there is nothing to pre-check; when the descriptors together pass
        // the limit, only the first frame is read and the flag is already set.
        if (maxImageCount_ > 1 && FramesPassPixelLimit()) {
            data_.StoppedAtPixelLimit = true;
            maxImageCount_ = 1;
        }
        for (;;) {
            const uint8_t blockType = stream_.ReadByte();
            if (blockType == ExtensionIntroducer) {
                ReadExtension();
            } else if (blockType == ImageSeparator) {
                // Reaching the count stops at the separator, before that image's descriptor is
                // read.
                if (static_cast<int64_t>(data_.Images.size()) >= maxImageCount_)
                    break;
                ReadImage();
                // ReadImage sets the flag instead of throwing when this frame would pass the
                // limit, and leaves its data unread.
                if (data_.StoppedAtPixelLimit)
                    break;
            } else if (blockType == Trailer) {
                break;
            } else {
                throw Exception("GIF format: unexpected block type");
            }
            // A missing trailer is accepted.
            if (AtEnd(stream_))
                break;
        }
        return std::move(data_);
    }

private:
    void ReadScreen()
    {
        std::array<uint8_t, 6> signature{};
        stream_.Read(signature.data(), static_cast<int64_t>(signature.size()));
        // Only the three signature letters are checked; the version bytes are ignored, and a short
        // read leaves zeros that fail the check.
        if (signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F')
            throw Exception("GIF format: invalid header");
        std::array<uint8_t, 7> screen{};
        stream_.ReadBuffer(screen.data(), static_cast<int64_t>(screen.size()));
        data_.Width = LoadU16LE(&screen[0]);
        data_.Height = LoadU16LE(&screen[2]);
        const uint8_t flags = screen[4];
        const uint8_t backgroundIndex = screen[5];
        const uint8_t aspect = screen[6];
        // Stored as ratio × 64 − 15, so 49 reads as 1.0; 0 means no ratio was given and also reads
        // as 1.0.
        data_.AspectRatio = aspect == 0 ? 1.0f : (aspect + 15) / 64.0f;
        if (flags & ColorTableFlag) {
            globalTable_ = ReadColorTable(stream_, flags);
            // A background index past the table's end leaves BackgroundColor at its default.
            if (backgroundIndex < globalTable_.size())
                data_.BackgroundColor = PixelToColor(globalTable_[backgroundIndex]);
        }
    }

    void ReadExtension()
    {
        const uint8_t label = stream_.ReadByte();
        if (label == GraphicControlLabel)
            ReadGraphicControl();
        else if (label == ApplicationLabel)
            ReadApplication();
        else
            SkipSubBlocks(stream_);
    }

    void ReadGraphicControl()
    {
        const uint8_t blockSize = ReadByteOrZero(stream_);
        int bytesRead = 0;
        // A control block shorter than four bytes changes no setting and the Seek skips what it
        // declared; for a longer block the Seek skips the bytes past the four read.
        if (blockSize >= 4) {
            std::array<uint8_t, 4> control{};
            stream_.ReadBuffer(control.data(), static_cast<int64_t>(control.size()));
            bytesRead = 4;
            const uint8_t flags = control[0];
            const uint16_t delay = LoadU16LE(&control[1]);
            settings_.transparentIndex = (flags & TransparentColorFlag) ? control[3] : -1;
            // A delay of 0 keeps the 100 ms default; otherwise hundredths become milliseconds, so
            // 7 gives 70 ms.
            if (delay != 0)
                settings_.delayMs = delay * 10;
            // Bits 2 to 4 of the flags; values 5 to 7 are kept as they are.
            settings_.disposal = static_cast<TDisposeMode>((flags >> 2) & 7);
        }
        stream_.Seek(blockSize - bytesRead);
        SkipSubBlocks(stream_);
    }

    void ReadApplication()
    {
        const uint8_t identifierLength = ReadByteOrZero(stream_);
        // A zero length is the terminator itself, so there is no identifier and nothing left to
        // skip.
        if (identifierLength == 0)
            return;
        std::string identifier(identifierLength, '\0');
        stream_.ReadBuffer(identifier.data(), identifierLength);
        if (identifier == "NETSCAPE2.0")
            ReadLoopCount();
        else
            SkipSubBlocks(stream_);
    }

    // Walks the application's sub-blocks. A block whose first byte is 1 and that holds two more
    // bytes carries the repeat count. Any remainder is skipped, and the zero length ends the walk.
    void ReadLoopCount()
    {
        for (;;) {
            const uint8_t length = ReadByteOrZero(stream_);
            if (length == 0)
                return;
            const uint8_t id = stream_.ReadByte();
            // The id byte counts toward the length, so remaining is 0 for a one-byte block.
            int remaining = length - 1;
            if (id == 1 && remaining >= 2) {
                const uint16_t repeatCount = ReadU16(stream_);
                // The file counts repetitions after the first play; 65535 + 1 wraps to 0, endless.
                data_.LoopCount = repeatCount == 0 ? 0 : static_cast<uint16_t>(repeatCount + 1);
                remaining -= 2;
            }
            stream_.Seek(remaining);
        }
    }

    void ReadImage()
    {
        // Takes the pending control settings and resets them, so a control extension applies to
        // this image only and the next image starts from the defaults.
        const FrameSettings settings = std::exchange(settings_, {});
        // A short descriptor keeps the previous frame's bytes.
        stream_.Read(descriptor_.data(), static_cast<int64_t>(descriptor_.size()));
        const int left = LoadU16LE(&descriptor_[0]);
        const int top = LoadU16LE(&descriptor_[2]);
        const int width = LoadU16LE(&descriptor_[4]);
        const int height = LoadU16LE(&descriptor_[6]);
        const uint8_t flags = descriptor_[8];

        std::vector<TBGRAPixel> localTable;
        const bool hasLocalTable = flags & ColorTableFlag;
        if (hasLocalTable)
            localTable = ReadColorTable(stream_, flags);

        CheckedSize::RequireImageSize(width, height);
        const uint64_t pixelCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        // The frames together are one picture's worth at most; the frames read so far stay.
        if (pixelCount > CheckedSize::MaxPixelCount() - framePixels_) {
            data_.StoppedAtPixelLimit = true;
            return;
        }
        framePixels_ += pixelCount;
        // The data that follows must hold at least pixelCount / 4096 bytes, rounded up: a 100 ×
        // 100 frame has 10000 pixels and so needs 3 bytes or more.
        CheckedSize::RequireAvailable((pixelCount + MaxPixelsPerDataByte - 1) / MaxPixelsPerDataByte, FrameDataSize(),
                                      "frame larger than its image data");
        auto bitmap = std::make_shared<TBGRABitmap>(width, height);
        // Only the first frame may enlarge the screen.
        if (data_.Images.empty())
            EnlargeEmptyScreen(left, top, width, height);

        TGifSubImage frame;
        frame.Image = bitmap;
        frame.Position = {left, top};
        frame.DelayMs = settings.delayMs;
        frame.DisposeMode = settings.disposal;
        frame.HasLocalPalette = hasLocalTable;
        frame.DrawMode = TDrawMode::dmSetExceptTransparent;
        // The frame is listed before decoding; DecodeGifLzw fills the bitmap shared with the
        // pointer kept here.
        data_.Images.push_back(std::move(frame));

        // A frame without a local table uses the global one, which is empty when the screen had
        // none.
        DecodeGifLzw(stream_, *bitmap, hasLocalTable ? localTable : globalTable_, settings.transparentIndex,
                     flags & InterlacedFlag);
    }

    // A logical screen without pixels would show nothing of any frame: it grows to hold the first frame
    // where that frame stands.
    void EnlargeEmptyScreen(int left, int top, int width, int height)
    {
        // Both sides grow when either is zero: a 0 × 0 screen with a 20 × 30 frame at (10, 5)
        // becomes 30 × 35.
        if (data_.Width != 0 && data_.Height != 0)
            return;
        data_.Width = std::max(data_.Width, left + width);
        data_.Height = std::max(data_.Height, top + height);
    }

    // Whether the frames' descriptors announce more pixels together than the pixel limit, found by walking
    // the blocks before any frame is decoded. Blocks it cannot follow end the walk with no verdict; the
    // frames are then weighed one by one as they are read.
    bool FramesPassPixelLimit()
    {
        // The guard returns the stream to just after the screen, so Read's loop starts there.
        StreamPositionGuard keep(stream_);
        uint64_t total = 0;
        while (!AtEnd(stream_)) {
            const uint8_t blockType = ReadByteOrZero(stream_);
            if (blockType == ExtensionIntroducer) {
                // Skips the extension label; SkipSubBlocks below then walks its blocks, the first
                // fixed-size block being length-prefixed like the rest.
                stream_.Seek(1);
            } else if (blockType == ImageSeparator) {
                std::array<uint8_t, 9> descriptor{};
                if (stream_.Read(descriptor.data(), static_cast<int64_t>(descriptor.size())) != 9)
                    return false;
                total += uint64_t{LoadU16LE(&descriptor[4])} * LoadU16LE(&descriptor[6]);
                if (total > CheckedSize::MaxPixelCount())
                    return true;
                // A local table of field n takes 3 × (2 << n) bytes, written here as 3 << (n + 1);
                // the following Seek passes the LZW minimum code size byte before the data
                // sub-blocks are skipped.
                if (descriptor[8] & ColorTableFlag)
                    stream_.Seek(int64_t{3} << ((descriptor[8] & 7) + 1));
                stream_.Seek(1);
            } else {
                // An unknown block type or the trailer ends the walk with no verdict.
                return false;
            }
            SkipSubBlocks(stream_);
        }
        return false;
    }

    // Bytes of the frame's image data (its sub-blocks up to the terminator or the stream's end), found by
    // walking their length bytes; the stream stays where it is.
    uint64_t FrameDataSize()
    {
        StreamPositionGuard keep(stream_);
        uint64_t size = 0;
        // Skips the LZW minimum code size byte that precedes the sub-blocks.
        stream_.Seek(1);
        for (;;) {
            const uint8_t length = ReadByteOrZero(stream_);
            if (length == 0)
                return size;
            // Only bytes really present are counted, so a block cut short by the stream's end adds
            // just what remains.
            const int64_t available = std::max<int64_t>(0, stream_.Remaining());
            size += static_cast<uint64_t>(std::min<int64_t>(length, available));
            stream_.Seek(length);
            if (AtEnd(stream_))
                return size;
        }
    }

    TStream &stream_;
    // Lowered to 1 when the pre-scan finds the pixel limit passed.
    int32_t maxImageCount_;
    // Pixels of every frame accepted so far, weighed against CheckedSize::MaxPixelCount.
    uint64_t framePixels_ = 0;
    TGIFData data_;
    std::vector<TBGRAPixel> globalTable_;
    FrameSettings settings_;
    std::array<uint8_t, 9> descriptor_{};
};

// A colour table being written, with the quantizer that made it when one was needed.
struct GifColorTable {
    TBGRAPalette colors;
    std::unique_ptr<TBGRACustomColorQuantizer> quantizer;
    int transparentIndex = -1;

    // n for a table of 2^n entries, 1 to 8.
    int SizeCode() const { return std::clamp(GifBitDepth(colors.Count()), 1, 8); }
};

void CollectColors(TBGRAPalette &palette, const TBGRABitmap &bitmap)
{
    // A partly transparent pixel adds both the transparent entry and its colour made opaque; a
    // fully transparent pixel adds only the transparent entry, and an opaque pixel only its
    // colour.
    for (size_t i = 0; i < bitmap.PixelCount(); ++i) {
        const TBGRAPixel pixel = bitmap.Data()[i];
        if (pixel.alpha < 255)
            palette.AddColor(BGRAPixelTransparent);
        if (pixel.alpha > 0)
            palette.AddColor(OpaqueColor(pixel));
    }
}

GifColorTable MakeColorTable(TBGRAPalette palette, const TColorQuantizerFactory &quantizerFactory)
{
    GifColorTable table;
    // Up to 256 colours are kept exactly. More are reduced to 256 by a quantizer, which later also
    // maps the pixels to indices.
    if (palette.Count() > 256) {
        if (!quantizerFactory)
            throw EColorQuantizerMissing();
        table.quantizer = quantizerFactory(palette, false, 256);
        table.colors = table.quantizer->ReducedPalette();
    } else {
        table.colors = std::move(palette);
    }
    // Looked up after any reduction, so it indexes the table actually written.
    table.transparentIndex = table.colors.IndexOfColor(BGRAPixelTransparent);
    return table;
}

void WriteColorTable(TStream &stream, const GifColorTable &table)
{
    // Padded to the 2^n entries the size code announces: a table of 5 colours whose size code is 3
    // writes 8 entries, the last three all zeros.
    const size_t entryCount = size_t{1} << table.SizeCode();
    std::vector<uint8_t> bytes(entryCount * 3, 0);
    for (size_t i = 0; i < entryCount && i < table.colors.Colors().size(); ++i) {
        const TBGRAPixel color = table.colors.Colors()[i];
        bytes[i * 3] = color.red;
        bytes[i * 3 + 1] = color.green;
        bytes[i * 3 + 2] = color.blue;
    }
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::vector<uint8_t> FrameIndices(const TBGRABitmap &bitmap, const GifColorTable &table, TDitheringAlgorithm dithering)
{
    if (table.quantizer) {
        // The quantizer's indices are cut or zero-padded to exactly one per pixel.
        auto indices = table.quantizer->GetDitheredBitmapIndexedData(dithering, bitmap);
        indices.resize(bitmap.PixelCount());
        return indices;
    }
    std::vector<uint8_t> indices(bitmap.PixelCount());
    for (size_t i = 0; i < indices.size(); ++i) {
        const TBGRAPixel pixel = bitmap.Data()[i];
        // Pixels under half alpha take the transparent index, the rest the index of their opaque
        // colour; a negative index, for a colour not found, becomes 0.
        const int index = pixel.alpha < 128 ? table.transparentIndex : table.colors.IndexOfColor(OpaqueColor(pixel));
        indices[i] = static_cast<uint8_t>(std::max(index, 0));
    }
    return indices;
}

void RequireGifSize(int64_t width, int64_t height)
{
    if (width < 0 || height < 0 || width > MaxGifSide || height > MaxGifSide)
        throw Exception("GIF format: a side of " + std::to_string(std::max(width, height)) +
                        " pixels does not fit a GIF file");
}

uint8_t AspectByte(float aspectRatio)
{
    // Inverse of the reader's (byte + 15) / 64: a ratio of 1.0 gives 49, and results outside 0 to
    // 255 are clamped.
    return static_cast<uint8_t>(std::clamp(std::nearbyint(aspectRatio * 64.0) - 15.0, 0.0, 255.0));
}

uint8_t GifDisposal(TDisposeMode mode)
{
    // dmEraseArea has no GIF value of its own and is written as dmErase; other modes keep their
    // low three bits.
    return mode == TDisposeMode::dmEraseArea ? static_cast<uint8_t>(TDisposeMode::dmErase)
                                             : static_cast<uint8_t>(static_cast<uint8_t>(mode) & 7);
}

void WriteLoopExtension(TStream &stream, uint16_t loopCount)
{
    static constexpr std::array<uint8_t, 14> header{
        ExtensionIntroducer, ApplicationLabel, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
    stream.WriteByte(3);
    stream.WriteByte(1);
    // The file stores repeats after the first play: 0 stays 0 (endless) and 3 plays are written as
    // 2.
    WriteU16LE(stream, loopCount == 0 ? 0 : loopCount - 1);
    stream.WriteByte(0);
}

class GifDataWriter {
public:
    GifDataWriter(TStream &stream, const TGIFData &data, const TColorQuantizerFactory &quantizerFactory,
                  TDitheringAlgorithm dithering)
        : stream_(stream), data_(data), quantizerFactory_(quantizerFactory), dithering_(dithering)
    {
    }

    void Write()
    {
        RequireGifSize(data_.Width, data_.Height);
        // Bits 4 to 6 set: the colour resolution field at its highest value.
        uint8_t screenFlags = 0x70;
        uint8_t backgroundIndex = 0;
        MakeGlobalTable();
        if (globalTable_) {
            if (data_.BackgroundColor != clNone)
                backgroundIndex = static_cast<uint8_t>(std::max(BackgroundIndex(), 0));
            // The field is the size code minus one because readers take 2 << field entries: size
            // code 3 gives field 2 and 8 entries.
            screenFlags |= ColorTableFlag | (globalTable_->SizeCode() - 1);
        }

        stream_.WriteBuffer("GIF89a", 6);
        WriteU16LE(stream_, data_.Width);
        WriteU16LE(stream_, data_.Height);
        stream_.WriteByte(screenFlags);
        stream_.WriteByte(backgroundIndex);
        stream_.WriteByte(AspectByte(data_.AspectRatio));
        if (globalTable_)
            WriteColorTable(stream_, *globalTable_);
        // A loop count of 1 plays once, as a file without the extension does, so no extension is
        // written.
        if (data_.LoopCount != 1)
            WriteLoopExtension(stream_, data_.LoopCount);
        for (const TGifSubImage &frame : data_.Images)
            WriteFrame(frame);
        stream_.WriteByte(Trailer);
    }

private:
    static const TBGRABitmap &FrameBitmap(const TGifSubImage &frame)
    {
        // A frame without a bitmap is written as a default-constructed one.
        static const TBGRABitmap noPixels;
        return frame.Image ? *frame.Image : noPixels;
    }

    void MakeGlobalTable()
    {
        bool needed = false;
        TBGRAPalette palette;
        for (const TGifSubImage &frame : data_.Images) {
            // Only frames that will use the global table contribute; when every frame has its own
            // palette, globalTable_ stays null and no global table is written.
            if (!frame.HasLocalPalette) {
                needed = true;
                CollectColors(palette, FrameBitmap(frame));
            }
        }
        if (!needed)
            return;
        if (data_.BackgroundColor != clNone)
            palette.AddColor(ColorToPixel(data_.BackgroundColor));
        globalTable_ = std::make_unique<GifColorTable>(MakeColorTable(std::move(palette), quantizerFactory_));
    }

    int BackgroundIndex() const
    {
        const TBGRAPixel background = ColorToPixel(data_.BackgroundColor);
        if (globalTable_->quantizer)
            return globalTable_->quantizer->ReducedPalette().FindNearestColorIndex(background);
        return globalTable_->colors.IndexOfColor(background);
    }

    void WriteFrame(const TGifSubImage &frame)
    {
        const TBGRABitmap &bitmap = FrameBitmap(frame);
        RequireGifSize(bitmap.Width(), bitmap.Height());
        std::unique_ptr<GifColorTable> localTable;
        uint8_t imageFlags = 0;
        if (frame.HasLocalPalette) {
            TBGRAPalette palette;
            CollectColors(palette, bitmap);
            localTable = std::make_unique<GifColorTable>(MakeColorTable(std::move(palette), quantizerFactory_));
            imageFlags = ColorTableFlag | (localTable->SizeCode() - 1);
        }
        // A frame without a local palette relies on MakeGlobalTable, which creates the global
        // table whenever such a frame exists.
        const GifColorTable &table = localTable ? *localTable : *globalTable_;
        // The transparent index is declared only for frames that actually contain transparent
        // pixels.
        const int transparentIndex = bitmap.HasTransparentPixels() ? table.transparentIndex : -1;

        uint8_t controlFlags = GifDisposal(frame.DisposeMode) << 2;
        if (transparentIndex >= 0)
            controlFlags |= TransparentColorFlag;
        // Milliseconds to hundredths, rounded to nearest: 104 ms gives 10 and 105 gives 11;
        // clamped to the 16-bit field.
        const int64_t delay = std::clamp<int64_t>((static_cast<int64_t>(frame.DelayMs) + 5) / 10, 0, 65535);
        // Graphic control extension: block size 4, flags, delay little-endian, transparent index
        // (0 when none), then the sub-block terminator.
        const std::array<uint8_t, 8> control{ExtensionIntroducer,
                                             GraphicControlLabel,
                                             4,
                                             controlFlags,
                                             static_cast<uint8_t>(delay),
                                             static_cast<uint8_t>(delay >> 8),
                                             static_cast<uint8_t>(std::max(transparentIndex, 0)),
                                             0};
        stream_.WriteBuffer(control.data(), static_cast<int64_t>(control.size()));

        stream_.WriteByte(ImageSeparator);
        WriteU16LE(stream_, frame.Position.X);
        WriteU16LE(stream_, frame.Position.Y);
        WriteU16LE(stream_, bitmap.Width());
        WriteU16LE(stream_, bitmap.Height());
        stream_.WriteByte(imageFlags);
        if (localTable)
            WriteColorTable(stream_, *localTable);

        const auto indices = FrameIndices(bitmap, table, dithering_);
        EncodeGifLzw(stream_, indices, bitmap.Width(), bitmap.Height(), GifBitDepth(table.colors.Count()));
    }

    TStream &stream_;
    const TGIFData &data_;
    const TColorQuantizerFactory &quantizerFactory_;
    TDitheringAlgorithm dithering_;
    std::unique_ptr<GifColorTable> globalTable_;
};

} // namespace

// Default message for when no quantizer factory was given.
EColorQuantizerMissing::EColorQuantizerMissing()
    : Exception("Please provide a color quantizer class (one is provided in BGRAColorQuantization)")
{
}

EColorQuantizerMissing::EColorQuantizerMissing(const std::string &message) : Exception(message)
{
}

TGIFData LoadGifData(TStream *stream, int32_t maxImageCount)
{
    // Without a stream nothing is read and the defaults of TGIFData come back.
    if (!stream)
        return {};
    // Image data comes in sub-blocks of at most 255 bytes, each read apart: the file is parsed from memory.
    const int64_t start = stream->Position();
    const StreamBytes bytes(*stream);
    TReadOnlyMemoryStream file(bytes.Bytes());
    // The stream is left after the bytes the reader used, as when it read them itself.
    struct LeaveStreamAfterUse {
        TStream &stream;
        const TStream &file;
        int64_t start;
        // The destructor runs whether Read returns or throws, so the source stream is repositioned
        // in both cases.
        ~LeaveStreamAfterUse() { stream.SetPosition(start + file.Position()); }
    } leave{*stream, file, start};
    try {
        return GifDataReader(file, maxImageCount).Read();
    } catch (const Exception &e) {
        // Failures of type Exception are raised again with the format prefix.
        throw Exception("GIF format: " + e.Message());
    }
}

void SaveGifData(TStream &stream, const TGIFData &data, const TColorQuantizerFactory &quantizerFactory,
                 TDitheringAlgorithm dithering)
{
    GifDataWriter(stream, data, quantizerFactory, dithering).Write();
}
