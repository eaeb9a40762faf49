/*
 * Tests the XWD reader against dumps that ImageMagick and Netpbm make from one generated plasma
 * picture: each dump is decoded by the reader into a generic image and into a bitmap, and by an
 * external program into a portable map, and every pixel must agree. Dumps recast into
 * little-endian order must decode like the originals, and a good pseudo-colour fixture with one
 * damaged header field at a time must raise an exception instead of decoding.
 */
#include "BGRABitmap.h"
#include "ByteReader.h"
#include "Exceptions.h"
#include "FPReadXWD.h"
#include "ImageOracle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One parameter: the shell command that makes the dump and the one that decodes it for comparison,
// filled in through QString's arg placeholders.
struct XwdCase {
    const char *name;
    const char *command; // %1 source PNG, %2 output file
    const char *oracle;  // %1 dump, %2 decoded portable map
};

// A direct-colour dump without a colour map is read through its channel masks, as
// ImageMagick does; xwdtopnm judges every dump that carries a colour map.
const char *const Magick = "convert '%1' -depth 16 ppm:'%2'";
// xwdtopnm's messages on standard error are dropped; only its output file is compared.
const char *const Netpbm = "xwdtopnm '%1' > '%2' 2>/dev/null";

// Lets GoogleTest show a case by its name in failure messages.
void PrintTo(const XwdCase &c, std::ostream *os)
{
    *os << c.name;
}

TBGRABitmap Decode(const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    TBGRABitmap bitmap;
    TFPReaderXWD().ReadImage(&stream, &bitmap);
    return bitmap;
}

// The oracle's samples are widened to 16 bits, which our generic
// path must match exactly and our bitmap path through the 16-bit colour rule.
void ExpectOracleShows(const std::vector<uint8_t> &bytes, const OraclePicture &reference)
{
    TMemoryStream stream(bytes);
    // The same bytes go through two targets: the reader's generic colour path into TFPMemoryImage
    // and its path into a bitmap.
    TFPMemoryImage generic;
    TFPReaderXWD().ReadImage(&stream, &generic);
    const TBGRABitmap bitmap = Decode(bytes);
    ASSERT_EQ(generic.Width(), reference.width);
    ASSERT_EQ(generic.Height(), reference.height);
    // Scales oracle samples from its maxValue to 16 bits: with 255, a sample of 128 becomes 128 ×
    // 65535 / 255 = 32896; with 65535, as the Magick oracle's 16-bit output gives, samples stay as
    // they are.
    auto widen = [&](uint16_t v) { return static_cast<uint16_t>(uint32_t{v} * 65535 / reference.maxValue); };
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const TFPColor r = reference.At(x, y);
            const TFPColor expected = FPColor(widen(r.red), widen(r.green), widen(r.blue));
            ASSERT_EQ(generic.GetColor(x, y), expected) << x << "," << y;
            // The bitmap must hold exactly what FPColorToBGRA makes of the expected 16-bit colour.
            ASSERT_EQ(bitmap.GetPixelAt(x, y), FPColorToBGRA(expected)) << x << "," << y;
        }
}

class XwdReader : public testing::TestWithParam<XwdCase> {};

TEST_P(XwdReader, DecodesLikeTheOracle)
{
    OracleDir dir;
    const QString source = QString::fromStdString(dir.Path("source.png"));
    // plasma: with a fixed seed makes the same 23×17 picture on every run, at 8 bits per sample.
    dir.Run("convert", {"-size", "23x17", "-seed", "5", "plasma:", "-depth", "8", source});
    const QString file = QString::fromStdString(dir.Path("dump.xwd"));
    dir.Run("sh", {"-c", QString(GetParam().command).arg(source, file)});
    const QString decoded = QString::fromStdString(dir.Path("decoded.pnm"));
    dir.Run("sh", {"-c", QString(GetParam().oracle).arg(file, decoded)});
    ExpectOracleShows(testsupport::ReadFileBytes(file.toStdString()), ReadNetpbm(decoded.toStdString()));
}

INSTANTIATE_TEST_SUITE_P(
    Xwd, XwdReader,
    testing::Values(
        XwdCase{"MagickDirectColour", "convert '%1' -type TrueColor xwd:'%2'", Magick},
        XwdCase{"MagickPseudoColour", "convert '%1' -colors 12 xwd:'%2'", Netpbm},
        XwdCase{"NetpbmDirectColour32", "pngtopnm '%1' | pnmtoxwd -directcolor > '%2'", Netpbm},
        XwdCase{"NetpbmPseudoColour8", "pngtopnm '%1' | pnmquant 40 | pnmtoxwd > '%2'", Netpbm},
        XwdCase{"NetpbmPseudoColour4", "pngtopnm '%1' | pnmquant 8 | pnmtoxwd -pseudodepth 4 > '%2'", Netpbm},
        XwdCase{"NetpbmPseudoColour2", "pngtopnm '%1' | pnmquant 4 | pnmtoxwd -pseudodepth 2 > '%2'", Netpbm},
        XwdCase{"NetpbmGrey", "pngtopnm '%1' | ppmtopgm | pnmtoxwd > '%2'", Netpbm},
        XwdCase{"NetpbmBitmap", "pngtopnm '%1' | ppmtopgm | pgmtopbm -threshold | pnmtoxwd > '%2'", Netpbm}),
    [](const auto &info) { return std::string(info.param.name); });

// The same dump written by a little-endian machine: header fields, byte order flag and
// pixel bytes all reversed.
std::vector<uint8_t> AsLittleEndian(const std::vector<uint8_t> &bigEndian)
{
    std::vector<uint8_t> bytes = bigEndian;
    // Each of the 25 header words, 100 bytes in all, is reversed in place.
    for (size_t field = 0; field < 25; ++field)
        std::reverse(bytes.begin() + field * 4, bytes.begin() + field * 4 + 4);
    // Field 7 held 1 in the big-endian dump; reversed it reads 01 00 00 00, so clearing its first
    // byte makes it 0.
    bytes[7 * 4] = 0; // byte order: least significant first
    // The layout is read from the untouched big-endian input, since the header in bytes is already
    // reversed.
    const uint32_t headerSize = LoadU32BE(bigEndian.data());
    const uint32_t width = LoadU32BE(bigEndian.data() + 16);
    const uint32_t height = LoadU32BE(bigEndian.data() + 20);
    const uint32_t bytesPerLine = LoadU32BE(bigEndian.data() + 48);
    const uint32_t bytesPerPixel = LoadU32BE(bigEndian.data() + 44) / 8;
    const uint32_t colours = LoadU32BE(bigEndian.data() + 76);
    // Pixel data starts after headerSize bytes and a colour map of 12 bytes per entry.
    const size_t pixels = headerSize + colours * 12;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Only each pixel's own bytes are reversed, so padding at a line's end stays put and
            // one-byte pixels are unchanged.
            auto first = bytes.begin() + static_cast<std::ptrdiff_t>(pixels + y * bytesPerLine + x * bytesPerPixel);
            std::reverse(first, first + bytesPerPixel);
        }
    return bytes;
}

TEST(XwdReaderOrder, LittleEndianDumpsDecodeLikeBigEndianOnes)
{
    OracleDir dir;
    const QString source = QString::fromStdString(dir.Path("source.png"));
    dir.Run("convert", {"-size", "9x7", "-seed", "2", "plasma:", "-depth", "8", source});
    // Both commands make direct-colour dumps, whose pixels span several bytes, so the reversal has
    // something to change.
    for (const char *command :
         {"convert '%1' -type TrueColor xwd:'%2'", "pngtopnm '%1' | pnmtoxwd -directcolor > '%2'"}) {
        const std::string file = dir.Path("dump.xwd");
        dir.Run("sh", {"-c", QString(command).arg(source, QString::fromStdString(file))});
        const auto bigEndian = testsupport::ReadFileBytes(file);
        const TBGRABitmap expected = Decode(bigEndian);
        const TBGRABitmap little = Decode(AsLittleEndian(bigEndian));
        ASSERT_EQ(little.Width(), expected.Width());
        for (int y = 0; y < expected.Height(); ++y)
            for (int x = 0; x < expected.Width(); ++x)
                ASSERT_EQ(little.GetPixelAt(x, y), expected.GetPixelAt(x, y)) << command;
    }
}

void SetField(std::vector<uint8_t> &bytes, int field, uint32_t value)
{
    // Stores value big-endian in 32-bit header field number field, at byte field × 4.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(field * 4 + i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

TEST(XwdReaderDamage, DamagedDumpsRaise)
{
    // Decoding the undamaged fixture first shows that each failure below comes from its damage
    // alone.
    const auto good = testsupport::ReadFileBytes(testsupport::DataPath("xwd/pseudo8.xwd"));
    ASSERT_NO_THROW(Decode(good));
    struct Damage {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> apply;
    };
    const Damage damages[] = {
        {"cut in half", [](auto &b) { b.resize(b.size() / 2); }},
        {"cut inside the header", [](auto &b) { b.resize(40); }},
        {"header shorter than its fields", [](auto &b) { SetField(b, 0, 60); }},
        {"header larger than the file", [](auto &b) { SetField(b, 0, 0x7FFFFFFF); }},
        {"12 bits per pixel", [](auto &b) { SetField(b, 11, 12); }},
        {"lines shorter than the width", [](auto &b) { SetField(b, 12, 1); }},
        {"huge size",
         [](auto &b) {
             // Width and height of 65536 each, with 65536-byte lines, describe a picture of 4 GiB
             // that the file cannot hold.
             SetField(b, 4, 0x10000);
             SetField(b, 5, 0x10000);
             SetField(b, 12, 0x10000);
         }},
        {"colour map past the end", [](auto &b) { SetField(b, 19, 0x40000000); }},
        {"multi-plane XY pixmap", [](auto &b) { SetField(b, 2, 1); }},
    };
    for (const Damage &damage : damages) {
        auto bytes = good;
        damage.apply(bytes);
        // Exception is the broad type, so any error the reader raises counts.
        EXPECT_THROW(Decode(bytes), Exception) << damage.what;
    }
    std::vector<uint8_t> wrongVersion = good;
    SetField(wrongVersion, 1, 6);
    // An unknown version must be reported specifically as FPImageException.
    EXPECT_THROW(Decode(wrongVersion), FPImageException);
}

} // namespace
