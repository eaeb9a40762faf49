/*
 * Loads Paint.NET documents. LoadDocument checks the "PDN3" signature and skips the XML header,
 * whose length is a 3-byte little-endian number. It accepts only the plain serialization marker
 * and hands the stream to TDotNetDeserialization. It then reads one block of pixel data per layer
 * into LayerData, using ReadLayerData and ChunkAssembler to put chunked data back in order. The
 * layer queries walk the deserialized graph from Document and Layers on every call, so they answer
 * only after a load. CopyLayerBitmap builds a bitmap from stored bytes on demand, while the reader
 * class and the free load routines flatten the whole document.
 */
#include "BGRAPaintNet.h"

#include "BGRADNetDeserial.h"
#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageFormatRegistry.h"
#include "ImageHandlerList.h"
#include "LayeredDocuments.h"
#include "NumberText.h"
#include "PictureTarget.h"
#include "PixelRows.h"
#include "RawInflater.h"
#include "WholeInflater.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <span>

namespace {

// Read as a little-endian 16-bit value right after the XML header; only this value lets the
// serialized graph be read.
constexpr uint16_t PlainSerializationMarker = 256;
// This marker is refused with its own message, since serialized data compressed this way is not
// decoded here.
constexpr uint16_t GzipSerializationMarker = 35615;
// The fixed part of the gzip member each chunk record holds, skipped without looking at it.
constexpr uint32_t GzipHeaderSize = 10;

// Big-endian, unlike the header fields: chunk sizes, chunk numbers and record lengths in the layer
// data use this order.
uint32_t ReadUInt32BE(TStream &stream)
{
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    return LoadU32BE(b);
}

// Taken as signed so that a chunk number with its top bit set shows as negative and is refused by
// the bounds check.
int32_t ReadInt32BE(TStream &stream)
{
    return static_cast<int32_t>(ReadUInt32BE(stream));
}

struct BlendModeName {
    const char *name;
    TBlendOperation operation;
};

// The names BlendOperationOfTypeName compares against once the type text is stripped; any name
// missing here falls back to boTransparent, the same as "Normal".
const BlendModeName BlendModes[] = {
    {"Normal", TBlendOperation::boTransparent},
    {"Multiply", TBlendOperation::boMultiply},
    {"Additive", TBlendOperation::boLinearAdd},
    {"ColorBurn", TBlendOperation::boColorBurn},
    {"ColorDodge", TBlendOperation::boColorDodge},
    {"Reflect", TBlendOperation::boReflect},
    {"Glow", TBlendOperation::boGlow},
    {"Overlay", TBlendOperation::boOverlay},
    {"Difference", TBlendOperation::boLinearDifference},
    {"Negation", TBlendOperation::boLinearNegation},
    {"Lighten", TBlendOperation::boLighten},
    {"Darken", TBlendOperation::boDarken},
    {"Screen", TBlendOperation::boScreen},
    {"Xor", TBlendOperation::boXor},
};

// "PaintDotNet.UserBlendOps+MultiplyBlendOp" names the mode "Multiply".
TBlendOperation BlendOperationOfTypeName(std::string name)
{
    // Only the text after the first '+' is kept; a name with no '+' is used whole.
    const size_t plus = name.find('+');
    if (plus != std::string::npos)
        name.erase(0, plus + 1);
    constexpr std::string_view suffix = "BlendOp";
    if (name.ends_with(suffix))
        name.resize(name.size() - suffix.size());
    for (const BlendModeName &mode : BlendModes)
        if (name == mode.name)
            return mode.operation;
    return TBlendOperation::boTransparent;
}

// The layer's chunks arrive in any order: each is inflated straight onto the end of the layer's data when
// it is the next one there, else kept aside until the chunks before it have come.
class ChunkAssembler {
public:
    // seen_ holds one flag per chunk and is indexed without a check, so callers must pass numbers
    // below the count; ReadLayerData checks this before Add.
    ChunkAssembler(TPaintNetLayerBytes &target, uint32_t count) : target_(target), seen_(count) {}

    // Example with three chunks arriving as 2, 0, 1: chunk 2 goes to waiting_[2]; chunk 0 goes
    // onto target and next_ becomes 1; chunk 1 goes onto target, next_ becomes 2, and the loop
    // appends waiting_[2], leaving next_ at 3.
    void Add(uint32_t number, std::span<const uint8_t> deflated, uint64_t length)
    {
        // Refused before inflating, so the same chunk can never be appended twice.
        if (seen_[number])
            throw Exception("Chunk number repeated (" + std::to_string(number) + ")");
        seen_[number] = true;
        if (number != next_) {
            Inflate(deflated, length, waiting_[number]);
            return;
        }
        Inflate(deflated, length, target_);
        ++next_;
        // Drains every kept chunk that now follows on directly, so target_ always holds chunks 0
        // to next_-1 in order.
        for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
            target_.insert(target_.end(), it->second.begin(), it->second.end());
            waiting_.erase(it);
            ++next_;
        }
    }

private:
    // Room is made only for what the compressed bytes can produce, so a small record cannot claim a
    // large buffer by announcing a long chunk.
    void Inflate(std::span<const uint8_t> deflated, uint64_t length, TPaintNetLayerBytes &out)
    {
        // room is the smaller of the chunk's announced length and the most RawInflater says the
        // compressed bytes can produce.
        const uint64_t room = std::min(length, RawInflater::MaxOutputOf(deflated.size()));
        const size_t before = out.size();
        out.resize(before + static_cast<size_t>(room));
        const std::span<uint8_t> chunk(out.data() + before, static_cast<size_t>(room));
        // WholeInflater is tried first only when the full length fits; if its Fill returns false,
        // RawInflater works over the same bytes into the same area.
        if (room == length && whole_.Fill(deflated, chunk))
            return;
        try {
            RawInflater inflater(deflated.data(), deflated.size());
            inflater.Fill(chunk.data(), chunk.size());
        } catch (...) {
            // The room was not cleared; what the data did not fill goes.
            out.resize(before);
            throw;
        }
        // A chunk whose compressed bytes cannot reach its announced length is refused after
        // filling what room there was.
        if (room < length)
            throw EStreamError("Stream read error");
    }

    // Refers to the caller's buffer, which must outlive the assembler.
    TPaintNetLayerBytes &target_;
    WholeInflater whole_;
    std::vector<bool> seen_;
    // Out-of-order chunks keyed by number, each already inflated; entries leave as soon as they
    // are appended.
    std::map<uint32_t, TPaintNetLayerBytes> waiting_;
    // The number of the chunk that must be appended next, which is also the count already in
    // target_.
    uint32_t next_ = 0;
};

// One layer's pixel data: a flag byte, then the raw bytes or the chunk records.
void ReadLayerData(TPaintNetLayerBytes &target, TStream &stream, int64_t size)
{
    // A negative length from the graph is refused before it is used as a size.
    if (size < 0)
        throw EStreamError("Stream read error");
    const auto dataSize = static_cast<uint64_t>(size);
    // 1 means the bytes follow raw; 0 means chunk records follow; any other value is refused.
    const uint8_t flag = stream.ReadByte();
    if (flag == 1) {
        // The whole declared size must lie in the stream before the buffer is sized to it.
        RequireInStream(dataSize, stream);
        target.resize(static_cast<size_t>(dataSize));
        stream.ReadBuffer(target.data(), size);
        return;
    }
    if (flag != 0)
        throw Exception("Unknown compression flag (" + std::to_string(flag) + ")");
    // Every chunk except possibly the last inflates to exactly this many bytes.
    const uint32_t chunkSize = ReadUInt32BE(stream);
    if (chunkSize < 4)
        throw Exception("Invalid max chunk size");
    // Rounds up. Example: dataSize 10 and chunkSize 4 give 3 chunks of 4, 4 and 2 bytes. A size of
    // 0 gives no chunks and an empty target.
    const uint64_t chunkCount = (dataSize + chunkSize - 1) / chunkSize;
    // Every chunk record opens with its number and size.
    RequireInStream(chunkCount * 8, stream);
    // The reservation is capped by what the remaining compressed bytes could inflate to, not by
    // the declared size alone.
    target.reserve(static_cast<size_t>(std::min(dataSize, RawInflater::MaxOutputOf(stream.Remaining()))));
    ChunkAssembler chunks(target, static_cast<uint32_t>(chunkCount));
    for (uint64_t i = 0; i < chunkCount; ++i) {
        const int32_t number = ReadInt32BE(stream);
        // Needed because ChunkAssembler indexes its flags by this number without checking.
        if (number < 0 || static_cast<uint64_t>(number) >= chunkCount)
            throw Exception("Chunk number out of bounds");
        const uint32_t recordSize = ReadUInt32BE(stream);
        // A record must at least hold the gzip header that is skipped next.
        if (recordSize < GzipHeaderSize)
            throw EStreamError("Stream read error");
        RequireInStream(recordSize, stream);
        // The end is noted so the stream lands after the record however many bytes the deflated
        // data actually used.
        const int64_t recordEnd = stream.Position() + recordSize;
        stream.Seek(GzipHeaderSize);
        // Borrowed where the stream lies in memory.
        const StreamBytes deflated(stream, recordSize - GzipHeaderSize);
        // number is below chunkCount, so offset is below dataSize; the last chunk's length is the
        // remainder, 2 in the example above.
        const uint64_t offset = uint64_t(number) * chunkSize;
        chunks.Add(static_cast<uint32_t>(number), deflated.Bytes(), std::min<uint64_t>(chunkSize, dataSize - offset));
        stream.SetPosition(recordEnd);
    }
}

// Shared by every TPaintDotNetFile constructor so registration happens once.
std::once_flag paintNetRegistered;

} // namespace

// ---- TPaintDotNetFile ----

TPaintDotNetFile::TPaintDotNetFile()
{
    SetLinearBlend(true);
    RegisterPaintNetFormat();
}

TPaintDotNetFile::~TPaintDotNetFile()
{
    Clear();
}

void TPaintDotNetFile::Clear()
{
    // Document and Layers are taken from Deserializer's graph, so they are dropped along with it.
    Document = nullptr;
    Layers = nullptr;
    Deserializer.reset();
    LayerData.clear();
}

void TPaintDotNetFile::LoadFromFile(const std::string &fileName)
{
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    // The scope lives through the whole load; LoadDocument reports progress through it.
    const TLayeredLoadScope scope = TLayeredLoadScope::ForFile(fileName);
    LoadDocument(stream, scope);
}

void TPaintDotNetFile::LoadFromStream(TStream &stream)
{
    const TLayeredLoadScope scope = TLayeredLoadScope::ForStream();
    LoadDocument(stream, scope);
}

void TPaintDotNetFile::LoadDocument(TStream &stream, const TLayeredLoadScope &scope)
{
    // Cleared first so nothing of an earlier document survives the load.
    Clear();
    char signature[4] = {};
    if (stream.Read(signature, 4) < 4 || std::memcmp(signature, "PDN3", 4) != 0)
        throw Exception("Invalid header");
    uint8_t lengthBytes[3];
    stream.ReadBuffer(lengthBytes, 3);
    // Example: bytes 0x10, 0x02, 0x00 give 0x0210 = 528 bytes of XML to skip.
    const int64_t xmlLength = lengthBytes[0] | lengthBytes[1] << 8 | lengthBytes[2] << 16;
    // The XML header must fit in what is left of the stream.
    if (stream.Position() + xmlLength > stream.Size())
        throw Exception("Xml header size error");
    stream.Seek(xmlLength);
    uint8_t markerBytes[2];
    stream.ReadBuffer(markerBytes, 2);
    const uint16_t marker = LoadU16LE(markerBytes);

    Deserializer = std::make_unique<TDotNetDeserialization>();
    if (marker == GzipSerializationMarker)
        throw Exception("Serialized data decompression not handled");
    if (marker != PlainSerializationMarker)
        throw Exception("Unknown compression format (" + std::to_string(marker) + ")");
    Deserializer->LoadFromStream(stream);
    Document = Deserializer->FindClass("Document");
    // Without a "layers" field, Layers stays null and LayerCount gives 0.
    if (TCustomSerializedObject *layers = Deserializer->GetObjectField(*Document, "layers")) {
        Layers = dynamic_cast<TSerializedClass *>(layers);
        if (!Layers)
            throw Exception("Invalid type cast");
    }

    const int count = LayerCount();
    // The count is checked against the list it counts before anything is sized from it.
    const auto *items =
        Layers ? dynamic_cast<const TSerializedArray *>(Deserializer->GetObjectField(*Layers, "_items")) : nullptr;
    if (count < 0 || (count > 0 && (!items || static_cast<uint32_t>(count) > items->ItemCount)))
        throw ERangeError("Index out of bounds");
    // Every layer's data opens with its compression flag: the table grows with the layers read and
    // is never sized past the bytes left.
    LayerData.clear();
    // Each layer takes at least its flag byte, so the bytes left also bound the number of layers.
    LayerData.reserve(static_cast<size_t>(std::clamp<int64_t>(stream.Remaining(), 0, count)));
    uint64_t pixelsHeld = 0;
    for (int i = 0; i < count; ++i) {
        // Example: with 4 layers this reports 25, 50, 75 and 100.
        scope.Progress((i + 1) * 100 / count);
        const int64_t size = LayerDataSize(i);
        if (size > 0) {
            // Four bytes per pixel, rounded up; a size of 10 counts as 3 pixels. The running total
            // is checked before it grows.
            const uint64_t pixels = (static_cast<uint64_t>(size) + 3) / 4;
            CheckedSize::RequireDocumentRoom(pixelsHeld, pixels);
            pixelsHeld += pixels;
        }
        // Even a layer with size 0 reads its flag byte and, if chunked, its chunk size.
        ReadLayerData(LayerData.emplace_back(), stream, size);
    }
    scope.Progress(100);
}

int TPaintDotNetFile::DocumentWidth() const
{
    // The width is text in the graph, converted on every call; 0 when nothing is loaded.
    return Document ? StrToInt(Deserializer->GetFieldValueText(*Document, "width")) : 0;
}

int TPaintDotNetFile::DocumentHeight() const
{
    return Document ? StrToInt(Deserializer->GetFieldValueText(*Document, "height")) : 0;
}

int TPaintDotNetFile::LayerCount() const
{
    return Layers ? StrToInt(Deserializer->GetFieldValueText(*Layers, "_size")) : 0;
}

TSerializedClass *TPaintDotNetFile::LayerObject(int index) const
{
    if (!Layers)
        throw Exception("No layers available");
    if (index < 0 || index >= LayerCount())
        throw ERangeError("Layer index out of bounds");
    const TCustomSerializedObject *items = Deserializer->GetObjectField(*Layers, "_items");
    if (!items)
        throw ERangeError("Index out of bounds");
    // The list item holds a reference, resolved through the deserializer; one that resolves to
    // nothing yields a null layer.
    TCustomSerializedObject *layer =
        Deserializer->ResolveReference(items->FieldValueText(static_cast<uint32_t>(index)));
    // Callers treat a null layer as empty: size 0, no name, not visible, opacity 0, boTransparent.
    if (!layer)
        return nullptr;
    auto *layerClass = dynamic_cast<TSerializedClass *>(layer);
    if (!layerClass)
        throw Exception("Invalid type cast");
    return layerClass;
}

int64_t TPaintDotNetFile::LayerDataSize(int index) const
{
    const TSerializedClass *layer = LayerObject(index);
    const TCustomSerializedObject *surface = layer ? Deserializer->GetObjectField(*layer, "surface") : nullptr;
    const TCustomSerializedObject *scan0 = surface ? Deserializer->GetObjectField(*surface, "scan0") : nullptr;
    return scan0 ? StrToInt64(Deserializer->GetFieldValueText(*scan0, "length64")) : 0;
}

TCustomSerializedObject *TPaintDotNetFile::LayerPropertiesOf(int index) const
{
    const TSerializedClass *layer = LayerObject(index);
    return layer ? Deserializer->GetObjectField(*layer, "Layer+properties") : nullptr;
}

TBlendOperation TPaintDotNetFile::LayerBlendOperation(int index) const
{
    const TSerializedClass *layer = LayerObject(index);
    const TCustomSerializedObject *properties = layer ? Deserializer->GetObjectField(*layer, "properties") : nullptr;
    const TCustomSerializedObject *blend = properties ? Deserializer->GetObjectField(*properties, "blendOp") : nullptr;
    // The mode comes from the type text of the blendOp object, not from a field value.
    return blend ? BlendOperationOfTypeName(blend->TypeText()) : TBlendOperation::boTransparent;
}

bool TPaintDotNetFile::LayerVisible(int index) const
{
    const TCustomSerializedObject *properties = LayerPropertiesOf(index);
    // Visible only when the text is exactly "True".
    return properties && Deserializer->GetFieldValueText(*properties, "visible") == "True";
}

uint8_t TPaintDotNetFile::LayerOpacity(int index) const
{
    const TCustomSerializedObject *properties = LayerPropertiesOf(index);
    // Only the low 8 bits of the stored number are kept.
    return properties ? static_cast<uint8_t>(StrToInt(Deserializer->GetFieldValueText(*properties, "opacity")) & 0xFF)
                      : 0;
}

std::string TPaintDotNetFile::LayerName(int index) const
{
    const TCustomSerializedObject *properties = LayerPropertiesOf(index);
    return properties ? Deserializer->GetFieldValueText(*properties, "name") : std::string();
}

std::unique_ptr<TBGRABitmap> TPaintDotNetFile::CopyLayerBitmap(int index) const
{
    if (index < 0 || index >= LayerCount())
        throw ERangeError("Index out of bounds");
    const int width = DocumentWidth(), height = DocumentHeight();
    const TPaintNetLayerBytes *data =
        static_cast<size_t>(index) < LayerData.size() ? &LayerData[static_cast<size_t>(index)] : nullptr;
    // Decided on the sizes alone, before the bitmap exists.
    if (width < 0 || height < 0 || !data || data->size() != uint64_t(width) * uint64_t(height) * 4)
        throw Exception("Inconsistent layer data size");
    auto bitmap = std::make_unique<TBGRABitmap>();
    // Left uninitialized since the copy below writes every pixel.
    bitmap->SetSizeUninitialized(width, height);
    // Stored blue, green, red, alpha, rows top first as the bitmap holds them.
    CopyBgraToPixels(data->data(), bitmap->Data(), bitmap->PixelCount());
    return bitmap;
}

std::string TPaintDotNetFile::ToDebugText() const
{
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string text = "Paint.Net document\n\n";
    if (Deserializer)
        text += Deserializer->ToDebugText();
    for (int i = 0; i < LayerCount(); ++i) {
        text += "\nLayer " + std::to_string(i) + " : " + LayerName(i) + "\n[ ";
        const TPaintNetLayerBytes empty;
        const TPaintNetLayerBytes &data =
            static_cast<size_t>(i) < LayerData.size() ? LayerData[static_cast<size_t>(i)] : empty;
        // At most the first 256 bytes are shown as hex pairs, with "..." when more exist.
        for (size_t b = 0; b < std::min<size_t>(256, data.size()); ++b) {
            text += hexDigits[data[b] >> 4];
            text += hexDigits[data[b] & 15];
            text += ' ';
        }
        if (data.size() > 256)
            text += "...";
        text += "]\n";
    }
    return text;
}

// ---- TFPReaderPaintDotNet ----

bool TFPReaderPaintDotNet::ProbeImageData(TStream &stream)
{
    return IsPaintDotNetStream(stream);
}

void TFPReaderPaintDotNet::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    // Reset first so that a failed read leaves all three at 0.
    LoadedWidth = LoadedHeight = LoadedLayerCount = 0;
    try {
        TPaintDotNetFile document;
        document.LoadFromStream(stream);
        // Flattened before the sizes are recorded, so they stay 0 if flattening raises.
        TBGRABitmap flat = document.ComputeFlatImage();
        LoadedWidth = document.DocumentWidth();
        LoadedHeight = document.DocumentHeight();
        LoadedLayerCount = document.LayerCount();
        AssignPictureToTarget(std::move(flat), image);
    } catch (const std::exception &e) {
        // Every std::exception is raised again with this prefix followed by the cause's message.
        throw Exception(std::string("Error while loading Paint.NET file. ") + e.what());
    }
}

// ---- Free routines ----

void RegisterPaintNetFormat()
{
    std::call_once(paintNetRegistered, [] {
        ImageHandlerList::Instance().RegisterReader("Paint.NET image", "pdn", ReaderFactoryOf<TFPReaderPaintDotNet>());
        RegisterLayeredDocumentReader("pdn", [] { return std::make_unique<TPaintDotNetFile>(); });
        RegisterImageReader(ifPaintDotNet, ReaderFactoryOf<TFPReaderPaintDotNet>());
    });
}

bool IsPaintDotNetStream(TStream &stream)
{
    try {
        // A stream with exactly 4 bytes left after the position is refused; at least one byte must
        // follow the signature.
        if (stream.Position() + 4 >= stream.Size())
            return false;
        // Restores the position when the check returns.
        const StreamPositionGuard keep(stream);
        char signature[4];
        return stream.Read(signature, 4) == 4 && std::memcmp(signature, "PDN3", 4) == 0;
    } catch (const std::exception &) {
        return false;
    }
}

bool IsPaintDotNetFile(const std::string &fileName)
{
    try {
        TFileStream stream(fileName, TFileMode::fmOpenRead);
        return IsPaintDotNetStream(stream);
    } catch (const std::exception &) {
        return false;
    }
}

namespace {

// Builds a document, runs the given load, and returns the flattened image; any std::exception is
// raised again under the prefix.
template <class Load> std::unique_ptr<TBGRABitmap> LoadFlattened(const char *prefix, Load load)
{
    try {
        TPaintDotNetFile document;
        load(document);
        return std::make_unique<TBGRABitmap>(document.ComputeFlatImage());
    } catch (const std::exception &e) {
        throw Exception(prefix + std::string(e.what()));
    }
}

} // namespace

std::unique_ptr<TBGRABitmap> LoadPaintDotNetFile(const std::string &fileName)
{
    return LoadFlattened("Error while loading Paint.NET file. ",
                         [&](TPaintDotNetFile &document) { document.LoadFromFile(fileName); });
}

std::unique_ptr<TBGRABitmap> LoadPaintDotNetStream(TStream &stream)
{
    return LoadFlattened("Error while loading Paint.NET stream. ",
                         [&](TPaintDotNetFile &document) { document.LoadFromStream(stream); });
}
