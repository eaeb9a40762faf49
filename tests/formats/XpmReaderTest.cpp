/*
 * Tests the XPM reader in three ways: against ImageMagick's reading of files it writes, against
 * hand-written XPM 2 and XPM 3 texts, and against malformed input. The tests also cover the
 * XPM2-to-XPM3 rewriting, palette filling, Turkish locales and the X11 colour-name lookup. Xpm3
 * wraps value strings in the C array form of XPM 3, Decode runs the reader through the oracle
 * helpers, and Pixels flattens a bitmap for comparison.
 */
#include "BGRABitmap.h"
#include "BGRAReadXPM.h"
#include "MessageOf.h"
#include "OracleImages.h"
#include "PerLocale.h"
#include "X11ColorNames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

TBGRABitmap Decode(const std::string &text)
{
    return oracle::DecodeBytes<TBGRAReaderXPM>(Bytes(text));
}

std::vector<TBGRAPixel> Pixels(const TBGRABitmap &bitmap)
{
    return {bitmap.Data(), bitmap.Data() + bitmap.PixelCount()};
}

// For example, {"1 1 1 1", "a c red", "a"} becomes a comment header and three quoted lines, with
// commas after all but the last, closed by "};".
std::string Xpm3(const std::vector<std::string> &strings)
{
    std::string text = "/* XPM */\nstatic char *picture[] = {\n";
    for (size_t i = 0; i < strings.size(); ++i)
        text += "\"" + strings[i] + "\"" + (i + 1 < strings.size() ? ",\n" : "\n");
    return text + "};\n";
}

} // namespace

TEST(XpmReader, MatchesImageMagickOnItsFiles)
{
    // ImageMagick both writes the XPM files and decodes them as the reference.
    ASSERT_TRUE(oracle::HaveOracles()) << "ImageMagick is needed";
    QTemporaryDir dir;
    const QString source = oracle::MakeSource(dir);
    const QString withAlpha = oracle::MakeSource(dir, true);
    struct Case {
        const char *name;
        QStringList arguments; // %1 is the output file
    };
    const std::vector<Case> cases{
        {"few colours, one character", {source, "-depth", "8", "-colors", "30", "%1"}},
        {"many colours, two characters", {source, "-depth", "8", "%1"}},
        {"transparency as None", {withAlpha, "-depth", "8", "-colors", "40", "%1"}},
    };
    int index = 0;
    for (const Case &c : cases) {
        // Each case writes its own file, case0.xpm, case1.xpm and so on, inside the temporary
        // directory.
        const QString xpm = dir.filePath(QString("case%1.xpm").arg(index++));
        oracle::RunConvert(oracle::WithOutput(c.arguments, xpm));
        const TBGRABitmap decoded =
            Decode(QString::fromUtf8(testsupport::ReadFileBytes(xpm.toStdString())).toStdString());
        // The generated source pictures are expected to be 13 pixels wide.
        ASSERT_EQ(decoded.Width(), 13) << c.name;
        // A tolerance of 0 means every pixel must match ImageMagick exactly.
        oracle::ExpectPixelsNear(decoded, oracle::MagickPixels(xpm), 0, c.name);
    }

    // Colour names, written by hand, as ImageMagick reads them.
    const QString names = dir.filePath("names.xpm");
    // The six names mix case, spaces, grey and gray spellings, a numbered shade and None, on a
    // six-pixel row.
    testsupport::WriteFileBytes(names.toStdString(),
                                Bytes(Xpm3({"6 1 6 1", "a c green", "b c Gray50", "c c light slate grey", "d c maroon",
                                            "e c None", "f c DarkGoldenrod", "abcdef"})));
    oracle::ExpectPixelsNear(Decode(QString::fromUtf8(testsupport::ReadFileBytes(names.toStdString())).toStdString()),
                             oracle::MagickPixels(names), 0, "colour names");
}

TEST(XpmReader, RewritesXpm2AsVersion3)
{
    // XPM2 has bare lines after the "! XPM2" header. Decoding it directly should still give the
    // two colours.
    const std::string xpm2 = "! XPM2\n2 1 2 1\na c #FF0000\nb c #0000FF\nab\n";
    EXPECT_EQ(Pixels(Decode(xpm2)), (std::vector<TBGRAPixel>{BGRA(255, 0, 0), BGRA(0, 0, 255)}));

    TMemoryStream source(Bytes(xpm2));
    TMemoryStream rewritten;
    TBGRAReaderXPM::RewriteXpm2AsXpm3(source, rewritten);
    // The rewriting quotes each line, puts commas between lines and closes the array with "}".
    EXPECT_EQ(std::string(rewritten.Bytes().begin(), rewritten.Bytes().end()),
              "/* XPM */\nstatic char * data[] = {\n\"2 1 2 1\",\n\"a c #FF0000\",\n\"b c #0000FF\",\n\"ab\"\n}\n");

    // Pixel codes that C strings must escape survive the rewriting.
    EXPECT_EQ(Pixels(Decode("! XPM2\r\n2 1 2 1\r\n\" c #00FF00\r\n\\ c None\r\n\"\\")),
              (std::vector<TBGRAPixel>{BGRA(0, 255, 0), BGRAPixelTransparent}));
}

TEST(XpmReader, PassesOtherTextOnUnchanged)
{
    // Text that is already XPM 3, with trailing words and no final newline, must be copied byte
    // for byte.
    const std::string xpm3 = Xpm3({"1 1 1 1", "a c red", "a"}) + "no final newline";
    TMemoryStream source(Bytes(xpm3));
    TMemoryStream copy;
    TBGRAReaderXPM::RewriteXpm2AsXpm3(source, copy);
    EXPECT_EQ(copy.Bytes(), Bytes(xpm3));

    EXPECT_EQ(MessageOf([] { Decode("! XPM2\n"); }), "Invalid XPM values line");
    // A "! XPM3" header is not taken as XPM2, so the reader rejects the bare lines as a wrong
    // format.
    EXPECT_EQ(MessageOf([] { Decode("! XPM3\n2 1 2 1\na c #FF0000\nb c #0000FF\nab\n"); }), "Wrong image format");
}

TEST(XpmReader, ReadsTheColourTable)
{
    struct Case {
        const char *name;
        std::vector<std::string> strings;
        std::vector<TBGRAPixel> expected;
    };
    // In the three-character case, the codes are "a b" and "bbc", so the row "bbca b" reads
    // yellow, then red. In the hex case, each group is scaled to 0..255 and truncated: F gives
    // 255, A gives 170, 8000 gives 32768*255/65535 = 127, and the 9-digit value gives 18, 69, 120.
    const std::vector<Case> cases{
        {"other keys before and after c",
         {"2 1 2 1", "a s sym m white c #102030 g4 black", "b m black c Blue", "ab"},
         {BGRA(16, 32, 48), BGRA(0, 0, 255)}},
        {"three characters per pixel",
         {"2 1 2 3", "a b c red", "bbc c yellow", "bbca b"},
         {BGRA(255, 255, 0), BGRA(255, 0, 0)}},
        {"short and long hex forms",
         {"3 1 3 1", "a c #F0A", "b c #FFFF00008000", "c c #123456789", "abc"},
         {BGRA(255, 0, 170), BGRA(255, 0, 127), BGRA(18, 69, 120)}},
        {"names in any case and spelling",
         {"3 1 3 1", "a c NONE", "b c transparent", "c c Dark Slate Grey", "abc"},
         {BGRAPixelTransparent, BGRAPixelTransparent, BGRA(47, 79, 79)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pixels(Decode(Xpm3(c.strings))), c.expected) << c.name;
}

class XpmReaderInTurkish : public PerLocale {};
RUN_IN_TURKISH_LOCALES(XpmReaderInTurkish);

TEST_P(XpmReaderInTurkish, ReadsNamesWithACapitalI)
{
    EXPECT_EQ(
        Pixels(Decode(Xpm3({"4 1 4 1", "a c IndianRed", "b c Ivory", "c c WHITE", "d c NONE", "abcd"}))),
        (std::vector<TBGRAPixel>{BGRA(205, 92, 92), BGRA(255, 255, 240), BGRA(255, 255, 255), BGRAPixelTransparent}));
}

TEST(XpmReader, FillsThePaletteOfImagesThatUseOne)
{
    // The table order gives a index 0 and b index 1, so the row "bab" stores 1, 0, 1, and the last
    // pixel is white.
    TMemoryStream stream(Bytes(Xpm3({"3 1 2 1", "a c #000000", "b c #FFFFFF", "bab"})));
    TBGRAReaderXPM reader;
    TFPMemoryImage image;
    reader.ReadImage(&stream, &image);
    ASSERT_TRUE(image.UsePalette());
    EXPECT_EQ(image.Palette().Count(), 2);
    EXPECT_EQ(image.GetPixel(0, 0), 1);
    EXPECT_EQ(image.GetPixel(1, 0), 0);
    EXPECT_EQ(image.GetColor(2, 0), colWhite);
}

TEST(XpmReader, RefusesBrokenText)
{
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    };
    // The last case declares a huge size with no rows. It must fail on the missing rows.
    const std::vector<Case> cases{
        {"no c key", Xpm3({"1 1 1 1", "a m black", "a"}), "Only c-key is used for colors"},
        {"bad hex colour", Xpm3({"1 1 1 1", "a c #12345", "a"}), "Invalid XPM color: #12345"},
        {"unknown colour name", Xpm3({"1 1 1 1", "a c nocolour", "a"}), "Unknown XPM color name: nocolour"},
        {"values line with letters", Xpm3({"1 x 1 1", "a c red", "a"}), "Invalid XPM values line"},
        {"rows missing", Xpm3({"1 3 1 1", "a c red", "a"}), "XPM data ends before its last row"},
        {"row too short", Xpm3({"4 1 1 1", "a c red", "aaa"}), "XPM pixel row too short"},
        {"pixel code not in the table", Xpm3({"2 1 1 1", "a c red", "ab"}), "Unknown XPM pixel code"},
        {"unterminated string", "/* XPM */ \"1 1 1 1\", \"a c red", "Unterminated string in XPM data"},
        {"a huge picture in a few bytes", Xpm3({"100000 100000 1 1", "a c red"}), "XPM data ends before its last row"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageOf([&] { Decode(c.text); }), c.message) << c.name;
}

TEST(X11ColorNames, KnowsTheDatabaseColoursAndTheirShades)
{
    struct Case {
        const char *name;
        std::optional<uint32_t> rgb;
    };
    // Names ignore case and spaces, and shades run from 0 to 100. For example, grey50 gives 127 in
    // each channel. An unknown shade number, a shade on a name that has none, and the empty name
    // all give nullopt.
    const std::vector<Case> cases{
        {"AliceBlue", 0xF0F8FF},
        {"alice blue", 0xF0F8FF},
        {"gray", 0xBEBEBE},
        {"GREY", 0xBEBEBE},
        {"green", 0x00FF00},
        {"red3", 0xCD0000},
        {"DarkOliveGreen3", 0xA2CD5A},
        {"gray0", 0x000000},
        {"grey50", 0x7F7F7F},
        {"gray90", 0xE5E5E5},
        {"gray100", 0xFFFFFF},
        {"YellowGreen", 0x9ACD32},
        {"gray101", std::nullopt},
        {"red5", std::nullopt},
        {"aliceblue1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LookupX11Color(c.name), c.rgb) << c.name;
}
