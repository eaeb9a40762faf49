#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Seekable byte stream, the common ground of readers, writers and the load layer.
// Reads return how many bytes arrived; only ReadBuffer and WriteBuffer raise on a short transfer.
class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void *buffer, int64_t count) = 0;
    virtual int64_t Write(const void *buffer, int64_t count) = 0;
    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t newSize) = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t position) = 0;

    int64_t Remaining() const { return Size() - Position(); }
    void Seek(int64_t offset) { SetPosition(Position() + offset); }

    void ReadBuffer(void *buffer, int64_t count);
    void WriteBuffer(const void *buffer, int64_t count);
    uint8_t ReadByte();
    void WriteByte(uint8_t value);

    // Reads at most `limit` bytes from the current position (all that remain when negative).
    std::vector<uint8_t> ReadAll(int64_t limit = -1);
    void CopyFrom(TStream &source, int64_t count);

protected:
    // What WriteBuffer raises when a write falls short.
    virtual std::string WriteFailure() const;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t newSize) override;
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }

    const std::vector<uint8_t> &Bytes() const { return data_; }
    std::vector<uint8_t> &Bytes() { return data_; }
    const uint8_t *Memory() const { return data_.data(); }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

// Reads bytes that live elsewhere, for parsers written against a stream; writing and resizing fail.
class TReadOnlyMemoryStream : public TStream {
public:
    explicit TReadOnlyMemoryStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *, int64_t) override { return 0; }
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    void SetSize(int64_t newSize) override;
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }

private:
    std::span<const uint8_t> bytes_;
    int64_t position_ = 0;
};

enum class TFileMode { fmOpenRead, fmCreate, fmOpenReadWrite };

// Raises EFOpenError naming `shownName` (by default the path) when the entry is there but is a folder, a
// pipe or a device; a missing entry passes, for the open that follows to report.
void RequireRegularFile(const std::string &fileName, const std::string &shownName = {});

// Opens regular files only: a folder, a pipe or a device is refused at once, without waiting for the other
// end of a pipe. Messages name `shownName`, the file the user asked for, which by default is the path.
class TFileStream : public TStream {
public:
    // Raises EFOpenError / EFCreateError with the system's reason.
    TFileStream(const std::string &fileName, TFileMode mode, const std::string &shownName = {});
    ~TFileStream() override;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Size() const override;
    void SetSize(int64_t newSize) override;
    int64_t Position() const override;
    void SetPosition(int64_t position) override;

    const std::string &FileName() const { return fileName_; }
    // Flushes to the disk; raises when the data cannot be written.
    void Flush();

protected:
    std::string WriteFailure() const override;

private:
    std::string fileName_;
    std::string shownName_;
    int fd_ = -1;
    int64_t position_ = 0;
    int writeError_ = 0;
};

// Refuses, with a read error, a size or count from a file that the rest of the stream cannot hold, before
// anything is allocated for it. A negative signed size arrives as a huge unsigned one and is refused too.
void RequireInStream(uint64_t bytes, const TStream &stream);

// Restores a stream's position when leaving the scope, for content checks that must not move it.
class StreamPositionGuard {
public:
    explicit StreamPositionGuard(TStream &stream) : stream_(stream), saved_(stream.Position()) {}
    ~StreamPositionGuard() { stream_.SetPosition(saved_); }
    StreamPositionGuard(const StreamPositionGuard &) = delete;
    StreamPositionGuard &operator=(const StreamPositionGuard &) = delete;

private:
    TStream &stream_;
    int64_t saved_;
};

// A memory stream's bytes from its position on, where they lie; nothing for any other stream, or one derived from a
// memory stream. They stay valid while the stream is unchanged.
std::span<const uint8_t> BytesInMemory(const TStream &stream);

// A stream's bytes from its position on, for readers that parse a whole file from memory: a memory stream's
// bytes where they lie, any other stream's read at once into memory that is not zeroed first. Many small
// reads of a file each cost a system call; borrowed bytes stay valid while the memory stream is unchanged.
class StreamBytes {
public:
    StreamBytes() = default;
    // Takes up to `limit` bytes (all that remain when negative), moving the stream's position past them.
    // Fewer come when the stream ends first.
    explicit StreamBytes(TStream &stream, int64_t limit = -1);

    std::span<const uint8_t> Bytes() const { return bytes_; }

private:
    std::span<const uint8_t> bytes_;
    std::unique_ptr<uint8_t[]> owned_;
};
