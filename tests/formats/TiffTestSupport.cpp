/*
 * Test helpers for TIFF decoding: TiffBuilder collects entries per directory and lays them out as
 * a classic TIFF byte stream, so tests can make valid, odd or damaged files. Build writes each
 * directory's chunk data first, then any value longer than four bytes, then the entry table and a
 * zero next-directory pointer. Once every directory has a position, it patches the header's
 * first-directory offset and the chain pointers. DecodeTiff and DecodeFailure run the program's
 * reader on such bytes, and LibTiffRGBA gives libtiff's decode of a file as a reference.
 * MaxPremultipliedDifference and the orientation helpers then compare pictures.
 */
#include "TiffTestSupport.h"

#include "BGRAReadTiff.h"
#include "Streams.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <tiffio.h>

namespace tifftest {

// Each value becomes `size` bytes in the builder's byte order, and only its low `size` bytes are
// kept. For example, 0x1234 with size 2 gives 12 34 big-endian and 34 12 little-endian.
std::vector<uint8_t> TiffBuilder::Encode(const std::vector<uint32_t> &values, unsigned size) const
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : values)
        for (unsigned i = 0; i < size; ++i) {
            const unsigned shift = bigEndian_ ? 8 * (size - 1 - i) : 8 * i;
            bytes.push_back(static_cast<uint8_t>(v >> shift));
        }
    return bytes;
}

TiffBuilder &TiffBuilder::Entry(uint16_t tag, FieldType type, const std::vector<uint32_t> &values)
{
    // Only SHORT and LONG get their real widths; every other type packs one byte per value.
    const unsigned size = type == SHORT ? 2 : type == LONG ? 4 : 1;
    return Raw(tag, type, static_cast<uint32_t>(values.size()), Encode(values, size));
}

TiffBuilder &TiffBuilder::Ascii(uint16_t tag, const std::string &text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return Raw(tag, ASCII, static_cast<uint32_t>(bytes.size()), bytes);
}

TiffBuilder &TiffBuilder::Rational(uint16_t tag, uint32_t numerator, uint32_t denominator)
{
    // Two LONGs make eight bytes with count 1, so Build always stores a rational outside the
    // entry.
    return Raw(tag, RATIONAL, 1, Encode({numerator, denominator}, 4));
}

TiffBuilder &TiffBuilder::Raw(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t> &bytes)
{
    // The entry goes to the directory now being filled, which always exists because directories_
    // starts with one. A chunkList of -1 marks bytes that are written as given.
    directories_.back().entries.push_back({tag, type, count, bytes, -1});
    return *this;
}

TiffBuilder &TiffBuilder::Chunks(const std::vector<std::vector<uint8_t>> &chunks, uint16_t offsetsTag,
                                 uint16_t countsTag)
{
    Directory &dir = directories_.back();
    dir.chunkLists.push_back(chunks);
    const int list = static_cast<int>(dir.chunkLists.size()) - 1;
    // The offsets entry carries no bytes, only the index of its chunk list, because the offsets
    // are known only once Build has placed the chunks.
    dir.entries.push_back({offsetsTag, LONG, static_cast<uint32_t>(chunks.size()), {}, list});
    std::vector<uint32_t> counts;
    for (const auto &chunk : chunks)
        counts.push_back(static_cast<uint32_t>(chunk.size()));
    // The counts entry is added right after the offsets entry, so both share the place where
    // Chunks was called.
    return Entry(countsTag, LONG, counts);
}

TiffBuilder &TiffBuilder::Basic(uint32_t width, uint32_t height, const std::vector<uint32_t> &bits,
                                uint32_t photometric)
{
    Long(256, width);
    Long(257, height);
    Entry(258, SHORT, bits);
    Short(262, photometric);
    return *this;
}

TiffBuilder &TiffBuilder::NextDirectory()
{
    directories_.emplace_back();
    return *this;
}

TiffBuilder &TiffBuilder::LoopBackTo(size_t index)
{
    loopTarget_ = static_cast<int>(index);
    return *this;
}

std::vector<uint8_t> TiffBuilder::Build() const
{
    std::vector<uint8_t> out;
    const auto put = [&](const std::vector<uint8_t> &bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    const auto align = [&] {
        if (out.size() % 2)
            out.push_back(0);
    };
    out = {static_cast<uint8_t>(bigEndian_ ? 'M' : 'I'), static_cast<uint8_t>(bigEndian_ ? 'M' : 'I')};
    put(Encode({42}, 2));
    put(Encode({0}, 4));
    std::vector<size_t> directoryAt;
    std::vector<size_t> nextPointerAt;
    // Each directory is taken by copy, so sorting here leaves the builder unchanged and Build
    // stays const. stable_sort keeps duplicate tags in the order they were added.
    for (Directory dir : directories_) {
        if (!keepOrder_)
            std::stable_sort(dir.entries.begin(), dir.entries.end(),
                             [](const PendingEntry &a, const PendingEntry &b) { return a.tag < b.tag; });
        // Chunk data first, so the offset tables know where it lies.
        std::vector<std::vector<uint32_t>> chunkOffsets;
        for (const auto &list : dir.chunkLists) {
            chunkOffsets.emplace_back();
            for (const auto &chunk : list) {
                // Each chunk starts at the current end of the output. align pads it to an even
                // length, so the next chunk also starts on an even offset.
                chunkOffsets.back().push_back(static_cast<uint32_t>(out.size()));
                put(chunk);
                align();
            }
        }
        std::vector<std::vector<uint8_t>> values;
        std::vector<uint32_t> valueAt;
        for (const PendingEntry &entry : dir.entries) {
            // Offset entries are encoded now from the recorded chunk positions, so a three-chunk
            // list becomes 12 bytes and goes out of line.
            values.push_back(entry.chunkList >= 0 ? Encode(chunkOffsets[entry.chunkList], 4) : entry.bytes);
            valueAt.push_back(0);
            // Values over four bytes are written before the directory at an even offset, and
            // valueAt keeps that offset. Shorter values keep 0 and go inline.
            if (values.back().size() > 4) {
                align();
                valueAt.back() = static_cast<uint32_t>(out.size());
                put(values.back());
            }
        }
        align();
        // The directory itself starts on an even offset after all its data.
        directoryAt.push_back(out.size());
        put(Encode({static_cast<uint32_t>(dir.entries.size())}, 2));
        for (size_t i = 0; i < dir.entries.size(); ++i) {
            const PendingEntry &entry = dir.entries[i];
            put(Encode({entry.tag, entry.type}, 2));
            put(Encode({entry.count}, 4));
            if (values[i].size() > 4) {
                put(Encode({valueAt[i]}, 4));
            } else {
                // Inline values are zero-padded to four bytes. A single SHORT, for example, fills
                // two bytes followed by two zeros.
                std::vector<uint8_t> field = values[i];
                field.resize(4, 0);
                put(field);
            }
        }
        nextPointerAt.push_back(out.size());
        // The next-directory pointer starts as 0, which ends the chain, and is patched below when
        // another directory follows.
        put(Encode({0}, 4));
    }
    const auto patch = [&](size_t at, uint32_t value) {
        const std::vector<uint8_t> bytes = Encode({value}, 4);
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<ptrdiff_t>(at));
    };
    // Offset 4 is the header's first-directory pointer, written as 0 at the start.
    patch(4, static_cast<uint32_t>(directoryAt[0]));
    for (size_t i = 0; i + 1 < directoryAt.size(); ++i)
        patch(nextPointerAt[i], static_cast<uint32_t>(directoryAt[i + 1]));
    // With a loop target set, the last directory points back into the chain instead of ending it.
    if (loopTarget_ >= 0)
        patch(nextPointerAt.back(), static_cast<uint32_t>(directoryAt[static_cast<size_t>(loopTarget_)]));
    return out;
}

TBGRABitmap DecodeTiff(const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    TBGRABitmap bitmap;
    TBGRAReaderTiff reader;
    // The reader fills the bitmap from the in-memory stream, and its exceptions reach the caller.
    reader.ReadImage(&stream, &bitmap);
    return bitmap;
}

std::string DecodeFailure(const std::vector<uint8_t> &bytes)
{
    try {
        DecodeTiff(bytes);
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// Values other than 2 to 8 leave the pixel where it is. For orientations 5 to 8, the turned
// picture is storedHeight wide. For example, orientation 6 with w=4, h=3 sends (0,0) to (2,0).
std::pair<int, int> OrientedPlace(int orientation, int x, int y, int storedWidth, int storedHeight)
{
    const int w = storedWidth, h = storedHeight;
    switch (orientation) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {h - 1 - y, x};
    case 7:
        return {h - 1 - y, w - 1 - x};
    case 8:
        return {y, w - 1 - x};
    default:
        return {x, y};
    }
}

int OrientationMismatches(int orientation, const TBGRABitmap &stored, const TBGRABitmap &turned)
{
    const int w = stored.Width(), h = stored.Height();
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [tx, ty] = OrientedPlace(orientation, x, y, w, h);
            // Each stored pixel is compared with its oriented place in `turned`, so 0 means the
            // whole picture moved as expected.
            mismatches += !(turned.GetPixelAt(tx, ty) == stored.GetPixelAt(x, y));
        }
    return mismatches;
}

RgbaPicture LibTiffRGBA(const std::string &path, int directory)
{
    RgbaPicture picture;
    // Passing nullptr removes libtiff's default handlers, so its errors and warnings print nothing
    // during tests.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (!tif) {
        picture.error = "libtiff cannot open " + path;
        return picture;
    }
    // TIFFRGBAImageOK writes its reason for refusing a directory into this buffer. The buffer is
    // zero-filled so it reads empty if nothing is written.
    char message[1024] = {};
    uint32_t width = 0, height = 0;
    if (TIFFSetDirectory(tif, static_cast<tdir_t>(directory)) && TIFFRGBAImageOK(tif, message) &&
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
        // Widening to size_t before multiplying keeps large dimensions from overflowing 32-bit
        // arithmetic.
        std::vector<uint32_t> raster(size_t{width} * height);
        // Asking for top-left orientation makes row 0 the top row, matching the bitmap's order.
        // The final 0 lets libtiff go on past errors.
        if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            picture.width = static_cast<int>(width);
            picture.height = static_cast<int>(height);
            for (uint32_t v : raster)
                picture.pixels.push_back({static_cast<uint8_t>(TIFFGetR(v)), static_cast<uint8_t>(TIFFGetG(v)),
                                          static_cast<uint8_t>(TIFFGetB(v)), static_cast<uint8_t>(TIFFGetA(v))});
            picture.ok = true;
        } else {
            picture.error = "libtiff cannot decode " + path;
        }
    } else {
        picture.error = std::string("libtiff refuses ") + path + ": " + message;
    }
    TIFFClose(tif);
    return picture;
}

int MaxPremultipliedDifference(const TBGRABitmap &ours, const RgbaPicture &reference)
{
    if (ours.Width() != reference.width || ours.Height() != reference.height)
        return 9999;
    int worst = 0;
    for (size_t i = 0; i < reference.pixels.size(); ++i) {
        const TBGRAPixel a = ours.Data()[i];
        const TBGRAPixel b = reference.pixels[i];
        // Our straight colour is premultiplied by our alpha with rounding. For example, red 200 at
        // alpha 128 gives (25600+127)/255 = 100.
        const auto premultiplied = [&](int v) { return (v * a.alpha + 127) / 255; };
        worst = std::max({worst, std::abs(premultiplied(a.red) - b.red), std::abs(premultiplied(a.green) - b.green),
                          std::abs(premultiplied(a.blue) - b.blue), std::abs(a.alpha - b.alpha)});
    }
    return worst;
}

} // namespace tifftest
