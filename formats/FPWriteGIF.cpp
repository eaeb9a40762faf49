#include "FPWriteGIF.h"

#include "ByteWriter.h"
#include "ColorOctree.h"
#include "Exceptions.h"
#include "GifLzw.h"
#include "ImageHandlerList.h"

#include <memory>
#include <optional>
#include <unordered_map>

namespace {

using namespace ColorReduction;

constexpr int MaxGifSide = 65535;
constexpr int MaxTableSize = 256;
// Above every RGB value: the key all fully transparent pixels share.
constexpr uint32_t TransparentKey = 0x1000000;

// The picture as one key per pixel: its RGB, or TransparentKey when fully transparent.
struct PictureColors {
    std::vector<uint32_t> keys;
    bool hasTransparent = false;
    // RGB of the first fully transparent pixel, the colour the reserved entry carries.
    uint32_t transparentRgb = 0;
};

PictureColors ReadPictureColors(const TFPCustomImage &image)
{
    PictureColors colors;
    colors.keys.reserve(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()));
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const TFPColor color = image.GetColor(x, y);
            const uint32_t rgb = Rgb(color.red >> 8, color.green >> 8, color.blue >> 8);
            if ((color.alpha >> 8) != 0) {
                colors.keys.push_back(rgb);
                continue;
            }
            if (!colors.hasTransparent) {
                colors.hasTransparent = true;
                colors.transparentRgb = rgb;
            }
            colors.keys.push_back(TransparentKey);
        }
    }
    return colors;
}

// A colour table with the table index of every key of the picture.
struct IndexedTable {
    std::array<uint32_t, MaxTableSize> colors{};
    int count = 0;
    int transparentIndex = -1;
    std::vector<uint8_t> indices;
};

// Maps keys to indices, remembering the last key for runs of equal pixels.
template <class Lookup> std::vector<uint8_t> IndicesOf(const std::vector<uint32_t> &keys, Lookup lookup)
{
    std::vector<uint8_t> indices(keys.size());
    uint32_t cachedKey = ~0u;
    uint8_t cachedIndex = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != cachedKey) {
            cachedKey = keys[i];
            cachedIndex = lookup(cachedKey);
        }
        indices[i] = cachedIndex;
    }
    return indices;
}

// Distinct entries in order of first occurrence, the reserved transparent entry among them;
// nothing when the picture needs more than 255.
std::optional<IndexedTable> BuildExactTable(const PictureColors &picture)
{
    IndexedTable table;
    std::unordered_map<uint32_t, uint8_t> indexOf;
    for (const uint32_t key : picture.keys) {
        if (indexOf.contains(key))
            continue;
        if (table.count == MaxTableSize - 1)
            return std::nullopt;
        indexOf.emplace(key, static_cast<uint8_t>(table.count));
        table.colors[static_cast<size_t>(table.count)] = key == TransparentKey ? picture.transparentRgb : key;
        ++table.count;
    }
    if (picture.hasTransparent)
        table.transparentIndex = indexOf.at(TransparentKey);
    table.count = MaxTableSize;
    table.indices = IndicesOf(picture.keys, [&](uint32_t key) { return indexOf.at(key); });
    return table;
}

// At most 256 entries: the octree's colours, then the reserved transparent entry.
IndexedTable BuildOctreeTable(const PictureColors &picture, const std::array<uint32_t, MaxTableSize> &previous)
{
    const int leafLimit = MaxTableSize - (picture.hasTransparent ? 1 : 0);
    ColorOctree octree;
    for (const uint32_t key : picture.keys) {
        if (key == TransparentKey)
            continue;
        octree.Add(key);
        while (octree.LeafCount() > leafLimit)
            octree.Reduce();
    }
    IndexedTable table;
    table.colors = previous;
    for (const uint32_t color : octree.Colors())
        table.colors[static_cast<size_t>(table.count++)] = color;
    const int opaqueCount = table.count;
    if (picture.hasTransparent) {
        table.transparentIndex = table.count;
        table.colors[static_cast<size_t>(table.count++)] = picture.transparentRgb;
    }
    TruncatedColorLookup lookup(table.colors.data(), opaqueCount);
    table.indices = IndicesOf(picture.keys, [&](uint32_t key) {
        return key == TransparentKey ? static_cast<uint8_t>(table.transparentIndex) : lookup.IndexOf(key);
    });
    return table;
}

int RoundedTableSize(int count)
{
    int size = 2;
    while (size < count)
        size *= 2;
    return size;
}

int TableBits(int size)
{
    int bits = 1;
    while ((1 << bits) < size)
        ++bits;
    return bits;
}

// LZW with a minimum code size of 8, each string extending the last code written.
std::vector<uint8_t> CompressIndices(const std::vector<uint8_t> &indices)
{
    constexpr int ClearCode = 256;
    constexpr int EndCode = 257;
    constexpr int FirstFreeCode = 258;
    constexpr int MaxCodeCount = 4096;
    GifCodePacker packer;
    GifStringTable strings;
    int width = 9;
    int nextCode = FirstFreeCode;
    bool full = false;
    size_t position = 0;

    const auto startTable = [&] {
        strings.Clear();
        width = 9;
        nextCode = FirstFreeCode;
        full = false;
        const int first = indices[position++];
        packer.Write(first, width);
        return first;
    };

    packer.Write(ClearCode, width);
    int lastWritten = startTable();
    while (position < indices.size()) {
        int current = indices[position++];
        strings.Add(lastWritten, static_cast<uint8_t>(current), nextCode++);
        if (nextCode == MaxCodeCount)
            full = true;
        else if ((1 << width) < nextCode)
            ++width;
        while (position < indices.size()) {
            const int extended = strings.Find(current, indices[position]);
            if (extended < 0)
                break;
            current = extended;
            ++position;
        }
        packer.Write(current, width);
        if (full && position < indices.size()) {
            packer.Write(ClearCode, width);
            lastWritten = startTable();
        } else {
            lastWritten = current;
        }
    }
    packer.Write(EndCode, width);
    return packer.Finish();
}

} // namespace

void TFPWriterGIF::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    const int width = image.Width();
    const int height = image.Height();
    if (width <= 0 || height <= 0)
        throw FPImageException("GIF format: cannot write a picture without pixels");
    if (width > MaxGifSide || height > MaxGifSide)
        throw FPImageException("GIF format: a picture wider or taller than 65535 pixels does not fit a GIF file");

    const PictureColors picture = ReadPictureColors(image);
    std::optional<IndexedTable> table = BuildExactTable(picture);
    if (!table)
        table = BuildOctreeTable(picture, colorTable_);
    colorTable_ = table->colors;
    colorCount_ = RoundedTableSize(table->count);
    transparentIndex_ = table->transparentIndex;
    WriteGifFile(stream, width, height, table->indices);
}

void TFPWriterGIF::WriteGifFile(TStream &stream, int width, int height, const std::vector<uint8_t> &indices) const
{
    stream.SetPosition(0);
    stream.WriteBuffer("GIF89a", 6);
    WriteU16LE(stream, width);
    WriteU16LE(stream, height);
    const int bits = TableBits(colorCount_);
    stream.WriteByte(static_cast<uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
    stream.WriteByte(0); // background index
    stream.WriteByte(0); // aspect ratio not given
    std::vector<uint8_t> table;
    for (int i = 0; i < colorCount_; ++i) {
        const uint32_t rgb = colorTable_[static_cast<size_t>(i)];
        table.insert(table.end(), {Red(rgb), Green(rgb), Blue(rgb)});
    }
    stream.WriteBuffer(table.data(), static_cast<int64_t>(table.size()));

    const bool transparent = transparentIndex_ >= 0;
    const std::array<uint8_t, 8> control{0x21,
                                         0xF9,
                                         4,
                                         static_cast<uint8_t>(transparent ? 1 : 0),
                                         0,
                                         0,
                                         static_cast<uint8_t>(transparent ? transparentIndex_ : 0),
                                         0};
    stream.WriteBuffer(control.data(), static_cast<int64_t>(control.size()));

    stream.WriteByte(0x2C);
    WriteU16LE(stream, 0);
    WriteU16LE(stream, 0);
    WriteU16LE(stream, width);
    WriteU16LE(stream, height);
    stream.WriteByte(0); // no local table, not interlaced

    stream.WriteByte(8); // minimum code size
    WriteGifSubBlocks(stream, CompressIndices(indices));
    stream.WriteByte(0);
    stream.WriteByte(0x3B);
}

void RegisterGifWriter()
{
    ImageHandlerList::Instance().RegisterWriter(
        "GIF Graphics", "gif", [] { return std::unique_ptr<TFPCustomImageWriter>(std::make_unique<TFPWriterGIF>()); });
}
