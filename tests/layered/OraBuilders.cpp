/*
 * Builds ZIP and OpenRaster archives in memory for the tests, reads them back, and compares
 * pictures. Well-formed archives are written by libzip into a buffer source that is kept alive
 * past zip_close so its bytes can be copied out. Reading goes through ForEachZipEntry, which
 * visits entries in directory order. RawZip lays out ZIP records by hand, and PutEntryFields
 * supplies the fields shared by local headers and central-directory records, so an entry can
 * declare a size its data lacks. Load, Decoded and PngOf each call RegisterAll first, so the
 * format registry is filled before any reader or writer is looked up.
 */
#include "OraBuilders.h"

#include "LittleEndianBytes.h"
#include "RegisterFormats.h"
#include "RegisterLayeredFormats.h"
#include "Streams.h"
#include "UniversalDrawer.h"

#include <zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace oratest {

Bytes TextBytes(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

Bytes ZipArchive(const Members &members)
{
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source starts empty and receives the whole archive when zip_close writes it.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close would otherwise free this source with the archive, and the written bytes could no
    // longer be read back below.
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error(zip_error_strerror(&error));
    for (const auto &[name, content] : members) {
        // With freep 0, libzip neither copies nor frees the content. It reads the content only
        // when zip_close writes, so every member's bytes must stay alive until then; the caller's
        // `members` does.
        zip_source_t *data = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // Only a member named exactly "mimetype" is stored. Every other member is deflated,
        // whatever its content.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 name == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error(zip_strerror(archive));
    // After close, the source's size is the length of the finished archive, so one read fills
    // `bytes` completely.
    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    Bytes bytes(stat.size);
    zip_source_open(buffer);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    // Drops the reference taken by zip_source_keep, which is the last one.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

namespace {

// Calls `visit(archive, index, stat)` for every entry of the archive, in order, through libzip.
template <typename Visit> void ForEachZipEntry(const Bytes &file, Visit visit)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the caller's bytes in place, so `file` must outlive the archive;
    // zip_discard below ends that use.
    zip_source_t *source = zip_source_buffer_create(file.data(), file.size(), 0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive)
        throw std::runtime_error(zip_error_strerror(&error));
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        visit(archive, static_cast<zip_uint64_t>(i), stat);
    }
    // Closes the archive without writing, since it was opened read-only.
    zip_discard(archive);
    zip_error_fini(&error);
}

} // namespace

Members ReadZipMembers(const Bytes &file)
{
    Members members;
    ForEachZipEntry(file, [&](zip_t *archive, zip_uint64_t index, const zip_stat_t &stat) {
        // stat.size is the uncompressed size, so zip_fread inflates the member straight into a
        // buffer of exactly that length.
        Bytes content(stat.size);
        zip_file_t *member = zip_fopen_index(archive, index, 0);
        zip_fread(member, content.data(), content.size());
        zip_fclose(member);
        // Duplicate names are kept as separate members in archive order.
        members.push_back({stat.name, content});
    });
    return members;
}

std::vector<uint16_t> ZipMethods(const Bytes &file)
{
    std::vector<uint16_t> methods;
    ForEachZipEntry(file, [&](zip_t *, zip_uint64_t, const zip_stat_t &stat) { methods.push_back(stat.comp_method); });
    return methods;
}

Bytes OraArchive(const std::string &stackXml, const Members &members)
{
    // "mimetype" comes first and "stack.xml" second, then the caller's members in their own order;
    // ZipArchive stores "mimetype" and deflates the rest.
    Members all{{"mimetype", TextBytes("image/openraster")}, {"stack.xml", TextBytes(stackXml)}};
    all.insert(all.end(), members.begin(), members.end());
    return ZipArchive(all);
}

const Bytes &Member(const Members &members, const std::string &name)
{
    // With duplicate names, the first match wins.
    for (const auto &member : members)
        if (member.first == name)
            return member.second;
    // A function-local static, so the returned reference stays valid after return. ADD_FAILURE is
    // non-fatal, so the test goes on with empty content.
    static const Bytes none;
    ADD_FAILURE() << "no member " << name;
    return none;
}

Bytes PngOf(const TBGRABitmap &picture)
{
    RegisterAll();
    // The writer gets a copy, leaving the caller's picture untouched.
    TBGRABitmap copy = picture;
    TMemoryStream stream;
    TUniversalDrawer::SaveToStreamInPngFormat(copy, stream);
    return stream.Bytes();
}

TBGRABitmap Decoded(const Bytes &file)
{
    RegisterAll();
    TMemoryStream stream(file);
    TBGRABitmap picture;
    // The reader is chosen by the file's content, which works only because RegisterAll has filled
    // the registry.
    TUniversalDrawer::LoadFromStream(picture, stream);
    return picture;
}

void RegisterAll()
{
    // A static local is initialised once, even with several threads. The comma expression runs
    // both registrations in order and yields true, so later calls do nothing.
    static const bool registered = (RegisterImageFormats(), RegisterLayeredFormats(), true);
    (void)registered;
}

std::unique_ptr<TBGRAOpenRasterDocument> Load(const Bytes &file)
{
    RegisterAll();
    TMemoryStream stream(file);
    auto document = std::make_unique<TBGRAOpenRasterDocument>();
    document->LoadFromStream(stream);
    return document;
}

Bytes Saved(TBGRAOpenRasterDocument &document)
{
    TMemoryStream stream;
    document.SaveToStream(stream);
    return stream.Bytes();
}

namespace {

int LargestChannelDifference(TBGRAPixel p, TBGRAPixel q)
{
    // Absolute difference per channel, then the largest of the four. For example, (10,20,30,255)
    // against (12,15,30,250) gives max(2,5,0,5) = 5.
    return std::max(
        {std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue), std::abs(p.alpha - q.alpha)});
}

} // namespace

bool SamePixels(const TBGRABitmap &a, const TBGRABitmap &b)
{
    // Sizes are checked first so std::equal never reads past the end of b's data; equality is
    // exact, byte for byte.
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Data(), a.Data() + a.PixelCount(), b.Data());
}

int LargestChannelDifference(const TBGRABitmap &a, const TBGRABitmap &b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        throw std::invalid_argument("pictures of different sizes");
    // Pictures with no pixels give 0.
    int largest = 0;
    for (size_t i = 0; i < a.PixelCount(); ++i)
        largest = std::max(largest, LargestChannelDifference(a.Data()[i], b.Data()[i]));
    return largest;
}

int LargestChannelDifference(const TBGRABitmap &a, const TBGRABitmap &b, TPoint origin, int side)
{
    // Pixels are not bounds-checked, so the square must lie inside both pictures. A side of 0 or
    // less gives 0.
    int largest = 0;
    for (int y = origin.Y; y < origin.Y + side; ++y)
        for (int x = origin.X; x < origin.X + side; ++x)
            largest = std::max(largest, LargestChannelDifference(a.GetPixelAt(x, y), b.GetPixelAt(x, y)));
    return largest;
}

namespace {

// Local headers and central-directory records share this run of fields. The compressed size is the
// real length of `data`, while the uncompressed size is `declaredSize`, which tests may set to
// anything.
void PutEntryFields(Bytes &out, const RawEntry &e)
{
    PutU16(out, 20); // version needed
    PutU16(out, 0);  // flags
    PutU16(out, e.method);
    PutU32(out, 0); // time and date
    PutU32(out, e.crc);
    PutU32(out, static_cast<uint32_t>(e.data.size()));
    PutU32(out, e.declaredSize);
    PutU16(out, static_cast<uint32_t>(e.name.size()));
    PutU16(out, 0); // extra field
}

uint32_t Crc(const Bytes &content)
{
    // zlib's crc32 seeded with 0 is the CRC-32 that ZIP records hold.
    return static_cast<uint32_t>(crc32(0, content.data(), static_cast<uInt>(content.size())));
}

} // namespace

Bytes RawZip(const std::vector<RawEntry> &entries, const std::vector<std::pair<std::string, size_t>> &aliases)
{
    Bytes out, directory;
    std::vector<uint32_t> offsets;
    // The entry is taken by value, so renaming it for an alias leaves the caller's entry and the
    // entry's own record unchanged.
    const auto putDirectoryRecord = [&](RawEntry e, const std::string &name, uint32_t offset) {
        e.name = name;
        PutU32(directory, 0x02014B50);
        PutU16(directory, 20); // version made by
        PutEntryFields(directory, e);
        PutU16(directory, 0); // comment
        PutU16(directory, 0); // disk
        PutU16(directory, 0); // internal attributes
        PutU32(directory, 0); // external attributes
        PutU32(directory, offset);
        directory.insert(directory.end(), name.begin(), name.end());
    };
    for (const RawEntry &e : entries) {
        // Each local header's offset is recorded before it is written, so its own directory record
        // and any alias can point at it.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        PutU32(out, 0x04034B50);
        PutEntryFields(out, e);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
        putDirectoryRecord(e, e.name, offsets.back());
    }
    for (const auto &[name, index] : aliases)
        putDirectoryRecord(entries[index], name, offsets[index]);
    // The end record holds 16-bit counts.
    const auto records = static_cast<uint16_t>(entries.size() + aliases.size());
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    // End of central directory: disk numbers 0, the record count twice (this disk and in total),
    // the directory's size and offset, then an empty comment.
    PutU32(out, 0x06054B50);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, records);
    PutU16(out, records);
    PutU32(out, static_cast<uint32_t>(directory.size()));
    PutU32(out, directoryOffset);
    PutU16(out, 0);
    return out;
}

RawEntry StoredEntry(const std::string &name, const Bytes &content)
{
    // Method 0, with a CRC and size that match the content.
    return {name, 0, content, Crc(content), static_cast<uint32_t>(content.size())};
}

RawEntry DeflatedEntry(const std::string &name, const Bytes &content)
{
    z_stream z{};
    // Level 9 with windowBits -15 gives raw deflate without a zlib header or trailer, which is the
    // form ZIP method 8 holds.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is large enough that a single Z_FINISH call completes the stream.
    Bytes packed(deflateBound(&z, static_cast<uLong>(content.size())));
    z.next_in = const_cast<Bytes::value_type *>(content.data());
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes deflate produced.
    packed.resize(z.total_out);
    deflateEnd(&z);
    // Method 8, with the CRC and size of the uncompressed content, not of the packed bytes.
    return {name, 8, packed, Crc(content), static_cast<uint32_t>(content.size())};
}

TBGRABitmap Pattern(int width, int height, int seed, bool translucent, int low, int high)
{
    TBGRABitmap bitmap(width, height);
    // Values are low plus a remainder modulo span, so they stay in [low, high]. With low 0 and
    // high 255, span is 256; at x=1, y=0, seed=0, channel 0 is 37 % 256 = 37.
    const int span = high - low + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto v = [&](int k) {
                // `k` gives each channel its own slope, so the three colour channels differ.
                return static_cast<uint8_t>(low + (x * (37 + k) + y * (91 + seed) + k * seed) % span);
            };
            // Alpha takes one of four levels: 0, 85, 170 or 255. At x=1, y=0, seed=0, 53 % 4 = 1
            // gives 85.
            const uint8_t alpha = translucent ? static_cast<uint8_t>((x * 53 + y * 29 + seed) % 4 * 85) : 255;
            bitmap.SetPixelAt(x, y, BGRA(v(0), v(1), v(2), alpha));
        }
    return bitmap;
}

} // namespace oratest
