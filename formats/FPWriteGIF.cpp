#include "FPWriteGIF.h"

#include "BGRABitmap.h"
#include "ByteWriter.h"
#include "ColorOctree.h"
#include "Exceptions.h"
#include "GifLzw.h"
#include "ImageHandlerList.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace {

using namespace ColorReduction;

constexpr int MaxGifSide = 65535;
constexpr int MaxTableSize = 256;
// Above every RGB value: the key all fully transparent pixels share.
constexpr uint32_t TransparentKey = 0x1000000;

// The picture a row at a time as one key per pixel: its RGB, or TransparentKey when fully transparent.
class KeyRows {
public:
    explicit KeyRows(const TFPCustomImage &image)
        : image_(image), bitmap_(dynamic_cast<const TBGRABitmap *>(&image)), keys_(static_cast<size_t>(image.Width()))
    {
    }

    int Height() const { return image_.Height(); }

    const std::vector<uint32_t> &Row(int y)
    {
        for (int x = 0; x < image_.Width(); ++x) {
            const TFPColor color = bitmap_ ? BGRAToFPColor(bitmap_->ScanLine(y)[x]) : image_.GetColor(x, y);
            const uint32_t rgb = Rgb(color.red >> 8, color.green >> 8, color.blue >> 8);
            keys_[static_cast<size_t>(x)] = (color.alpha >> 8) != 0 ? rgb : TransparentKey;
            if ((color.alpha >> 8) == 0 && !hasTransparent_) {
                hasTransparent_ = true;
                transparentRgb_ = rgb;
            }
        }
        return keys_;
    }

    bool HasTransparent() const { return hasTransparent_; }
    // RGB of the first fully transparent pixel read, the colour the reserved entry carries.
    uint32_t TransparentRgb() const { return transparentRgb_; }

private:
    const TFPCustomImage &image_;
    const TBGRABitmap *bitmap_;
    std::vector<uint32_t> keys_;
    bool hasTransparent_ = false;
    uint32_t transparentRgb_ = 0;
};

// A colour table: exact, with the index of each key, or reduced, its first opaqueCount entries the colours
// that opaque pixels map to.
struct ColorTable {
    std::array<uint32_t, MaxTableSize> colors{};
    int count = 0;
    int transparentIndex = -1;
    std::optional<std::unordered_map<uint32_t, uint8_t>> exactIndexOf;
    int opaqueCount = 0;
};

// The table index of each key, remembering the last key for runs of equal pixels.
class KeyIndexer {
public:
    explicit KeyIndexer(const ColorTable &table) : table_(table)
    {
        if (!table.exactIndexOf)
            nearest_ = std::make_unique<TruncatedColorLookup>(table_.colors.data(), table_.opaqueCount);
    }

    uint8_t operator()(uint32_t key)
    {
        if (key != cachedKey_) {
            cachedKey_ = key;
            cachedIndex_ = Lookup(key);
        }
        return cachedIndex_;
    }

private:
    uint8_t Lookup(uint32_t key)
    {
        if (table_.exactIndexOf)
            return table_.exactIndexOf->at(key);
        return key == TransparentKey ? static_cast<uint8_t>(table_.transparentIndex) : nearest_->IndexOf(key);
    }

    const ColorTable &table_;
    std::unique_ptr<TruncatedColorLookup> nearest_;
    uint32_t cachedKey_ = ~0u;
    uint8_t cachedIndex_ = 0;
};

// Distinct entries in order of first occurrence, the reserved transparent entry among them; nothing when
// the picture needs more than 255. Reads every row, so `rows` knows afterwards whether any pixel is
// fully transparent.
std::optional<ColorTable> BuildExactTable(KeyRows &rows)
{
    ColorTable table;
    std::unordered_map<uint32_t, uint8_t> indexOf;
    bool exact = true;
    uint32_t lastKey = ~0u;
    for (int y = 0; y < rows.Height(); ++y) {
        for (const uint32_t key : rows.Row(y)) {
            if (!exact || key == lastKey)
                continue;
            lastKey = key;
            if (indexOf.contains(key))
                continue;
            if (table.count == MaxTableSize - 1) {
                exact = false;
                continue;
            }
            indexOf.emplace(key, static_cast<uint8_t>(table.count));
            table.colors[static_cast<size_t>(table.count)] = key == TransparentKey ? rows.TransparentRgb() : key;
            ++table.count;
        }
    }
    if (!exact)
        return std::nullopt;
    if (rows.HasTransparent())
        table.transparentIndex = indexOf.at(TransparentKey);
    table.count = MaxTableSize;
    table.exactIndexOf = std::move(indexOf);
    return table;
}

// At most 256 entries: the octree's colours, then the reserved transparent entry.
ColorTable BuildOctreeTable(KeyRows &rows, const std::array<uint32_t, MaxTableSize> &previous)
{
    const bool hasTransparent = rows.HasTransparent();
    const uint32_t transparentRgb = rows.TransparentRgb();
    const int leafLimit = MaxTableSize - (hasTransparent ? 1 : 0);
    ColorOctree octree;
    for (int y = 0; y < rows.Height(); ++y) {
        for (const uint32_t key : rows.Row(y)) {
            if (key == TransparentKey)
                continue;
            octree.Add(key);
            while (octree.LeafCount() > leafLimit)
                octree.Reduce();
        }
    }
    ColorTable table;
    table.colors = previous;
    for (const uint32_t color : octree.Colors())
        table.colors[static_cast<size_t>(table.count++)] = color;
    table.opaqueCount = table.count;
    if (hasTransparent) {
        table.transparentIndex = table.count;
        table.colors[static_cast<size_t>(table.count++)] = transparentRgb;
    }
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

// LZW with a minimum code size of 8, each string extending the last code written. Indices arrive a row at a
// time and the codes leave as sub-blocks once they fill one.
class IndexCompressor {
public:
    explicit IndexCompressor(TStream &stream) : stream_(stream) {}

    void Add(std::span<const uint8_t> indices)
    {
        for (const uint8_t index : indices)
            Add(index);
        packer_.WriteFullSubBlocks(stream_);
    }

    // The string being extended, the end code and the last, partly filled sub-block.
    void Finish()
    {
        if (current_ >= 0)
            packer_.Write(current_, width_);
        packer_.Write(EndCode, width_);
        WriteGifSubBlocks(stream_, packer_.Finish());
    }

private:
    static constexpr int ClearCode = 256;
    static constexpr int EndCode = 257;
    static constexpr int FirstFreeCode = 258;
    static constexpr int MaxCodeCount = 4096;

    void Add(uint8_t index)
    {
        if (!started_) {
            started_ = true;
            packer_.Write(ClearCode, width_);
            StartTable(index);
            return;
        }
        if (current_ >= 0) {
            const int extended = strings_.Find(current_, index);
            if (extended >= 0) {
                current_ = extended;
                return;
            }
            packer_.Write(current_, width_);
            if (full_) {
                packer_.Write(ClearCode, width_);
                StartTable(index);
                return;
            }
            lastWritten_ = current_;
        }
        // The index starts a new string.
        current_ = index;
        strings_.Add(lastWritten_, index, nextCode_++);
        if (nextCode_ == MaxCodeCount)
            full_ = true;
        else if ((1 << width_) < nextCode_)
            ++width_;
    }

    // A new table's first index is written at once.
    void StartTable(uint8_t first)
    {
        strings_.Clear();
        width_ = 9;
        nextCode_ = FirstFreeCode;
        full_ = false;
        packer_.Write(first, width_);
        lastWritten_ = first;
        current_ = -1;
    }

    TStream &stream_;
    GifCodePacker packer_;
    GifStringTable strings_;
    bool started_ = false;
    int width_ = 9;
    int nextCode_ = FirstFreeCode;
    bool full_ = false;
    int lastWritten_ = 0;
    // The string being extended, -1 right after a table's first index.
    int current_ = -1;
};

} // namespace

void TFPWriterGIF::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    const int width = image.Width();
    const int height = image.Height();
    if (width <= 0 || height <= 0)
        throw FPImageException("GIF format: cannot write a picture without pixels");
    if (width > MaxGifSide || height > MaxGifSide)
        throw FPImageException("GIF format: a picture wider or taller than 65535 pixels does not fit a GIF file");

    // The picture is read again for each step, a row at a time, so writing needs no copy of it.
    KeyRows rows(image);
    std::optional<ColorTable> table = BuildExactTable(rows);
    if (!table)
        table = BuildOctreeTable(rows, colorTable_);
    colorTable_ = table->colors;
    colorCount_ = RoundedTableSize(table->count);
    transparentIndex_ = table->transparentIndex;

    WriteHeaders(stream, width, height);
    stream.WriteByte(8); // minimum code size
    IndexCompressor compressor(stream);
    KeyIndexer indexOf(*table);
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const std::vector<uint32_t> &keys = rows.Row(y);
        std::transform(keys.begin(), keys.end(), indices.begin(), std::ref(indexOf));
        compressor.Add(indices);
    }
    compressor.Finish();
    stream.WriteByte(0);
    stream.WriteByte(0x3B);
}

void TFPWriterGIF::WriteHeaders(TStream &stream, int width, int height) const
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
}

void RegisterGifWriter()
{
    ImageHandlerList::Instance().RegisterWriter(
        "GIF Graphics", "gif", [] { return std::unique_ptr<TFPCustomImageWriter>(std::make_unique<TFPWriterGIF>()); });
}
