/*
 * Tests StreamBytes, which takes a stream's bytes from its current position up to a limit, and the
 * read-only memory stream. The first test checks that a file stream and a memory stream yield
 * equal bytes and end positions, and that a memory stream's bytes point into its own buffer. The
 * second runs the same reads on a read-only view and on a memory stream, then checks that the view
 * refuses writing and resizing.
 */
#include "Exceptions.h"
#include "Streams.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Turns the span into a vector so EXPECT_EQ can compare and print it.
std::vector<uint8_t> Copy(std::span<const uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

// A file and a memory stream give the same bytes from the position on and are left past them; a memory
// stream's bytes are used where they lie.
TEST(StreamBytes, TakesTheBytesFromThePositionOn)
{
    const std::vector<uint8_t> content{10, 11, 12, 13, 14, 15, 16, 17};
    QTemporaryDir dir;
    const std::string path = dir.filePath("bytes").toStdString();
    testsupport::WriteFileBytes(path, content);
    struct Case {
        int64_t position;
        int64_t limit;
        std::vector<uint8_t> expected;
        int64_t positionAfter;
    };
    // A limit of -1 takes everything. From 3 with limit 2 the bytes are 13 and 14, and the
    // position ends at 5. From 6 with limit 10 only 16 and 17 are left, ending at 8. Starting at
    // 12, past the end, gives nothing and leaves the position at 12.
    const std::vector<Case> cases{
        {0, -1, content, 8}, {3, -1, {13, 14, 15, 16, 17}, 8},
        {3, 2, {13, 14}, 5}, {6, 10, {16, 17}, 8},
        {8, -1, {}, 8},      {12, -1, {}, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.position << ", at most " << c.limit);
        TFileStream file(path, TFileMode::fmOpenRead);
        TMemoryStream memory(content);
        for (TStream *stream : std::initializer_list<TStream *>{&file, &memory}) {
            stream->SetPosition(c.position);
            const StreamBytes bytes(*stream, c.limit);
            EXPECT_EQ(Copy(bytes.Bytes()), c.expected);
            EXPECT_EQ(stream->Position(), c.positionAfter);
            if (stream == &memory && !c.expected.empty()) {
                // Compares addresses, so it fails if StreamBytes copies the memory stream's data.
                EXPECT_EQ(bytes.Bytes().data(), memory.Memory() + c.position);
            }
        }
    }
}

TEST(StreamBytes, ReadOnlyStreamReadsLikeAMemoryStreamAndRefusesChanges)
{
    const std::vector<uint8_t> content{1, 2, 3, 4, 5};
    TReadOnlyMemoryStream view(content);
    TMemoryStream memory(content);
    for (TStream *stream : std::initializer_list<TStream *>{&view, &memory}) {
        std::vector<uint8_t> buffer(4, 0);
        stream->SetPosition(3);
        // From position 3 of five bytes only two remain, so a four-byte read returns 2 and leaves
        // the rest of the buffer zero.
        EXPECT_EQ(stream->Read(buffer.data(), 4), 2);
        EXPECT_EQ(buffer, (std::vector<uint8_t>{4, 5, 0, 0}));
        EXPECT_EQ(stream->Position(), 5);
        stream->Seek(10);
        EXPECT_EQ(stream->Read(buffer.data(), 1), 0);
        // Seek(10) moves from 5 to 15, so Remaining is 5 minus 15, which is -10.
        EXPECT_EQ(stream->Remaining(), -10);
        stream->SetPosition(-4);
        // A negative position reads from the first byte, 1.
        EXPECT_EQ(stream->ReadByte(), 1);
    }
    // Write reports zero bytes written, while WriteByte and SetSize throw.
    EXPECT_EQ(view.Write(content.data(), 1), 0);
    EXPECT_THROW(view.WriteByte(0), EStreamError);
    EXPECT_THROW(view.SetSize(2), EStreamError);
    EXPECT_EQ(view.Size(), 5);
}
