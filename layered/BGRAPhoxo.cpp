/*
 * Reads and writes PhoXo documents: an 8-byte header of magic and version, then blocks, each a
 * little-endian type and size followed by that many bytes. Load walks the blocks in order. The
 * size block sets the document's size, and each layer block adds a layer through ReadLayer. Name
 * and blend blocks apply to the layer added last, so they count only after a layer block.
 * SaveToStream writes the same kinds of block back, with every layer as 32-bit pixels and
 * PairFirst/PairSecond in a pair block. The reader and writer classes both go through a
 * TBGRAPhoxoDocument.
 */
#include "BGRAPhoxo.h"

#include "BGRADrawing.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageFormatRegistry.h"
#include "ImageHandlerList.h"
#include "ImageRows.h"
#include "LayeredDocuments.h"
#include "PictureTarget.h"
#include "TextConversion.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr char Magic[4] = {'o', 'X', 'o', ' '};
constexpr uint32_t Version = 1;

// Type codes as they appear in each block header; Load skips any other code.
enum BlockType : uint32_t {
    SizeBlock = 1,
    LayerBlock = 2,
    OtherLayerBlock = 3,
    PairBlock = 4,
    NameBlock = 5,
    BlendBlock = 128,
    EndBlock = 255,
};

// The fixed part of a layer block: visibility, opacity and a bitmap information header.
constexpr int64_t LayerHeaderSize = 64;
// Layers past this many pixels are refused as the format's own writer would run out of memory.
constexpr int64_t MaxLayerPixels = 536870911;

// Reads four little-endian bytes at offset; callers check the block size first.
uint32_t U32At(const std::vector<uint8_t> &d, size_t offset)
{
    return LoadU32LE(d.data() + offset);
}

int32_t I32At(const std::vector<uint8_t> &d, size_t offset)
{
    return static_cast<int32_t>(U32At(d, offset));
}

// Both the magic and version 1 must match.
bool HeaderFits(const uint8_t header[8])
{
    return std::memcmp(header, Magic, 4) == 0 && LoadU32LE(header + 4) == Version;
}

// Rows of a device-independent bitmap are padded to whole 32-bit words.
int64_t RowBytes(int64_t width, int bitsPerPixel)
{
    // Example: width 3 at 24 bits is 72 bits, rounded to 3 words, so 12 bytes; at 8 bits it is 24
    // bits, so 4 bytes.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The UTF-16LE text of a name or blend block.
std::string BlockText(const std::vector<uint8_t> &data)
{
    std::u16string units;
    // A trailing odd byte is ignored.
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        units.push_back(static_cast<char16_t>(LoadU16LE(&data[i])));
    return Utf16ToUtf8(units);
}

void WriteBlock(TStream &stream, uint32_t type, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> header;
    AppendU32LE(header, type);
    AppendU32LE(header, static_cast<uint32_t>(data.size()));
    // The header is the type, then the data size, both little-endian.
    stream.WriteBuffer(header.data(), 8);
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

// UTF-16LE code units with no terminator, as BlockText reads them.
std::vector<uint8_t> TextBlock(const std::string &text)
{
    std::vector<uint8_t> data;
    for (const char16_t unit : Utf8ToUtf16(text))
        AppendU16LE(data, unit);
    return data;
}

} // namespace

TBGRAPhoxoDocument::TBGRAPhoxoDocument()
{
    RegisterPhoxoFormat();
}

TBGRAPhoxoDocument::TBGRAPhoxoDocument(int width, int height) : TBGRALayeredBitmap(width, height)
{
    RegisterPhoxoFormat();
}

void TBGRAPhoxoDocument::LoadFromFile(const std::string &fileName)
{
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    const auto scope = TLayeredLoadScope::ForFile(fileName);
    Load(stream);
}

void TBGRAPhoxoDocument::LoadFromStream(TStream &stream)
{
    const auto scope = TLayeredLoadScope::ForStream();
    Load(stream);
}

void TBGRAPhoxoDocument::Load(TStream &stream)
{
    uint8_t header[8];
    if (stream.Read(header, 8) < 8 || !HeaderFits(header))
        throw Exception("File header is invalid");
    // Layers are removed only once the header has passed.
    RemoveAllLayers();
    PairFirst = PairSecond = 0;
    for (;;) {
        // A block that cannot be read whole ends the document once it has a layer.
        uint8_t blockHeader[8];
        bool readable = stream.Read(blockHeader, 8) == 8;
        uint32_t type = 0, size = 0;
        std::vector<uint8_t> data;
        if (readable) {
            type = LoadU32LE(blockHeader);
            size = LoadU32LE(blockHeader + 4);
            // The size is compared with the bytes left before the buffer is allocated, so a large
            // announced size cannot claim memory.
            readable = size <= stream.Remaining();
        }
        if (readable) {
            data.resize(size);
            readable = stream.Read(data.data(), size) == size;
        }
        // A short or missing block ends the document quietly when at least one layer was read;
        // otherwise it is an error.
        if (!readable) {
            if (LayerCount() > 0)
                return;
            throw Exception("Error reading block from file");
        }
        switch (type) {
        case SizeBlock:
            if (size < 8)
                throw Exception("Block too small");
            SetSize(I32At(data, 0), I32At(data, 4));
            break;
        case LayerBlock:
        case OtherLayerBlock:
            ReadLayer(data);
            break;
        case PairBlock:
            // A pair block shorter than 8 bytes leaves both values at 0.
            if (size >= 8) {
                PairFirst = I32At(data, 0);
                PairSecond = I32At(data, 4);
            }
            break;
        case NameBlock:
            if (size >= 2 && LayerCount() > 0) {
                // A leading 1, 0 byte pair is dropped before the text is decoded.
                if (data[0] == 1 && data[1] == 0)
                    data.erase(data.begin(), data.begin() + 2);
                SetLayerName(LayerCount() - 1, BlockText(data));
            }
            break;
        case BlendBlock:
            // A name BlendOperationFromName does not know gives boTransparent.
            if (size >= 2 && LayerCount() > 0)
                SetLayerBlendOperation(
                    LayerCount() - 1, BlendOperationFromName(BlockText(data)).value_or(TBlendOperation::boTransparent));
            break;
        case EndBlock:
            return;
        // Unknown blocks are skipped; their bytes were already read.
        default:
            break;
        }
    }
}

void TBGRAPhoxoDocument::ReadLayer(const std::vector<uint8_t> &data)
{
    const auto size = static_cast<int64_t>(data.size());
    if (size < LayerHeaderSize)
        throw Exception("Block too small");
    // Offsets follow the layer header: visibility at 0, opacity at 8, width at 16, height at 20,
    // bit depth at 26, compression at 28.
    if (U32At(data, 28) != 0)
        throw Exception("Compression not supported");
    const int64_t width = I32At(data, 16), height = I32At(data, 20);
    if (width < 0 || height < 0)
        throw Exception("Invalid image size");
    // Taken in 64 bits, where the product of two 32-bit values cannot overflow.
    if (width * height > MaxLayerPixels)
        throw Exception("Image too big");
    // Only these depths tie the picture's size to bytes in the file; checked before anything is made.
    const int bitsPerPixel = LoadU16LE(&data[26]);
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw Exception("Unsupported bit depth");
    const int64_t rowBytes = RowBytes(width, bitsPerPixel);
    // Example: a 3×2 layer at 24 bits needs 24 bytes after the 64-byte header.
    if (size - LayerHeaderSize < rowBytes * height)
        throw Exception("Invalid image size");
    RequireRoomForLayer(width, height);

    auto bitmap = std::make_unique<TBGRABitmap>();
    bitmap->SetSizeUninitialized(static_cast<int>(width), static_cast<int>(height));
    // A layer without columns has nothing in its rows, however many it declares.
    for (int64_t i = 0; width > 0 && i < height; ++i) {
        ++rowsRead_;
        const uint8_t *source = data.data() + LayerHeaderSize + i * rowBytes;
        // Rows are stored bottom first: file row i goes to bitmap row height-1-i.
        TBGRAPixel *row = bitmap->ScanLine(static_cast<int>(height - 1 - i));
        for (int64_t x = 0; x < width; ++x) {
            if (bitsPerPixel == 8) {
                // An 8-bit pixel becomes a gray of that level in all three channels.
                row[x] = BGRA(source[x], source[x], source[x]);
            } else if (bitsPerPixel == 24) {
                const uint8_t *p = source + x * 3;
                // Stored blue, green, red; BGRA takes red first.
                row[x] = BGRA(p[2], p[1], p[0]);
            } else {
                const uint8_t *p = source + x * 4;
                row[x] = BGRA(p[2], p[1], p[0], p[3]);
            }
        }
    }
    // Percentages past 100 are outside the format; they count as 100.
    const uint32_t percent = std::min<uint32_t>(U32At(data, 8), 100);
    // Example: 50 percent gives (12750+50)/100 = 128.
    const int index = AddOwnedLayer(std::move(bitmap), static_cast<uint8_t>((percent * 255 + 50) / 100));
    // Visible only when the field is exactly 1.
    SetLayerVisible(index, U32At(data, 0) == 1);
    const int64_t rowsEnd = LayerHeaderSize + rowBytes * height;
    // The layer's offset, 8 bytes right after the rows, is optional.
    if (size - rowsEnd >= 8)
        SetLayerOffset(index,
                       {I32At(data, static_cast<size_t>(rowsEnd)), I32At(data, static_cast<size_t>(rowsEnd + 4))});
}

void TBGRAPhoxoDocument::SaveToStream(TStream &stream)
{
    const auto scope = TLayeredSaveScope::ToStream();
    stream.WriteBuffer(Magic, 4);
    std::vector<uint8_t> fields;
    AppendU32LE(fields, Version);
    stream.WriteBuffer(fields.data(), 4);
    fields.clear();
    AppendU32LE(fields, static_cast<uint32_t>(DocumentWidth()));
    AppendU32LE(fields, static_cast<uint32_t>(DocumentHeight()));
    WriteBlock(stream, SizeBlock, fields);
    // Kept unless both values are 0: a pair such as (5, 0) must survive a save.
    if (PairFirst != 0 || PairSecond != 0) {
        fields.clear();
        AppendU32LE(fields, static_cast<uint32_t>(PairFirst));
        AppendU32LE(fields, static_cast<uint32_t>(PairSecond));
        WriteBlock(stream, PairBlock, fields);
    }
    const int count = LayerCount();
    for (int i = 0; i < count; ++i) {
        // Reported before each layer; with no layers the loop and its division are skipped.
        scope.Progress(i * 100 / count);
        const TBGRABitmap &bitmap = LayerBitmap(i);
        // Rows are always 32-bit, so width*4 is already a multiple of 4 and needs no padding.
        const int64_t rowBytes = int64_t{bitmap.Width()} * 4;
        std::vector<uint8_t> data;
        data.reserve(static_cast<size_t>(LayerHeaderSize + rowBytes * bitmap.Height() + 8));
        // Fields land where ReadLayer looks: visibility at 0, opacity at 8, width at 16, height at
        // 20; the 4 bytes at 24 put 32 at offset 26, and the zero fill leaves compression at 28 as
        // 0.
        AppendU32LE(data, LayerVisible(i) ? 1 : 0);
        AppendU32LE(data, 0);
        // Example: opacity 128 gives (12800+127)/255 = 50, which loads back as 128.
        AppendU32LE(data, (LayerOpacity(i) * 100u + 127) / 255);
        AppendU32LE(data, 40);
        AppendU32LE(data, static_cast<uint32_t>(bitmap.Width()));
        AppendU32LE(data, static_cast<uint32_t>(bitmap.Height()));
        data.insert(data.end(), {1, 0, 32, 0});
        data.resize(LayerHeaderSize, 0);
        // Written bottom row first, matching the order ReadLayer reverses.
        for (int y = bitmap.Height() - 1; y >= 0; --y) {
            const TBGRAPixel *row = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x)
                data.insert(data.end(), {row[x].blue, row[x].green, row[x].red, row[x].alpha});
        }
        const TPoint offset = LayerOffset(i);
        // Placed right after the rows, where ReadLayer looks for the optional offset.
        AppendU32LE(data, static_cast<uint32_t>(offset.X));
        AppendU32LE(data, static_cast<uint32_t>(offset.Y));
        WriteBlock(stream, LayerBlock, data);
        // Empty names and boTransparent are left out; loading treats their absence the same way.
        if (!LayerName(i).empty())
            WriteBlock(stream, NameBlock, TextBlock(LayerName(i)));
        if (LayerBlendOperation(i) != TBlendOperation::boTransparent)
            WriteBlock(stream, BlendBlock, TextBlock(BlendOperationName(LayerBlendOperation(i))));
    }
    // The end block makes Load stop before the end of the stream.
    WriteBlock(stream, EndBlock, {});
    scope.Progress(100);
}

bool TBGRAReaderOXO::ProbeImageData(TStream &stream)
{
    // Restores the stream position after the probe.
    const StreamPositionGuard keep(stream);
    uint8_t header[8];
    return stream.Read(header, 8) == 8 && HeaderFits(header);
}

void TBGRAReaderOXO::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    // Reset first so that a failed read leaves all five at 0.
    width_ = height_ = layerCount_ = pairFirst_ = pairSecond_ = 0;
    TBGRAPhoxoDocument document;
    document.LoadFromStream(stream);
    TBGRABitmap flat = document.ComputeFlatImage();
    width_ = document.DocumentWidth();
    height_ = document.DocumentHeight();
    layerCount_ = document.LayerCount();
    pairFirst_ = document.PairFirst;
    pairSecond_ = document.PairSecond;
    AssignPictureToTarget(std::move(flat), image);
}

void TBGRAWriterOXO::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "PhoXo");
    // The image becomes the only layer of a document of its own size.
    TBGRAPhoxoDocument document(image.Width(), image.Height());
    document.AddOwnedLayer(std::make_unique<TBGRABitmap>(BitmapFrom(image)));
    document.SaveToStream(stream);
}

void RegisterPhoxoFormat()
{
    // Registration happens once however many documents are built.
    static std::once_flag once;
    std::call_once(once, [] {
        ImageHandlerList::Instance().RegisterReader("PhoXo", "oXo", ReaderFactoryOf<TBGRAReaderOXO>());
        ImageHandlerList::Instance().RegisterWriter("PhoXo", "oXo", WriterFactoryOf<TBGRAWriterOXO>());
        RegisterLayeredDocumentReader("oXo", [] { return std::make_unique<TBGRAPhoxoDocument>(); });
        RegisterLayeredDocumentWriter("oXo", [] { return std::make_unique<TBGRAPhoxoDocument>(); });
        RegisterImageReader(ifPhoxo, ReaderFactoryOf<TBGRAReaderOXO>());
        RegisterImageWriter(ifPhoxo, WriterFactoryOf<TBGRAWriterOXO>());
    });
}
