/*
 * Tests a read-ahead stream that sits on a memory stream and serves reads from its own buffer. The
 * first test reads at assorted positions, including ones straddling the buffer's edge and past the
 * end, and checks each result against the source bytes. The second wraps the source in a counter
 * and walks it in small seeks, bounding how often the source is read and sized.
 */
#include "ReadAheadStream.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Counts each call that the read-ahead stream passes through to the source, for data and for its
// size.
class CountedSource : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;

    int64_t Read(void *buffer, int64_t count) override
    {
        ++reads;
        return TMemoryStream::Read(buffer, count);
    }
    int64_t Size() const override
    {
        ++sizeQuestions;
        return TMemoryStream::Size();
    }

    int64_t reads = 0;
    // Mutable so the const Size override can count.
    mutable int64_t sizeQuestions = 0;
};

std::vector<uint8_t> Numbered(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Every read gives what the stream itself gives, wherever it starts and however far it goes.
TEST(ReadAheadStream, ReadsWhatTheSourceHolds)
{
    const std::vector<uint8_t> bytes = Numbered(1000);
    TMemoryStream source(bytes);
    TReadAheadStream stream(source, 64);
    const struct {
        int64_t position;
        int64_t count;
    } reads[] = {{0, 10}, {5, 100}, {990, 20}, {1000, 4}, {60, 8}, {0, 1000}, {300, 64}, {2000, 1}, {63, 2}};
    for (const auto &read : reads) {
        stream.SetPosition(read.position);
        std::vector<uint8_t> got(static_cast<size_t>(read.count), 0xEE);
        const int64_t arrived = stream.Read(got.data(), read.count);
        // For example, position 990 with count 20 expects 10 bytes, and position 2000 gives a
        // negative remainder that clamps to 0.
        const int64_t expected = std::max<int64_t>(0, std::min<int64_t>(read.count, 1000 - read.position));
        ASSERT_EQ(arrived, expected) << read.position;
        EXPECT_EQ(stream.Position(), read.position + arrived);
        for (int64_t i = 0; i < arrived; ++i)
            ASSERT_EQ(got[static_cast<size_t>(i)], bytes[static_cast<size_t>(read.position + i)]) << read.position;
    }
    EXPECT_EQ(stream.Size(), 1000);
}

// A walk in small steps asks the source once per buffer, and its size once.
TEST(ReadAheadStream, SmallStepsCostOneSourceReadPerBuffer)
{
    CountedSource source(Numbered(200 * 1024));
    TReadAheadStream stream(source);
    uint8_t byte = 0;
    while (stream.Read(&byte, 1) == 1)
        stream.Seek(3);
    // Each loop moves four bytes; the bound allows two source reads beyond one per full buffer.
    EXPECT_LE(source.reads, 200 * 1024 / TReadAheadStream::DefaultBufferSize + 2);
    EXPECT_EQ(source.sizeQuestions, 1);
}

} // namespace
