/*
 * Reads and writes GIF files. Loading pulls the rest of the stream into TGifBytes, and TGifReader
 * walks the header, the global colour table, the extension runs and the image blocks. Along the
 * way it keeps decoded 8-bit indexed frames and grows a screen that covers every frame, then
 * rewinds the stream to just past what it consumed. With the load-animated option on, TGifComposer
 * builds each whole picture from the frames and the picture built before it. Saving writes one
 * GIF89a file whose screen is the largest saved image. Loop count and per-frame delay pass through
 * the "AnimationLoops" and "FrameDelay" metadata items.
 */
#include "ImagingGif.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingGifFrames.h"
#include "ImagingGifLzw.h"
#include "ImagingOptions.h"
#include "ImagingPalette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace Imaging {

namespace {

// Option id under which DeclareFormat registers loadAnimated_.
constexpr int LoadAnimatedOption = 56;
constexpr size_t HeaderSize = 13;
// Left, top, width and height as 16-bit fields, then the packed flags byte.
constexpr size_t DescriptorSize = 9;
// Bytes read after the graphic control label: packed flags at 1, delay at 2 and 3, transparent
// index at 4.
constexpr size_t GraphicControlSize = 6;
constexpr size_t ApplicationIdentifierSize = 11;

constexpr int ImageDescriptorId = 0x2C;
constexpr int ExtensionId = 0x21;
constexpr int TrailerId = 0x3B;
constexpr int GraphicControlLabel = 0xF9;
constexpr int CommentLabel = 0xFE;
constexpr int ApplicationLabel = 0xFF;
constexpr int PlainTextLabel = 0x01;

constexpr int32_t MaxSide = 65535;
constexpr int64_t MaxDelayHundredths = 65535;
constexpr int64_t MaxLoopCount = 65535;
constexpr int64_t DefaultDelayHundredths = 65;

// Only these bytes start a top-level block; the walk in Read passes over any other byte one at a
// time.
bool IsBlockId(int id)
{
    return id == ImageDescriptorId || id == ExtensionId || id == TrailerId;
}

bool IsExtensionLabel(int label)
{
    return label == GraphicControlLabel || label == CommentLabel || label == ApplicationLabel ||
           label == PlainTextLabel;
}

// The file's bytes from where loading began. Reads past the end give nothing, and every walk
// over them stops at the end.
class TGifBytes {
public:
    explicit TGifBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    size_t Position() const { return at_; }
    size_t Size() const { return bytes_.size(); }
    // The next byte, or -1 at the end of the data.
    int ReadByte() { return at_ < bytes_.size() ? bytes_[at_++] : -1; }
    // False, with the position at the end, when fewer bytes remain.
    bool Read(uint8_t *out, size_t count)
    {
        // Clamped so the position never passes the end.
        const size_t available = std::min(count, bytes_.size() - at_);
        if (available > 0)
            std::memcpy(out, bytes_.data() + at_, available);
        at_ += available;
        return available == count;
    }
    void Skip(size_t count) { at_ += std::min(count, bytes_.size() - at_); }
    void Back(size_t count) { at_ -= std::min(count, at_); }
    // Sub-blocks are length-prefixed; a zero length or the end of the data (-1) stops the walk.
    void SkipSubBlocks()
    {
        for (int size = ReadByte(); size > 0; size = ReadByte())
            Skip(static_cast<size_t>(size));
    }
    // start must not be beyond the current position.
    std::span<const uint8_t> Since(size_t start) const { return {bytes_.data() + start, at_ - start}; }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

using TGifPalette = std::array<TColor32, 256>;

// Entries of red, green, blue as opaque colours; a table cut short by the end of the data keeps
// the entries read.
void ReadColourTable(TGifBytes &bytes, int entries, TGifPalette &palette)
{
    std::array<uint8_t, 3 * 256> table{};
    const size_t start = bytes.Position();
    bytes.Read(table.data(), 3 * static_cast<size_t>(entries));
    // Only whole entries count, so 10 bytes read give 3 entries; later palette entries keep their
    // earlier values.
    const size_t complete = (bytes.Position() - start) / 3;
    for (size_t i = 0; i < complete; ++i)
        palette[i] = 0xFF000000u | static_cast<TColor32>(table[3 * i]) << 16 |
                     static_cast<TColor32>(table[3 * i + 1]) << 8 | table[3 * i + 2];
}

// The low three bits n give 2^(n+1) entries: 0 gives 2, 7 gives 256.
int TableEntries(uint8_t packed)
{
    return 2 << (packed & 7);
}

// One DecodeImages call: the block walk over the file, the frames it keeps and the screen they
// grow.
class TGifReader {
public:
    // bytes and metadata are held by reference and must outlive the reader.
    TGifReader(TGifBytes &bytes, TMetadata &metadata, bool onlyFirstImage)
        : bytes_(bytes), metadata_(metadata), onlyFirstImage_(onlyFirstImage)
    {
    }

    // False when the header is incomplete.
    bool Read();

    std::vector<TGifFrame> Frames;
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;

private:
    // The end of the data reads as the trailer, so every loop that waits for the trailer ends.
    int NextIdentifier()
    {
        const int id = bytes_.ReadByte();
        return id < 0 ? TrailerId : id;
    }
    void ReadExtensions(int &id);
    void ReadApplicationExtension();
    void ReadFrame();
    // Passes the minimum code size byte, then the data sub-blocks with their terminator.
    void SkipImageData()
    {
        bytes_.Skip(1);
        bytes_.SkipSubBlocks();
    }

    TGifBytes &bytes_;
    TMetadata &metadata_;
    bool onlyFirstImage_;
    // The header's sides stay fixed for clamping frames, while ScreenWidth and ScreenHeight grow.
    int32_t headerWidth_ = 0;
    int32_t headerHeight_ = 0;
    uint8_t headerPacked_ = 0;
    uint8_t backgroundIndex_ = 0;
    TGifPalette globalPalette_{};
    std::array<uint8_t, GraphicControlSize> graphicControl_{};
    bool graphicControlRead_ = false;
    bool loopingRead_ = false;
};

bool TGifReader::Read()
{
    std::array<uint8_t, HeaderSize> header{};
    if (!bytes_.Read(header.data(), header.size()))
        return false;
    headerWidth_ = ScreenWidth = LoadU16LE(&header[6]);
    headerHeight_ = ScreenHeight = LoadU16LE(&header[8]);
    headerPacked_ = header[10];
    backgroundIndex_ = header[11];
    if (headerPacked_ & 0x80)
        ReadColourTable(bytes_, TableEntries(headerPacked_), globalPalette_);

    // The byte after the header and colour table is the first block identifier.
    int id = NextIdentifier();
    while (id != TrailerId) {
        while (!IsBlockId(id))
            id = NextIdentifier();
        // Consumes any run of extensions and leaves id at the first identifier after them.
        ReadExtensions(id);
        if (id == TrailerId)
            break;
        if (id == ImageDescriptorId)
            ReadFrame();
        id = NextIdentifier();
        // After a frame only a block may follow; anything else ends the file.
        if (!IsBlockId(id))
            id = TrailerId;
    }
    return true;
}

void TGifReader::ReadExtensions(int &id)
{
    // Reset on each call, so a graphic control block applies only to the image that follows its
    // own extension run.
    graphicControlRead_ = false;
    loopingRead_ = false;
    while (id == ExtensionId) {
        int label = bytes_.ReadByte();
        if (label < 0) {
            id = TrailerId;
            return;
        }
        // An unknown label skips this loop, and the outer loop reads the next byte as a label.
        // After each extension, a following byte that is itself an extension label is taken as the
        // next extension without an introducer.
        while (IsExtensionLabel(label)) {
            if (label == GraphicControlLabel) {
                // Zeroed first, so a block cut short by the end of the data reads 0 for missing
                // bytes.
                graphicControl_ = {};
                bytes_.Read(graphicControl_.data(), graphicControl_.size());
                graphicControlRead_ = true;
            } else if (label == ApplicationLabel && !loopingRead_) {
                ReadApplicationExtension();
            } else {
                bytes_.SkipSubBlocks();
            }
            id = label = NextIdentifier();
        }
    }
}

// The loop count of the NETSCAPE and ANIMEXTS extensions; other applications' data is passed over.
void TGifReader::ReadApplicationExtension()
{
    const int blockSize = bytes_.ReadByte();
    if (blockSize < static_cast<int>(ApplicationIdentifierSize)) {
        // Steps back onto the size byte so SkipSubBlocks treats it as the first sub-block's
        // length; at the end of the data there is nothing to step back over.
        bytes_.Back(blockSize < 0 ? 0 : 1);
        bytes_.SkipSubBlocks();
        return;
    }
    std::array<uint8_t, ApplicationIdentifierSize> identifier{};
    const size_t start = bytes_.Position();
    bytes_.Read(identifier.data(), identifier.size());
    const auto is = [&](const char *name) { return std::memcmp(identifier.data(), name, identifier.size()) == 0; };
    if (!is("NETSCAPE2.0") && !is("ANIMEXTS1.0")) {
        // Returns to the size byte, so the identifier block is skipped as a sub-block.
        bytes_.Back(bytes_.Position() - start + 1);
        bytes_.SkipSubBlocks();
        return;
    }
    // Length of the first data sub-block; id 1 carries a two-byte loop count, and id 2 is followed
    // by two bytes that are passed over.
    int remaining = std::max(bytes_.ReadByte(), 0);
    while (remaining > 0) {
        const int subBlockId = bytes_.ReadByte();
        --remaining;
        if (subBlockId == 1 && remaining >= 2) {
            std::array<uint8_t, 2> count{};
            bytes_.Read(count.data(), count.size());
            remaining -= 2;
            // Read as signed 16-bit; positive counts are stored plus one (file 3 gives 4), and 0
            // stays 0.
            auto loops = static_cast<int16_t>(LoadU16LE(count.data()));
            if (loops > 0)
                loops = static_cast<int16_t>(loops + 1);
            StoreMetadataItem(metadata_, "AnimationLoops", static_cast<int64_t>(loops), 0);
        } else if (subBlockId == 2) {
            bytes_.Skip(2);
            remaining -= 2;
        }
    }
    bytes_.SkipSubBlocks();
    // Later application extensions in the same run are skipped without reading.
    loopingRead_ = true;
}

void TGifReader::ReadFrame()
{
    std::array<uint8_t, DescriptorSize> descriptor{};
    if (!bytes_.Read(descriptor.data(), descriptor.size()))
        return;
    TGifFrame frame;
    frame.Left = LoadU16LE(&descriptor[0]);
    frame.Top = LoadU16LE(&descriptor[2]);
    int32_t width = LoadU16LE(&descriptor[4]);
    int32_t height = LoadU16LE(&descriptor[6]);
    const uint8_t packed = descriptor[8];
    // A zero or oversized side falls back to the header's side.
    if (width == 0 || width > headerWidth_)
        width = headerWidth_;
    if (height == 0 || height > headerHeight_)
        height = headerHeight_;
    frame.BackgroundIndex = backgroundIndex_;

    TGifPalette palette{};
    // Local table first, then the global one, else a generated palette over as many entries as the
    // header's size field gives.
    if (packed & 0x80)
        ReadColourTable(bytes_, TableEntries(packed), palette);
    else if (headerPacked_ & 0x80)
        palette = globalPalette_;
    else
        FillCustomPalette(std::span(palette).first(static_cast<size_t>(TableEntries(headerPacked_))), 3, 3, 2, 255);

    // A frame placed beyond the screen is dropped with its data unread: the next byte, normally
    // its minimum code size, is taken as the next block's identifier.
    if (frame.Left > headerWidth_ + 1 || frame.Top > headerHeight_ + 1)
        return;
    // Example: a 100-pixel header with a frame at Left 90 and width 100 grows the screen to 190.
    ScreenWidth = std::max(ScreenWidth, frame.Left + width);
    ScreenHeight = std::max(ScreenHeight, frame.Top + height);
    // A screen of size 0 leaves nothing to decode; so does a first-image-only load past its picture.
    if (width == 0 || height == 0 || (onlyFirstImage_ && !Frames.empty())) {
        SkipImageData();
        return;
    }

    if (graphicControlRead_) {
        // Transparency is bit 0 of the packed flags; disposal is bits 2 to 4.
        frame.HasTransparency = graphicControl_[1] & 1;
        frame.Disposal = (graphicControl_[1] >> 2) & 7;
        if (frame.HasTransparency) {
            frame.TransparentIndex = graphicControl_[4];
            // Clears the alpha of the transparent entry.
            palette[frame.TransparentIndex] &= 0x00FFFFFFu;
        }
    }
    // The span covers the code size byte and every sub-block, so the position is past the frame
    // whether or not it decodes.
    const size_t start = bytes_.Position();
    SkipImageData();
    const std::span<const uint8_t> data = bytes_.Since(start);
    // A frame whose data cannot be decoded is dropped before its picture is made.
    if (!HasGifLzwCodeSize(data))
        return;
    AllocateImage(width, height, ifIndex8, frame.Image);
    std::copy(palette.begin(), palette.end(), frame.Image.Palette.begin());
    try {
        // Bit 0x40 of the descriptor flags marks interlaced rows.
        DecodeGifLzw(data, frame.Image, packed & 0x40);
    } catch (const EImagingError &) {
        ReleaseImage(frame.Image);
        return;
    }
    // Indexed by the frames kept so far, so delays line up with the returned images; the file's
    // delay is multiplied by ten.
    if (graphicControlRead_)
        StoreMetadataItem(metadata_, "FrameDelay", static_cast<int64_t>(LoadU16LE(&graphicControl_[2])) * 10,
                          static_cast<int>(Frames.size()));
    Frames.push_back(std::move(frame));
}

// A missing or non-integer item uses fallback; the result is clamped to 0..maximum.
int64_t ClampedItem(const TMetadataItem *item, int64_t fallback, int64_t maximum)
{
    const int64_t *value = item ? std::get_if<int64_t>(&item->Value) : nullptr;
    return std::clamp<int64_t>(value ? *value : fallback, 0, maximum);
}

} // namespace

void TGIFFileFormat::DeclareFormat()
{
    SetName("Graphics Interchange Format");
    SetFeatures({ffLoad, ffSave, ffMultiImage});
    SetFormatMasks("*.gif");
    SetSupportedFormats({ifIndex8});
    loadAnimated_ = OptionBool(true);
    RegisterFormatOption(LoadAnimatedOption, &loadAnimated_);
}

bool TGIFFileFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    uint8_t bytes[HeaderSize] = {};
    // A failed read counts as 0, and only what was read is sought back, so the stream position is
    // restored.
    const int64_t read = std::max<int64_t>(0, stream->Read(bytes, HeaderSize));
    stream->Seek(-read);
    return read == static_cast<int64_t>(HeaderSize) &&
           (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

bool TGIFFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    images.clear();
    TGifBytes bytes(stream.ReadAll());
    TGifReader reader(bytes, Metadata(), onlyFirstImage);
    const bool read = reader.Read();
    // The stream ends up just after the last byte the walk consumed, not at the end of the data.
    stream.Seek(-static_cast<int64_t>(bytes.Size() - bytes.Position()));
    if (!read)
        return false;
    if (loadAnimated_) {
        TGifComposer composer(reader.Frames, reader.ScreenWidth, reader.ScreenHeight);
        for (size_t i = 0; i < reader.Frames.size(); ++i) {
            // Each composition is given the picture composed just before it, or null for the
            // first.
            TImageData picture = composer.Compose(i, images.empty() ? nullptr : &images.back());
            images.push_back(std::move(picture));
        }
    } else {
        // Without composition, frames keep their own sizes and offsets are lost.
        for (TGifFrame &frame : reader.Frames)
            images.push_back(std::move(frame.Image));
    }
    return true;
}

// The index argument is unused; the saved range is FirstSaveIndex to LastSaveIndex.
bool TGIFFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int)
{
    int32_t width = 0, height = 0;
    for (int i = FirstSaveIndex(); i <= LastSaveIndex(); ++i) {
        width = std::max(width, images[static_cast<size_t>(i)].Width);
        height = std::max(height, images[static_cast<size_t>(i)].Height);
    }
    // The screen's and frames' sides are 16-bit fields.
    if (width > MaxSide || height > MaxSide)
        RaiseImaging(Format("GIF pictures are at most %d pixels wide and high.", {static_cast<int64_t>(MaxSide)}));

    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    AppendU16LE(out, width);
    AppendU16LE(out, height);
    // Bit 7 of the packed byte is clear, so no global table follows; background index and aspect
    // are 0.
    out.insert(out.end(), {0x70, 0, 0});
    if (const TMetadataItem *loops = Metadata().MetaItemForSaving("AnimationLoops", 0)) {
        // Clamped to 0..65536 and written minus one, so metadata 4 writes 3; 0 writes 0.
        const int64_t stored = ClampedItem(loops, 0, MaxLoopCount + 1);
        out.insert(out.end(), {ExtensionId, ApplicationLabel, 11});
        // Sub-block of length 3 with id 1, followed by the 16-bit count.
        out.insert(out.end(), {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
        AppendU16LE(out, stored == 0 ? 0 : stored - 1);
        out.push_back(0);
    }
    for (int i = FirstSaveIndex(); i <= LastSaveIndex(); ++i) {
        TImageData converted;
        const TImageData &image = PrepareImageForSaving(images[static_cast<size_t>(i)], converted);
        // An image that fails the test or does not come out as ifIndex8 is left out without a
        // frame.
        if (!TestImage(image) || image.Format != ifIndex8)
            continue;
        const TMetadataItem *delay = Metadata().MetaItemForSaving("FrameDelay", i);
        // The metadata holds ten times the file's delay; a missing item gives 65. Example: 1000
        // writes 100.
        const int64_t hundredths = ClampedItem(delay, DefaultDelayHundredths * 10, MaxDelayHundredths * 10) / 10;
        // Block size 4 and packed flags 0: no transparency and no disposal.
        out.insert(out.end(), {ExtensionId, GraphicControlLabel, 4, 0});
        AppendU16LE(out, hundredths);
        // Transparent index 0 and the block terminator, then a descriptor placed at left 0 and top
        // 0.
        out.insert(out.end(), {0, 0, ImageDescriptorId, 0, 0, 0, 0});
        AppendU16LE(out, image.Width);
        AppendU16LE(out, image.Height);
        // Local table present with size field 7, which TableEntries turns into 256 entries.
        out.push_back(0x87);
        for (const TColor32 colour : image.Palette)
            out.insert(out.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                   static_cast<uint8_t>(colour)});
        const std::vector<uint8_t> data = EncodeGifLzw(image.Bits);
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(TrailerId);
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    return true;
}

// Every saved image is turned into 8-bit indexed pixels, the only supported format.
void TGIFFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &)
{
    ConvertPixelFormat(image, ifIndex8);
}

} // namespace Imaging
