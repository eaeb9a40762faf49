/*
 * Reads PNG, MNG and JNG chunk streams into frame records and declares the options of the three
 * file formats. LoadFile checks the eight-byte signature and, for MNG, reads the first chunk as
 * the MHDR. It then walks the chunks: handled ones are read whole and passed to HandleChunk, and
 * the rest are skipped by seeking past their data and CRC. HandleChunk starts a frame at each
 * IHDR, JHDR or further fcTL, and appends data and settings chunks to the newest frame.
 * StoreFileMetadata is meant to run after LoadFile. The DeclareFormat methods set shared defaults,
 * then each subclass sets its name, signature and option ids.
 */
#include "ImagingNetworkGraphics.h"

#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingOptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Imaging {

namespace {

// LoadFile compares the first eight stream bytes with each whole array; ProbeStream compares them
// with the one array a format keeps in signature_.
constexpr std::array<uint8_t, 8> PngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 8> MngSignature = {0x8A, 0x4D, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 8> JngSignature = {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// DeclareFormat starts from these, and ClampOptions falls back to them; the member initializers in
// the header repeat the same numbers.
constexpr int32_t DefaultPreFilter = 5;
constexpr int32_t DefaultCompressLevel = 5;
constexpr int32_t DefaultQuality = 90;

// The literal's fifth char, its terminating zero, is dropped, so Code("IHDR") gives
// {'I','H','D','R'}.
constexpr TChunkCode Code(const char (&text)[5])
{
    return {text[0], text[1], text[2], text[3]};
}

constexpr TChunkCode IHDRCode = Code("IHDR"), fcTLCode = Code("fcTL"), JHDRCode = Code("JHDR"), IDATCode = Code("IDAT"),
                     fdATCode = Code("fdAT"), JDATCode = Code("JDAT"), JDAACode = Code("JDAA"), PLTECode = Code("PLTE"),
                     tRNSCode = Code("tRNS"), bKGDCode = Code("bKGD"), acTLCode = Code("acTL"), pHYsCode = Code("pHYs"),
                     IENDCode = Code("IEND"), MENDCode = Code("MEND");

// Chunks whose data LoadFile reads; MHDR is read before the walk, and IEND and MEND are skipped by
// seeking but still end it.
bool IsHandled(const TChunkCode &type)
{
    static constexpr TChunkCode handled[] = {IHDRCode, fcTLCode, JHDRCode, IDATCode, fdATCode, JDATCode,
                                             JDAACode, PLTECode, tRNSCode, bKGDCode, acTLCode, pHYsCode};
    return std::find(std::begin(handled), std::end(handled), type) != std::end(handled);
}

// Big-endian fields of a fixed chunk record, read from a copy padded with zeros to the record's
// size, so a short chunk gives zero for what it leaves out and nothing past its data is read.
class RecordReader {
public:
    // A 10-byte IHDR copied into its 13-byte record leaves the last three fields zero; each Read*
    // below reads exactly recordSize bytes, so at_ never passes the buffer.
    RecordReader(const std::vector<uint8_t> &data, size_t recordSize) : bytes_(recordSize, 0)
    {
        std::copy_n(data.begin(), std::min(data.size(), recordSize), bytes_.begin());
    }
    uint32_t U32()
    {
        // Big-endian: the first byte is the most significant.
        const uint32_t value = uint32_t(bytes_[at_]) << 24 | uint32_t(bytes_[at_ + 1]) << 16 |
                               uint32_t(bytes_[at_ + 2]) << 8 | bytes_[at_ + 3];
        at_ += 4;
        return value;
    }
    uint16_t U16()
    {
        // The byte is promoted to int before the shift, so no bits are lost ahead of the cast.
        const uint16_t value = static_cast<uint16_t>(bytes_[at_] << 8 | bytes_[at_ + 1]);
        at_ += 2;
        return value;
    }
    uint8_t U8() { return bytes_[at_++]; }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

TIHDR ReadIHDR(const std::vector<uint8_t> &data)
{
    RecordReader r(data, 13);
    TIHDR h;
    h.Width = r.U32();
    h.Height = r.U32();
    h.BitDepth = r.U8();
    h.ColorType = r.U8();
    h.CompressionMethod = r.U8();
    h.FilterMethod = r.U8();
    h.InterlaceMethod = r.U8();
    return h;
}

TJHDR ReadJHDR(const std::vector<uint8_t> &data)
{
    RecordReader r(data, 16);
    TJHDR h;
    h.Width = r.U32();
    h.Height = r.U32();
    h.ColorType = r.U8();
    h.SampleDepth = r.U8();
    h.CompressionMethod = r.U8();
    h.InterlaceMethod = r.U8();
    h.AlphaSampleDepth = r.U8();
    h.AlphaCompressionMethod = r.U8();
    h.AlphaFilterMethod = r.U8();
    h.AlphaInterlaceMethod = r.U8();
    return h;
}

TfcTL ReadfcTL(const std::vector<uint8_t> &data)
{
    RecordReader r(data, 26);
    TfcTL f;
    f.SeqNumber = r.U32();
    f.Width = r.U32();
    f.Height = r.U32();
    f.XOffset = r.U32();
    f.YOffset = r.U32();
    f.DelayNumer = r.U16();
    f.DelayDenom = r.U16();
    f.DisposeOp = r.U8();
    f.BlendOp = r.U8();
    return f;
}

TacTL ReadacTL(const std::vector<uint8_t> &data)
{
    RecordReader r(data, 8);
    TacTL a;
    a.NumFrames = r.U32();
    a.NumPlay = r.U32();
    return a;
}

TMHDR ReadMHDR(const std::vector<uint8_t> &data)
{
    RecordReader r(data, 28);
    TMHDR m;
    m.FrameWidth = r.U32();
    m.FrameHeight = r.U32();
    m.TicksPerSecond = r.U32();
    m.NominalLayerCount = r.U32();
    m.NominalFrameCount = r.U32();
    m.NominalPlayTime = r.U32();
    m.SimplicityProfile = r.U32();
    return m;
}

TpHYs ReadpHYs(const std::vector<uint8_t> &data)
{
    RecordReader r(data, 9);
    TpHYs p;
    p.PixelsPerUnitX = r.U32();
    p.PixelsPerUnitY = r.U32();
    p.UnitSpecifier = r.U8();
    return p;
}

// A chunk's length and type; false at the end of the data.
bool ReadChunkHeader(TStream &stream, uint32_t &length, TChunkCode &type)
{
    uint8_t header[8];
    // Fewer than eight bytes left, none included, ends the chunk walk rather than raising.
    if (stream.Read(header, sizeof header) != sizeof header)
        return false;
    length = uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
    std::copy_n(header + 4, 4, type.begin());
    return true;
}

// A chunk's data and CRC; the data must be there whole, and is checked against what the stream
// holds before anything is allocated.
std::vector<uint8_t> ReadChunkData(TStream &stream, uint32_t length, const TChunkCode &type)
{
    // Widened to 64 bits so a length near 2^32 is compared without wrapping; a forged length
    // raises before a buffer of that size is allocated.
    if (static_cast<int64_t>(length) > stream.Remaining())
        RaiseImaging(Format(SErrorLoadingChunk, {std::string(type.begin(), type.end())}));
    std::vector<uint8_t> data(length);
    stream.ReadBuffer(data.data(), length);
    uint8_t crc[4];
    // Read, not ReadBuffer: a CRC cut short by the end of the stream raises nothing, and its bytes
    // are discarded.
    stream.Read(crc, sizeof crc);
    return data;
}

void Append(std::vector<uint8_t> &to, const uint8_t *from, size_t count)
{
    to.insert(to.end(), from, from + count);
}

// Entries a palette or transparency chunk may give: one per index of an 8-bit picture.
constexpr size_t MaxEntries = 256;

// The whole entries of a PLTE or tRNS chunk, at most 256 of them.
TSharedChunkBytes Entries(const std::vector<uint8_t> &chunk, size_t unit)
{
    // A 10-byte PLTE with unit 3 keeps 3 entries (9 bytes); an 800-byte PLTE keeps 256 entries
    // (768 bytes).
    const size_t bytes = std::min(chunk.size() / unit, MaxEntries) * unit;
    return TSharedChunkBytes(std::vector<uint8_t>(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(bytes)));
}

// The frame's or the file's PLTE or tRNS: the first chunk of a frame wins; an empty chunk in a
// frame stands for the file's global one when there is one, which the frame then shares.
void TakeFrameOrGlobal(TSharedChunkBytes &frameData, const TSharedChunkBytes &globalData,
                       const std::vector<uint8_t> &chunk, size_t unit)
{
    // An empty chunk with no global one leaves frameData empty, so a later chunk of the same frame
    // can still set it.
    if (!frameData.empty())
        return;
    if (!chunk.empty() || globalData.empty())
        frameData = Entries(chunk, unit);
    else
        frameData = globalData;
}

} // namespace

// Palette and Transparency are copied as shared handles, so every animation frame names the first
// frame's bytes without copying them.
void TFrameInfo::AssignSharedFrom(const TFrameInfo &other)
{
    IHDR = other.IHDR;
    JHDR = other.JHDR;
    Palette = other.Palette;
    Transparency = other.Transparency;
}

// FileType, MHDR and acTL keep their values; LoadFile sets FileType again from the signature.
void TNGFileHandler::Clear()
{
    Frames.clear();
    GlobalPalette = {};
    GlobalTransparency = {};
}

TFrameInfo &TNGFileLoader::AppendFrame()
{
    Frames.emplace_back();
    // Index is the frame's position in Frames; StoreFileMetadata uses it as the FrameDelay item
    // index.
    Frames.back().Index = static_cast<int32_t>(Frames.size() - 1);
    return Frames.back();
}

bool TNGFileLoader::LoadFile(TStream &stream)
{
    Clear();
    std::array<uint8_t, 8> signature{};
    // A stream shorter than a signature is not this format: false, not an error.
    if (stream.Read(signature.data(), 8) != 8)
        return false;
    if (signature == PngSignature)
        FileType = ngPNG;
    else if (signature == MngSignature)
        FileType = ngMNG;
    else if (signature == JngSignature)
        FileType = ngJNG;
    else
        return false;

    uint32_t length = 0;
    TChunkCode type{};
    // The first chunk is taken as the MHDR whatever its type; its data is read through
    // ReadChunkData, so a short chunk raises.
    if (FileType == ngMNG && ReadChunkHeader(stream, length, type))
        MHDR = ReadMHDR(ReadChunkData(stream, length, type));

    while (ReadChunkHeader(stream, length, type)) {
        if (IsHandled(type)) {
            HandleChunk(type, ReadChunkData(stream, length, type));
        } else {
            // 64-bit arithmetic: a length near 2^32 jumps past the end instead of wrapping back.
            const int64_t next = stream.Position() + static_cast<int64_t>(length) + 4;
            // A skipped chunk whose data or CRC runs past the end stops the walk; the frames read
            // so far stay and LoadFile still returns true.
            if (next > stream.Size())
                break;
            stream.SetPosition(next);
        }
        // In MNG every embedded image ends with its own IEND, so only MEND ends the file; an APNG
        // (ngAPNG by now) ends at IEND like PNG and JNG.
        if (stream.Remaining() <= 0 || type == MENDCode || (type == IENDCode && FileType != ngMNG))
            break;
    }
    // True even when no frame was found; each DecodeImages decides what an empty list means.
    return true;
}

void TNGFileLoader::HandleChunk(const TChunkCode &type, const std::vector<uint8_t> &data)
{
    // Taken before any frame is appended: for fcTL it is the frame before, and IHDR and JHDR do
    // not use it.
    TFrameInfo *last = LastFrame();
    if (type == IHDRCode) {
        TFrameInfo &frame = AppendFrame();
        frame.IHDR = ReadIHDR(data);
        frame.FrameWidth = static_cast<int32_t>(frame.IHDR.Width);
        frame.FrameHeight = static_cast<int32_t>(frame.IHDR.Height);
    } else if (type == fcTLCode) {
        // An fcTL before any image header has no frame to take the shared headers from: ignored.
        if (!last)
            return;
        TFrameInfo *frame = last;
        // The first fcTL after a lone frame without data reuses that frame, whose default image is
        // then the first animation frame: IHDR, fcTL, IDAT gives one frame. Any other fcTL appends
        // a frame with the headers of Frames.front(), as in IHDR, IDAT, fcTL, fdAT giving two.
        if (!(Frames.size() == 1 && last->IDATMemory.empty())) {
            frame = &AppendFrame();
            frame->AssignSharedFrom(Frames.front());
        }
        frame->fcTL = ReadfcTL(data);
        frame->FrameWidth = static_cast<int32_t>(frame->fcTL.Width);
        frame->FrameHeight = static_cast<int32_t>(frame->fcTL.Height);
        // Also when the fcTL reuses a frame begun by a JHDR.
        frame->IsJpegFrame = false;
    } else if (type == JHDRCode) {
        TFrameInfo &frame = AppendFrame();
        frame.IsJpegFrame = true;
        frame.JHDR = ReadJHDR(data);
        frame.FrameWidth = static_cast<int32_t>(frame.JHDR.Width);
        frame.FrameHeight = static_cast<int32_t>(frame.JHDR.Height);
    } else if (type == PLTECode) {
        // After a frame it goes to that frame by TakeFrameOrGlobal; before any frame it becomes
        // the file's global palette.
        if (last)
            TakeFrameOrGlobal(last->Palette, GlobalPalette, data, 3);
        else
            GlobalPalette = Entries(data, 3);
    } else if (type == tRNSCode) {
        if (last)
            TakeFrameOrGlobal(last->Transparency, GlobalTransparency, data, 1);
        else
            GlobalTransparency = Entries(data, 1);
    } else if (type == acTLCode) {
        // FileType becomes ngAPNG whichever signature was read.
        FileType = ngAPNG;
        acTL = ReadacTL(data);
    } else if (!last) {
        // Data, background and pixel size before any image header belong to no frame: ignored.
    } else if (type == IDATCode) {
        Append(last->IDATMemory, data.data(), data.size());
    } else if (type == fdATCode) {
        // The first four bytes are the sequence number and are dropped; a chunk of four bytes or
        // fewer adds nothing.
        if (data.size() > 4)
            Append(last->IDATMemory, data.data() + 4, data.size() - 4);
    } else if (type == JDATCode) {
        Append(last->JDATMemory, data.data(), data.size());
    } else if (type == JDAACode) {
        Append(last->JDAAMemory, data.data(), data.size());
    } else if (type == bKGDCode) {
        // The first bKGD of a frame wins.
        if (last->Background.empty())
            last->Background = data;
    } else if (type == pHYsCode) {
        // A later pHYs of the same frame replaces the earlier one.
        last->pHYs = ReadpHYs(data);
    }
}

void TNGFileLoader::StoreFileMetadata() const
{
    TMetadata &metadata = Owner.Metadata();
    if (FileType == ngAPNG)
        StoreMetadataItem(metadata, "AnimationLoops", static_cast<int64_t>(acTL.NumPlay), 0);
    for (const TFrameInfo &frame : Frames) {
        // Only the metre unit is stored; the call is made for each such frame, in frame order.
        if (frame.pHYs.UnitSpecifier == 1)
            metadata.SetPhysicalPixelSize(TResolutionUnit::ruDpm, frame.pHYs.PixelsPerUnitX, frame.pHYs.PixelsPerUnitY,
                                          0);
        if (FileType == ngAPNG) {
            // A zero denominator means hundredths of a second: 1/0 gives 10 ms, 1/3 gives 333 ms,
            // and 1/400 gives 2.5, rounded to 2 ms.
            const double denominator = frame.fcTL.DelayDenom == 0 ? 100.0 : frame.fcTL.DelayDenom;
            // nearbyint rounds halves to even in the default rounding mode.
            const double milliseconds = std::nearbyint(frame.fcTL.DelayNumer * 1000.0 / denominator);
            // Every frame gets an item, the first too; a frame with no fcTL has DelayNumer 0 and
            // gets 0 ms.
            StoreMetadataItem(metadata, "FrameDelay", static_cast<int64_t>(milliseconds), frame.Index);
        }
    }
}

void TNetworkGraphicsFileFormat::DeclareFormat()
{
    // JNG keeps this set; PNG and MNG call SetFeatures again with multi-image added.
    SetFeatures({ffLoad, ffSave});
    preFilter_ = DefaultPreFilter;
    compressLevel_ = DefaultCompressLevel;
    lossyCompression_ = 0;
    lossyAlpha_ = 0;
    quality_ = DefaultQuality;
    progressive_ = 0;
    zlibStrategy_ = 1;
}

TImageFormats TNetworkGraphicsFileFormat::ListPixelFormats() const
{
    // Lossy saving lists only the 8-bit grey and RGB formats, with and without alpha.
    if (LossyCompression())
        return {ifGray8, ifA8Gray8, ifR8G8B8, ifA8R8G8B8};
    return {ifIndex8,   ifGray8,     ifA8Gray8,      ifGray16,    ifA16Gray16,    ifR8G8B8,
            ifA8R8G8B8, ifR16G16B16, ifA16R16G16B16, ifB16G16R16, ifA16B16G16R16, ifBinary};
}

bool TNetworkGraphicsFileFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    std::array<uint8_t, 8> bytes{};
    const int64_t read = stream->Read(bytes.data(), 8);
    // Seeking back by what was read leaves the position unchanged after a short read too.
    stream->Seek(-read);
    return read == 8 && bytes == signature_;
}

void TNetworkGraphicsFileFormat::ClampOptions()
{
    // Out-of-range values go back to the default rather than to the nearest bound: a compression
    // level of 12 becomes 5, not 9.
    if (preFilter_ < 0 || preFilter_ > 6)
        preFilter_ = DefaultPreFilter;
    if (compressLevel_ < 0 || compressLevel_ > 9)
        compressLevel_ = DefaultCompressLevel;
    if (quality_ < 1 || quality_ > 100)
        quality_ = DefaultQuality;
}

void TNetworkGraphicsFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    TImageFormat target;
    // Lossy coding is checked first, so it decides before the grey, float and alpha cases below.
    if (LossyCompression()) {
        if (info.HasGrayChannel)
            target = info.HasAlphaChannel ? ifA8Gray8 : ifGray8;
        else
            target = info.HasAlphaChannel ? ifA8R8G8B8 : ifR8G8B8;
    } else if (info.HasGrayChannel && info.HasAlphaChannel) {
        // Grey with alpha of at most two bytes per pixel becomes A8Gray8, and wider becomes
        // A16Gray16.
        target = info.BytesPerPixel <= 2 ? ifA8Gray8 : ifA16Gray16;
    } else if (info.HasGrayChannel) {
        target = ifGray16;
    } else if (info.IsFloatingPoint) {
        // Floating-point formats go to 16-bit samples, keeping alpha when they have it.
        target = info.HasAlphaChannel ? ifA16B16G16R16 : ifB16G16R16;
    } else if (info.HasAlphaChannel || info.IsSpecial) {
        target = ifA8R8G8B8;
    } else {
        target = ifR8G8B8;
    }
    ConvertPixelFormat(image, target);
}

void TPNGFileFormat::DeclareFormat()
{
    TNetworkGraphicsFileFormat::DeclareFormat();
    SetName("Portable Network Graphics");
    SetFormatMasks("*.png");
    SetFeatures({ffLoad, ffSave, ffMultiImage});
    signature_ = PngSignature;
    loadAnimated_ = OptionBool(true);
    // Each format takes its own range of option ids: 25 to 28 here, 32 to 37 for MNG, 40 to 44 for
    // JNG.
    RegisterFormatOption(25, &preFilter_);
    RegisterFormatOption(26, &compressLevel_);
    RegisterFormatOption(27, &loadAnimated_);
    RegisterFormatOption(28, &zlibStrategy_);
}

void TMNGFileFormat::DeclareFormat()
{
    TNetworkGraphicsFileFormat::DeclareFormat();
    SetName("Multiple Network Graphics");
    SetFormatMasks("*.mng");
    SetFeatures({ffLoad, ffSave, ffMultiImage});
    signature_ = MngSignature;
    RegisterFormatOption(32, &lossyCompression_);
    RegisterFormatOption(33, &lossyAlpha_);
    RegisterFormatOption(34, &preFilter_);
    RegisterFormatOption(35, &compressLevel_);
    RegisterFormatOption(36, &quality_);
    RegisterFormatOption(37, &progressive_);
}

void TJNGFileFormat::DeclareFormat()
{
    TNetworkGraphicsFileFormat::DeclareFormat();
    SetName("JPEG Network Graphics");
    SetFormatMasks("*.jng");
    signature_ = JngSignature;
    // Set here and not registered as an option, so JNG always has lossy compression and lists only
    // the lossy formats.
    lossyCompression_ = OptionBool(true);
    RegisterFormatOption(40, &lossyAlpha_);
    RegisterFormatOption(41, &preFilter_);
    RegisterFormatOption(42, &compressLevel_);
    RegisterFormatOption(43, &quality_);
    RegisterFormatOption(44, &progressive_);
}

} // namespace Imaging
