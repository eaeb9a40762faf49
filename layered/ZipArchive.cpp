/*
 * Reads ZIP archives through libzip from a caller's stream and writes uncompressed ones into
 * memory. The reader hands libzip a StreamSource whose callback answers libzip's commands; the
 * constructor opens the archive and lists its named entries, and Read then pulls one member at a
 * time in blocks. The writer builds the archive in a libzip buffer source and reads the finished
 * bytes back out.
 */
#include "ZipArchive.h"

#include "Exceptions.h"

#include <zip.h>

#include <algorithm>

// libzip reads the archive through this source, which maps its offsets onto the caller's stream
// from the position the archive starts at. Stream failures never cross libzip's C frames: they
// become libzip read errors.
struct ZipArchiveReader::StreamSource {
    TStream &stream;
    int64_t start = 0;
    int64_t length = 0;
    int64_t offset = 0;
    zip_error_t error{};

    // Start and length are fixed here, at the stream's position when the reader is made; a
    // negative Remaining counts as an empty archive.
    explicit StreamSource(TStream &s) : stream(s), start(s.Position()), length(std::max<int64_t>(0, s.Remaining()))
    {
        zip_error_init(&error);
    }
    ~StreamSource() { zip_error_fini(&error); }

    zip_int64_t Command(void *data, zip_uint64_t size, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            offset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return ReadInto(data, size);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *stat = static_cast<zip_stat_t *>(data);
            zip_stat_init(stat);
            stat->size = static_cast<zip_uint64_t>(length);
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, size);
        case ZIP_SOURCE_SEEK: {
            // The helper resolves libzip's seek request against the current offset and the length;
            // a target it rejects is recorded in error.
            const zip_int64_t target = zip_source_seek_compute_offset(
                static_cast<zip_uint64_t>(offset), static_cast<zip_uint64_t>(length), data, size, &error);
            if (target < 0)
                return -1;
            offset = target;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return offset;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    zip_int64_t ReadInto(void *data, zip_uint64_t size)
    {
        // Clamped to what is left: with length 100, offset 90 and a request of 64, wanted is 10;
        // at the end it is 0 and nothing is read.
        const int64_t wanted =
            static_cast<int64_t>(std::min<zip_uint64_t>(size, static_cast<zip_uint64_t>(length - offset)));
        try {
            // Positioned before every read, so libzip's seeks, which only move offset, take effect
            // here.
            stream.SetPosition(start + offset);
            const int64_t got = wanted > 0 ? stream.Read(data, wanted) : 0;
            offset += got;
            return got;
        } catch (const std::exception &) {
            zip_error_set(&error, ZIP_ER_READ, 0);
            return -1;
        }
    }

    static zip_int64_t Callback(void *self, void *data, zip_uint64_t size, zip_source_cmd_t command)
    {
        return static_cast<StreamSource *>(self)->Command(data, size, command);
    }
};

namespace {

[[noreturn]] void RaiseZipError(zip_error_t &error)
{
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw Exception(text);
}

// Inflating a member a block at a time lets a member that ends early, or a forged size, cost only
// what really arrives.
constexpr uint64_t ReadBlockSize = 1 << 16;

} // namespace

ZipArchiveReader::ZipArchiveReader(TStream &stream) : source_(std::make_unique<StreamSource>(stream))
{
    zip_error_t error;
    zip_error_init(&error);
    // The callback gets source_ as its self pointer, so source_ must outlive the archive, which
    // the member order and the destructor keep.
    zip_source_t *source = zip_source_function_create(&StreamSource::Callback, source_.get(), &error);
    if (!source)
        RaiseZipError(error);
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_) {
        zip_source_free(source);
        RaiseZipError(error);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    uint64_t compressedTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // Entries libzip cannot stat or that carry no name are left out, so Entries may hold fewer
        // than zip_get_num_entries counts, and index keeps libzip's numbering.
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        const uint64_t compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        entries_.push_back(
            {stat.name, static_cast<uint64_t>(i), (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0, compressedSize});
        // Entries sharing their compressed bytes would inflate the same data once per entry.
        compressedTotal += std::min(compressedSize, ArchiveSize());
        // Each term is at most ArchiveSize, so the sum cannot overflow before the check: for a
        // 1000-byte archive whose two entries declare 600 compressed bytes each, the total reaches
        // 1200 and the archive is refused.
        if (compressedTotal > ArchiveSize()) {
            // A throwing constructor runs no destructor, so the archive is discarded here and
            // source_ is then freed by its unique_ptr.
            zip_discard(archive_);
            archive_ = nullptr;
            zip_error_init_with_code(&error, ZIP_ER_INCONS);
            RaiseZipError(error);
        }
    }
}

uint64_t ZipArchiveReader::ArchiveSize() const
{
    return static_cast<uint64_t>(source_->length);
}

ZipArchiveReader::~ZipArchiveReader()
{
    if (archive_)
        zip_discard(archive_);
}

std::vector<uint8_t> ZipArchiveReader::Read(const Entry &entry, uint64_t limit) const
{
    zip_file_t *file = zip_fopen_index(archive_, entry.index, 0);
    if (!file)
        throw Exception(zip_strerror(archive_));
    const uint64_t wanted = std::min(limit, entry.size);
    std::vector<uint8_t> bytes;
    while (bytes.size() < wanted) {
        const size_t filled = bytes.size();
        // The buffer grows by at most ReadBlockSize per step: a member declaring 1 GB whose data
        // ends after 10 KB costs one 64 KiB block, trimmed back to 10 KB.
        bytes.resize(filled + std::min(wanted - filled, ReadBlockSize));
        const zip_int64_t got = zip_fread(file, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            const std::string text = zip_file_strerror(file);
            zip_fclose(file);
            throw Exception(text);
        }
        bytes.resize(filled + static_cast<size_t>(got));
        // Zero means the member ended before its declared size; the shorter bytes are returned as
        // they are.
        if (got == 0)
            break;
    }
    zip_fclose(file);
    return bytes;
}

std::vector<uint8_t> WriteStoredZipArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        RaiseZipError(error);
    // The archive frees its source when closed; kept, the buffer then still holds the written bytes.
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        RaiseZipError(error);
    }
    // Every failure after the open goes through here: the archive is dropped and the kept buffer,
    // which discarding leaves alive, is freed too.
    const auto fail = [&](const std::string &text) {
        zip_discard(archive);
        zip_source_free(buffer);
        zip_error_fini(&error);
        throw Exception(text);
    };
    for (const auto &[name, content] : members) {
        // With freep 0 libzip does not take the content; members keeps it alive until zip_close
        // writes it.
        zip_source_t *data = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!data)
            fail(zip_strerror(archive));
        const zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            fail(zip_strerror(archive));
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
            fail(zip_strerror(archive));
    }
    // A failed close leaves the archive open, which fail then discards.
    if (zip_close(archive) != 0)
        fail(zip_strerror(archive));

    std::vector<uint8_t> bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        const zip_int64_t got = zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
        // A failed read leaves bytes empty, which the check below turns into an error.
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    if (bytes.empty())
        throw Exception("The archive could not be written");
    return bytes;
}
