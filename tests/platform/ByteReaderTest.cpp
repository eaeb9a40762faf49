/*
 * Checks the byte reader and the size checks that run before a bitmap is allocated. The reader has
 * to decode both byte orders, stop cleanly at its end, and on any overrun throw its chosen message
 * without moving. The size checks have to refuse negative or too-large dimensions and products
 * that overflow or pass a limit.
 */
#include "ByteReader.h"
#include "CheckedSize.h"

#include <gtest/gtest.h>
#include <vector>

TEST(ByteReader, ReadsBothByteOrders)
{
    const std::vector<uint8_t> bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    ByteReader le(bytes);
    // The first two bytes taken low byte first: 0x34 then 0x12 gives 0x3412.
    EXPECT_EQ(le.readU16LE(), 0x3412);
    // The reader has advanced past the two bytes just read, so the next four bytes 56 78 9A BC,
    // read low byte first, give 0xBC9A7856.
    EXPECT_EQ(le.readU32LE(), 0xBC9A7856u);
    ByteReader be(bytes);
    EXPECT_EQ(be.readU16BE(), 0x1234);
    EXPECT_EQ(be.readU32BE(), 0x56789ABCu);
    // After six bytes, DE F0 read high byte first has its top bit set, so the signed result is
    // negative. Those were the last two bytes, which is why the reader then reports it is at its
    // end.
    EXPECT_EQ(be.readI16BE(), static_cast<int16_t>(0xDEF0));
    EXPECT_TRUE(be.AtEnd());
}

TEST(ByteReader, OverrunRaisesTheChosenMessageAndDoesNotMove)
{
    const std::vector<uint8_t> bytes{1, 2, 3};
    // The message passed here is the text of every overrun exception this reader throws.
    ByteReader reader(bytes, "Truncated header");
    reader.readU8();
    try {
        // Only two of the three bytes remain after readU8, so a four-byte read must fail.
        reader.readU32LE();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Truncated header");
    }
    // A skip that would wrap the position around on addition must still be refused, not accepted
    // as a small step.
    EXPECT_THROW(reader.Skip(UINT64_MAX), Exception);
    EXPECT_THROW(reader.readBytes(3), Exception);
    // The failed reads left the position where it was, so the two remaining bytes can still be
    // read.
    EXPECT_EQ(reader.readBytes(2).size(), 2u);
}

TEST(CheckedSize, RefusesSizesNoBitmapCanHold)
{
    EXPECT_NO_THROW(CheckedSize::RequireImageSize(0, 0));
    // 16384 by 16384 is accepted, yet one more row in the next check is refused.
    EXPECT_NO_THROW(CheckedSize::RequireImageSize(16384, 16384));
    EXPECT_NO_THROW(CheckedSize::RequireImageSize(12000, 12000));
    EXPECT_THROW(CheckedSize::RequireImageSize(16384, 16385), EImageTooLarge);
    EXPECT_THROW(CheckedSize::RequireImageSize(-1, 10), EImageTooLarge);
    EXPECT_THROW(CheckedSize::RequireImageSize(1 << 20, 1 << 20), EImageTooLarge);
    EXPECT_THROW(CheckedSize::RequireImageSize(CheckedSize::MaxDimension + 1, 1), EImageTooLarge);
    EXPECT_THROW(CheckedSize::Multiply(UINT64_MAX / 2, 3), EImageTooLarge);
    // The last argument acts as the limit of the product: 3 * 4 * 5 = 60 passes under 100 and
    // fails under 59.
    EXPECT_EQ(CheckedSize::Multiply(3, 4, 5, 100), 60u);
    EXPECT_THROW(CheckedSize::Multiply(3, 4, 5, 59), EImageTooLarge);
}
