#include "Streams.h"

#include "Exceptions.h"
#include "TextConversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

// A read from bytes in memory at `position`, which may lie past their end.
int64_t ReadFromBytes(std::span<const uint8_t> bytes, int64_t &position, void *buffer, int64_t count)
{
    const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(bytes.size()) - position);
    const int64_t n = std::clamp<int64_t>(count, 0, available);
    if (n > 0)
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
    position += n;
    return n;
}

} // namespace

void TStream::ReadBuffer(void *buffer, int64_t count)
{
    if (count > 0 && Read(buffer, count) != count)
        throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void *buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EStreamError(WriteFailure());
}

std::string TStream::WriteFailure() const
{
    return "Stream write error";
}

uint8_t TStream::ReadByte()
{
    uint8_t value = 0;
    ReadBuffer(&value, 1);
    return value;
}

void TStream::WriteByte(uint8_t value)
{
    WriteBuffer(&value, 1);
}

std::vector<uint8_t> TStream::ReadAll(int64_t limit)
{
    int64_t count = std::max<int64_t>(0, Remaining());
    if (limit >= 0)
        count = std::min(count, limit);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    bytes.resize(static_cast<size_t>(Read(bytes.data(), count)));
    return bytes;
}

void TStream::CopyFrom(TStream &source, int64_t count)
{
    std::vector<uint8_t> chunk(64 * 1024);
    while (count > 0) {
        const int64_t part = std::min<int64_t>(count, static_cast<int64_t>(chunk.size()));
        source.ReadBuffer(chunk.data(), part);
        WriteBuffer(chunk.data(), part);
        count -= part;
    }
}

int64_t TMemoryStream::Read(void *buffer, int64_t count)
{
    return ReadFromBytes(data_, position_, buffer, count);
}

int64_t TMemoryStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const int64_t end = position_ + count;
    if (end > Size())
        data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
    position_ = std::min(position_, Size());
}

int64_t TReadOnlyMemoryStream::Read(void *buffer, int64_t count)
{
    return ReadFromBytes(bytes_, position_, buffer, count);
}

void TReadOnlyMemoryStream::SetSize(int64_t)
{
    throw EStreamError("Stream is read-only");
}

namespace {

// Opening a pipe for reading waits for a writer, and for writing fails without a reader, unless the open
// does not block; the descriptor blocks again once the file is known to be a regular one.
int OpenWithoutWaiting(const std::string &fileName, int flags)
{
    const int fd = ::open(fileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Why a file is no file to read or write, or nothing.
const char *NotARegularFile(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return "Is a directory";
    if (!S_ISREG(info.st_mode))
        return "Not a regular file";
    return nullptr;
}

} // namespace

// A path named by default is shown as names are (FileNameBytesAsShown), so that its controls cannot turn the
// message around.
void RequireRegularFile(const std::string &fileName, const std::string &shownName)
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) == 0)
        if (const char *reason = NotARegularFile(info))
            throw EFOpenError("Unable to open file \"" +
                              (shownName.empty() ? FileNameBytesAsShown(fileName) : shownName) + "\": " + reason);
}

TFileStream::TFileStream(const std::string &fileName, TFileMode mode, const std::string &shownName)
    : fileName_(fileName), shownName_(shownName.empty() ? FileNameBytesAsShown(fileName) : shownName)
{
    const bool create = mode == TFileMode::fmCreate;
    const std::string failure = (create ? "Unable to create file \"" : "Unable to open file \"") + shownName_ + "\": ";
    const auto raise = [&](const std::string &reason) {
        if (create)
            throw EFCreateError(failure + reason);
        throw EFOpenError(failure + reason);
    };
    // A device is not even opened: opening some has effects of its own.
    struct stat info {};
    if (::stat(fileName.c_str(), &info) == 0)
        if (const char *reason = NotARegularFile(info))
            raise(reason);
    switch (mode) {
    case TFileMode::fmOpenRead:
        fd_ = OpenWithoutWaiting(fileName, O_RDONLY);
        break;
    case TFileMode::fmOpenReadWrite:
        fd_ = OpenWithoutWaiting(fileName, O_RDWR);
        break;
    case TFileMode::fmCreate:
        // Truncated only once it is known to be a regular file: a device is never emptied.
        fd_ = OpenWithoutWaiting(fileName, O_RDWR | O_CREAT);
        break;
    }
    if (fd_ < 0)
        raise(std::strerror(errno));
    // The name may have changed hands since the look above.
    const char *reason = ::fstat(fd_, &info) != 0 ? std::strerror(errno) : NotARegularFile(info);
    if (reason) {
        const std::string text = reason;
        ::close(fd_);
        fd_ = -1;
        raise(text);
    }
    if (create && ::ftruncate(fd_, 0) != 0) {
        const std::string text = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        raise(text);
    }
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t TFileStream::Read(void *buffer, int64_t count)
{
    int64_t done = 0;
    auto *out = static_cast<uint8_t *>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done), position_ + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    position_ += done;
    return done;
}

int64_t TFileStream::Write(const void *buffer, int64_t count)
{
    int64_t done = 0;
    const auto *in = static_cast<const uint8_t *>(buffer);
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, in + done, static_cast<size_t>(count - done), position_ + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            writeError_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    position_ += done;
    return done;
}

int64_t TFileStream::Size() const
{
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

void TFileStream::SetSize(int64_t newSize)
{
    if (::ftruncate(fd_, std::max<int64_t>(0, newSize)) != 0)
        throw EStreamError("Unable to resize file \"" + shownName_ + "\": " + std::strerror(errno));
    position_ = std::min(position_, newSize);
}

int64_t TFileStream::Position() const
{
    return position_;
}

void TFileStream::SetPosition(int64_t position)
{
    position_ = position < 0 ? 0 : position;
}

void TFileStream::Flush()
{
    if (::fsync(fd_) != 0 && errno != EINVAL)
        throw EStreamError("Unable to write file \"" + shownName_ + "\": " + std::strerror(errno));
}

// Names the file and the system's reason, "No space left on device" on a full disk.
std::string TFileStream::WriteFailure() const
{
    return "Unable to write file \"" + shownName_ + "\": " + std::strerror(writeError_ ? writeError_ : EIO);
}

void RequireInStream(uint64_t bytes, const TStream &stream)
{
    if (bytes > static_cast<uint64_t>(std::max<int64_t>(0, stream.Remaining())))
        throw EStreamError("Stream read error");
}

std::span<const uint8_t> BytesInMemory(const TStream &stream)
{
    // A stream made from a memory stream may read its own way, so its bytes are taken through its reads.
    if (typeid(stream) != typeid(TMemoryStream) || stream.Position() >= stream.Size())
        return {};
    const auto &memory = static_cast<const TMemoryStream &>(stream);
    return std::span<const uint8_t>(memory.Bytes()).subspan(static_cast<size_t>(memory.Position()));
}

StreamBytes::StreamBytes(TStream &stream, int64_t limit)
{
    int64_t count = std::max<int64_t>(0, stream.Remaining());
    if (limit >= 0)
        count = std::min(count, limit);
    if (count == 0)
        return;
    if (const std::span<const uint8_t> inMemory = BytesInMemory(stream); !inMemory.empty()) {
        bytes_ = inMemory.first(static_cast<size_t>(count));
        stream.Seek(count);
        return;
    }
    owned_.reset(new uint8_t[static_cast<size_t>(count)]);
    bytes_ = std::span<const uint8_t>(owned_.get(),
                                      static_cast<size_t>(std::max<int64_t>(0, stream.Read(owned_.get(), count))));
}
