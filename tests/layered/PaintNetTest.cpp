// Paint.NET documents put together from the runtime's object graphs, ImageMagick's pictures and gzip's
// chunks (PdnBuilders.h), flattened and compared with ImageMagick's composition of the same pictures.
#include "BGRAPaintNet.h"

#include "../formats/MessageOf.h"
#include "BGRADNetDeserial.h"
#include "BGRAReadLzp.h"
#include "BlendOperations.h"
#include "CheckedSize.h"
#include "ImageFormatRegistry.h"
#include "ImageHandlerList.h"
#include "ImageOracle.h"
#include "LayeredDocuments.h"
#include "NrbfBuilder.h"
#include "PdnBuilders.h"
#include "RegisterFormats.h"
#include "RegisterLayeredFormats.h"
#include "Streams.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pdntest;

namespace {

using Op = TBlendOperation;

// Every reader failure starts with this text; the failure cases hold only the part after it.
const std::string Prefix = "Error while loading Paint.NET file. ";

// The reader's picture of the bytes, or its message.
struct ReadResult {
    TBGRABitmap picture;
    std::string message;
};

// MessageOf runs the read and yields the thrown message, or "(no exception)" on success. Taking
// the reader by reference lets tests inspect its Loaded sizes afterwards.
ReadResult ReadDocument(const Bytes &bytes, TFPReaderPaintDotNet &reader)
{
    ReadResult result;
    TMemoryStream stream(bytes);
    result.message = MessageOf([&] { reader.ReadImage(&stream, &result.picture); });
    return result;
}

ReadResult ReadDocument(const Bytes &bytes)
{
    TFPReaderPaintDotNet reader;
    return ReadDocument(bytes, reader);
}

// Pixels in stored order: blue, green, red, alpha.
Bytes StoredPixels(const std::vector<TBGRAPixel> &pixels)
{
    Bytes out;
    // For example, BGRA(0x30, 0x20, 0x10, 0x40) becomes the bytes 10 20 30 40, as a test below
    // checks.
    for (const TBGRAPixel &p : pixels)
        out.insert(out.end(), {p.blue, p.green, p.red, p.alpha});
    return out;
}

Bytes Counting(size_t count)
{
    // Byte i is i*7+1 modulo 256 (1, 8, 15, ...; i=37 wraps to 4), so neighbouring bytes differ
    // and a misplaced chunk shows.
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 1);
    return out;
}

bool SamePixels(const TBGRABitmap &a, const TBGRABitmap &b)
{
    // Sizes are compared first, then every pixel through GetPixelAt.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!(a.GetPixelAt(x, y) == b.GetPixelAt(x, y)))
                return false;
    return true;
}

TBGRABitmap FromStored(int width, int height, const Bytes &stored)
{
    TBGRABitmap bitmap(width, height);
    // The inverse of StoredPixels: each four bytes are read as blue, green, red, alpha. `stored`
    // must hold at least width*height*4 bytes.
    for (int i = 0; i < width * height; ++i)
        bitmap.Data()[i] = BGRA(stored[i * 4 + 2], stored[i * 4 + 1], stored[i * 4], stored[i * 4 + 3]);
    return bitmap;
}

// ---- Flattening against ImageMagick ----

struct BlendCase {
    const char *mode;    // the paint program's name
    const char *compose; // ImageMagick's, or none where our tables are the reference
    Op operation;        // what the mode maps to
};

// Lets gtest print a case as its mode name.
void PrintTo(const BlendCase &c, std::ostream *os)
{
    *os << c.mode;
}

// Cases with a null compose are checked against BlendImage instead of ImageMagick.
const BlendCase BlendCases[] = {
    {"Normal", "Over", Op::boLinearBlend},
    {"Multiply", "Multiply", Op::boMultiply},
    {"Additive", "LinearDodge", Op::boLinearAdd},
    {"ColorBurn", "ColorBurn", Op::boColorBurn},
    {"ColorDodge", "ColorDodge", Op::boColorDodge},
    {"Overlay", "Overlay", Op::boOverlay},
    {"Difference", "Difference", Op::boLinearDifference},
    {"Lighten", "Lighten", Op::boLighten},
    {"Darken", "Darken", Op::boDarken},
    {"Screen", "Screen", Op::boScreen},
    {"Reflect", nullptr, Op::boReflect},
    {"Glow", nullptr, Op::boGlow},
    {"Negation", nullptr, Op::boLinearNegation},
    {"Xor", nullptr, Op::boXor},
};

// Two 16 x 12 pictures made by ImageMagick: a backdrop opaque in its upper half, and a layer opaque in its
// left half, the rest translucent.
struct MagickPictures {
    OracleDir dir;
    std::string backdropPath, layerPath;
    Bytes backdrop, layer;

    // Both pictures are seeded plasma, so ImageMagick gives the same pixels on every run. Alpha
    // comes from a two-part mask: white rows 16x6 above gray80 for the backdrop, and white columns
    // 8x12 beside gray50 for the layer.
    MagickPictures()
    {
        backdropPath = Make("backdrop.png", "3", "16x6", "xc:white", "xc:gray80", "-append");
        layerPath = Make("layer.png", "5", "8x12", "xc:white", "xc:gray50", "+append");
        backdrop = RawBGRA(backdropPath, "backdrop.bgra");
        layer = RawBGRA(layerPath, "layer.bgra");
    }

private:
    std::string Make(const std::string &name, const char *seed, const char *half, const char *first, const char *second,
                     const char *join) const
    {
        const std::string path = dir.Path(name);
        // The plasma's own alpha is turned off, then CopyOpacity takes the mask's grey level as
        // alpha, so white is opaque and grey is translucent.
        dir.Run("convert", {"-size", "16x12",    "-seed",       seed,         "plasma:",
                            "(",     "-size",    half,          first,        "-size",
                            half,    second,     join,          ")",          "-alpha",
                            "off",   "-compose", "CopyOpacity", "-composite", QString::fromStdString("PNG32:" + path)});
        return path;
    }
    Bytes RawBGRA(const std::string &png, const std::string &name) const
    {
        const std::string raw = dir.Path(name);
        // Raw output at 8 bits per channel in blue, green, red, alpha order, the order the
        // document stores, so these bytes serve directly as layer data.
        dir.Run("convert", {QString::fromStdString(png), "-depth", "8", QString::fromStdString("BGRA:" + raw)});
        return testsupport::ReadFileBytes(raw);
    }
};

// ImageMagick's composition of the layer, its alpha scaled by the opacity, onto the backdrop.
OraclePicture MagickComposition(const MagickPictures &p, const char *compose, int opacity)
{
    const std::string out = p.dir.Path(std::string(compose) + ".pam");
    // The layer's alpha is multiplied by opacity/255, printed to 17 significant digits. The result
    // is written as 8-bit PAM and read back with ReadNetpbm.
    p.dir.Run("convert", {QString::fromStdString(p.backdropPath), "(", QString::fromStdString(p.layerPath), "-channel",
                          "A", "-evaluate", "multiply", QString::number(opacity / 255.0, 'g', 17), "+channel", ")",
                          "-compose", compose, "-composite", "-depth", "8", QString::fromStdString("PAM:" + out)});
    return ReadNetpbm(out);
}

// Where ours and ImageMagick's differ by more than 2, as readable lines.
std::string Mismatches(const MagickPictures &p, const TBGRABitmap &ours, const OraclePicture &oracle,
                       const BlendCase &c)
{
    std::string report;
    for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x) {
            // Offsets into the raw buffers assume rows of 16 pixels, the width MagickPictures
            // makes.
            const size_t i = static_cast<size_t>(y * 16 + x) * 4;
            const uint8_t *b = &p.backdrop[i], *s = &p.layer[i];
            // ImageMagick's linear dodge leaves the general formula on translucent pixels.
            if (c.operation == Op::boLinearAdd && (b[3] != 255 || s[3] != 255))
                continue;
            const TBGRAPixel o = ours.GetPixelAt(x, y), m = oracle.Pixel8(x, y);
            // Alpha is always compared with a tolerance of 2. Colour is compared only where both
            // alphas are nonzero, since a fully transparent pixel's colour has no effect.
            bool bad = std::abs(o.alpha - m.alpha) > 2;
            if (o.alpha != 0 && m.alpha != 0) {
                const int oc[3] = {o.blue, o.green, o.red}, mc[3] = {m.blue, m.green, m.red};
                for (int ch = 0; ch < 3; ++ch) {
                    // ImageMagick's dodge gives 1 where the W3C one gives 0 on a black backdrop.
                    if (c.operation == Op::boColorDodge && b[ch] == 0 && s[ch] == 255)
                        continue;
                    bad = bad || std::abs(oc[ch] - mc[ch]) > 2;
                }
            }
            if (bad)
                report += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        }
    return report;
}

class PaintNetBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(PaintNetBlend, FlattensAsTheOracleComposesTheSamePictures)
{
    if (!testsupport::HaveProgram("convert") || !testsupport::HaveProgram("gzip"))
        GTEST_SKIP() << "ImageMagick or gzip is not installed";
    const BlendCase &c = GetParam();
    const MagickPictures p;
    // The top layer in chunks of 256 bytes stored last first.
    const Bytes bytes =
        Document(std::string("blend-") + c.mode, {RawLayer(p.backdrop), ChunkedLayer(p.layer, 256, {2, 1, 0})});
    TPaintDotNetFile document;
    TMemoryStream stream(bytes);
    document.LoadFromStream(stream);
    // The document reports Normal as boTransparent, while the case lists boLinearBlend, the
    // operation used to flatten.
    ASSERT_EQ(document.LayerBlendOperation(1), c.operation == Op::boLinearBlend ? Op::boTransparent : c.operation);
    // The bottom layer carries the mode too, but draws normally.
    ASSERT_EQ(document.LayerBlendOperation(0), document.LayerBlendOperation(1));
    // The opacity is read back from the document, so the oracle and the reference blend use the
    // same value.
    const int opacity = document.LayerOpacity(1);

    const ReadResult ours = ReadDocument(bytes);
    ASSERT_EQ(ours.message, "(no exception)");
    ASSERT_EQ(ours.picture.Width(), 16);
    ASSERT_EQ(ours.picture.Height(), 12);
    if (c.compose) {
        EXPECT_EQ(Mismatches(p, ours.picture, MagickComposition(p, c.compose, opacity), c), "");
    } else {
        TBGRABitmap expected = FromStored(16, 12, p.backdrop);
        // Modes without an ImageMagick counterpart are compared exactly against our own blend of
        // the layer onto the backdrop.
        BlendImage(expected, 0, 0, FromStored(16, 12, p.layer), c.operation, static_cast<uint8_t>(opacity));
        EXPECT_TRUE(SamePixels(ours.picture, expected));
    }
}

// Each instance is named after its mode.
INSTANTIATE_TEST_SUITE_P(Modes, PaintNetBlend, ::testing::ValuesIn(BlendCases),
                         [](const auto &info) { return std::string(info.param.mode); });

// ---- Layer data, pixels and properties ----

TEST(PaintNetLayers, ChunksArePlacedByTheirNumbers)
{
    const Bytes ten = Counting(10);
    // Ten bytes in chunks of 4 give three chunks of 4, 4 and 2 bytes. Each order checks that chunk
    // numbers, not file order, place the data.
    for (const std::vector<int32_t> &order : {std::vector<int32_t>{0, 1, 2}, {2, 0, 1}, {1, 2, 0}}) {
        TPaintDotNetFile document;
        TMemoryStream stream(Document("ten-bytes", {ChunkedLayer(ten, 4, order)}));
        document.LoadFromStream(stream);
        ASSERT_EQ(document.LayerData.size(), 1u);
        EXPECT_EQ(document.LayerData[0], ten) << order[0] << order[1] << order[2];
        // Loading consumes the whole stream.
        EXPECT_EQ(stream.Position(), stream.Size());
    }
    // The same pixels whether raw or in chunks of 16 bytes out of order.
    const Bytes forty = Counting(40);
    const ReadResult raw = ReadDocument(Document("small", {RawLayer(forty)}));
    // 40 bytes are 5 x 2 pixels; chunks of 16 bytes give 16, 16 and 8.
    const ReadResult shuffled = ReadDocument(Document("small", {ChunkedLayer(forty, 16, {2, 0, 1})}));
    ASSERT_EQ(raw.message, "(no exception)");
    ASSERT_EQ(shuffled.message, "(no exception)");
    EXPECT_TRUE(SamePixels(raw.picture, shuffled.picture));
    EXPECT_TRUE(SamePixels(raw.picture, FromStored(5, 2, forty)));
}

TEST(PaintNetLayers, StoredBlueGreenRedAlphaWithTheFirstRowOnTop)
{
    // A 5-pixel row takes 20 bytes, so the second row starts at byte 20.
    Bytes pixels(40, 0xFF);
    const Bytes first = StoredPixels({BGRA(0x30, 0x20, 0x10, 0x40)});
    const Bytes secondRow = StoredPixels({BGRA(1, 2, 3, 4)});
    std::copy(first.begin(), first.end(), pixels.begin());
    std::copy(secondRow.begin(), secondRow.end(), pixels.begin() + 20);
    // Confirms the stored byte order before reading it back.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{0x10, 0x20, 0x30, 0x40}));
    TPaintDotNetFile document;
    TMemoryStream stream(Document("small", {RawLayer(pixels)}));
    document.LoadFromStream(stream);
    const std::unique_ptr<TBGRABitmap> layer = document.CopyLayerBitmap(0);
    EXPECT_EQ(layer->GetPixelAt(0, 0), BGRA(0x30, 0x20, 0x10, 0x40));
    EXPECT_EQ(layer->GetPixelAt(0, 1), BGRA(1, 2, 3, 4));
    // The last pixel of the second row keeps the 0xFF fill.
    EXPECT_EQ(layer->GetPixelAt(4, 1), BGRA(0xFF, 0xFF, 0xFF, 0xFF));
}

TEST(PaintNetLayers, PropertiesFollowTheGraph)
{
    // The "properties" document is 2 x 2, so a layer needs 16 bytes.
    const Bytes background = Counting(16),
                faint = StoredPixels({BGRA(9, 200, 30), BGRA(0, 0, 0), BGRA(255, 1, 2, 128), BGRA(40, 50, 60, 0)});
    const Bytes sparkle = StoredPixels({BGRA(1, 2, 3, 100), BGRA(4, 5, 6, 0), BGRA(7, 8, 9, 255), BGRA(0, 0, 0, 7)});
    // Hidden, clear and lower-case "true" layers hold 12 bytes where 16 are needed.
    const Bytes bytes =
        Document("properties", {RawLayer(background), RawLayer(Counting(12)), RawLayer(Counting(12)),
                                RawLayer(Counting(12)), RawLayer(faint), RawLayer(sparkle), RawLayer({})});
    TPaintDotNetFile document;
    TMemoryStream stream(bytes);
    document.LoadFromStream(stream);
    ASSERT_EQ(document.LayerCount(), 7);
    struct Expected {
        const char *name;
        bool visible;
        uint8_t opacity;
        Op operation;
    };
    const Expected expected[] = {
        {"Background", true, 255, Op::boMultiply},   {"Hidden", false, 255, Op::boTransparent},
        {"Clear", true, 0, Op::boTransparent},       {"Lower case", false, 255, Op::boTransparent},
        {"Faint", true, 44, Op::boLinearDifference}, // opacity 300, its low 8 bits
        {"Sparkle", true, 255, Op::boTransparent},   // a mode the table does not know
        {"", false, 0, Op::boTransparent},           // a null layer
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(document.LayerName(i), expected[i].name);
        EXPECT_EQ(document.LayerVisible(i), expected[i].visible);
        EXPECT_EQ(document.LayerOpacity(i), expected[i].opacity);
        EXPECT_EQ(document.LayerBlendOperation(i), expected[i].operation);
    }
    // Out-of-range access gives a different message from LayerName and from CopyLayerBitmap.
    EXPECT_EQ(MessageOf([&] { document.LayerName(7); }), "Layer index out of bounds");
    EXPECT_EQ(MessageOf([&] { document.CopyLayerBitmap(1); }), "Inconsistent layer data size");
    EXPECT_EQ(MessageOf([&] { document.CopyLayerBitmap(-1); }), "Index out of bounds");

    // The wrongly sized layers are never asked for their pixels.
    TBGRABitmap flat = FromStored(2, 2, background);
    BlendImage(flat, 0, 0, FromStored(2, 2, faint), Op::boLinearDifference, 44);
    BlendImage(flat, 0, 0, FromStored(2, 2, sparkle), Op::boLinearBlend, 255);
    const ReadResult read = ReadDocument(bytes);
    ASSERT_EQ(read.message, "(no exception)");
    EXPECT_TRUE(SamePixels(read.picture, flat));
}

TEST(PaintNetLayers, ARawLayerOfNoBytesTakesItsFlagAndAWidthOfZeroGivesNoPicture)
{
    TPaintDotNetFile document;
    // The trailing 0xAA shows where loading stops: right after the empty raw layer, with one byte
    // left.
    TMemoryStream stream(Concat({Document("no-width", {RawLayer({})}), {0xAA}}));
    document.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size() - 1);
    TFPReaderPaintDotNet reader;
    const ReadResult read = ReadDocument(Document("no-width", {RawLayer({})}), reader);
    EXPECT_EQ(read.message, "(no exception)");
    EXPECT_TRUE(read.picture.Empty());
    EXPECT_EQ(reader.LoadedWidth, 0);
    // The "no-width" graph is 0 wide and 5 high. The reader records the sizes even though no
    // picture results.
    EXPECT_EQ(reader.LoadedHeight, 5);
    EXPECT_EQ(reader.LoadedLayerCount, 1);
}

// ---- Failures ----

std::vector<ChunkRecord> SmallChunks()
{
    // 40 bytes in chunks of 16 give three records, numbered 0, 1 and 2.
    return Chunks(Counting(40), 16);
}

struct FailureCase {
    const char *name;
    std::function<Bytes()> bytes;
    std::string message; // after the prefix
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Bytes are built only when a test runs, so gzip is called after the skip check.
const FailureCase FailureCases[] = {
    {"XmlLengthPastTheEnd",
     [] {
         Bytes bytes = Concat({Header("<x/>"), Graph("small")});
         // Two 0xFF bytes at this place make the XML length run past the end of the file.
         bytes[4] = bytes[5] = 0xFF;
         return bytes;
     },
     "Xml header size error"},
    {"GzipMarker",
     [] {
         // The header's marker selects compressed serialized data, which the reader refuses.
         return Concat({Header("<x/>", 35615), Graph("small")});
     },
     "Serialized data decompression not handled"},
    {"Marker512",
     [] {
         return Concat({Header("<x/>", 512), Graph("small")});
     },
     "Unknown compression format (512)"},
    {"ChunkSizeThree", [] { return Document("small", {ChunkedLayer(3, {})}); }, "Invalid max chunk size"},
    {"ChunkNumberEqualToTheCount",
     [] {
         std::vector<ChunkRecord> chunks = SmallChunks();
         // 3 equals the chunk count, one past the last valid number, 2.
         chunks[1].number = 3;
         return Document("small", {ChunkedLayer(16, chunks)});
     },
     "Chunk number out of bounds"},
    {"ChunkNumberRepeated",
     [] {
         std::vector<ChunkRecord> chunks = SmallChunks();
         // Record 1 appears twice, and the message names the repeated number.
         chunks[2] = chunks[1];
         return Document("small", {ChunkedLayer(16, chunks)});
     },
     "Chunk number repeated (1)"},
    {"TruncatedChunk",
     [] {
         std::vector<ChunkRecord> chunks = SmallChunks();
         // The member is cut short, so its read runs out of bytes.
         chunks[0].member.resize(14);
         return Document("small", {ChunkedLayer(16, chunks)});
     },
     "Stream read error"},
    {"DamagedChunk",
     [] {
         std::vector<ChunkRecord> chunks = SmallChunks();
         chunks[0].member[10] = 0xFF; // block type 3
         return Document("small", {ChunkedLayer(16, chunks)});
     },
     "invalid block type"},
    {"RecordTooShortForItsGzipHeader",
     [] {
         std::vector<ChunkRecord> chunks = SmallChunks();
         // Nine bytes are fewer than a gzip member's ten-byte header.
         chunks[0].member.resize(9);
         return Document("small", {ChunkedLayer(16, chunks)});
     },
     "Stream read error"},
    {"RecordPastTheEnd",
     [] {
         Bytes bytes = Document("small", {ChunkedLayer(16, SmallChunks())});
         // Dropping the last 3 bytes cuts the final chunk record short.
         bytes.resize(bytes.size() - 3);
         return bytes;
     },
     "Stream read error"},
    {"ChunkSizeCutShort",
     [] {
         // Three bytes follow where the layer data would begin, too few to read it.
         return Concat({Document("small", {}), {0, 0, 0}});
     },
     "Stream read error"},
    {"FlagTwo", [] { return Document("small", {{2}}); }, "Unknown compression flag (2)"},
    {"RawLayerCutShort", [] { return Document("small", {RawLayer(Counting(39))}); }, "Stream read error"},
    {"NoLayerData", [] { return Document("small", {}); }, "Stream read error"},
    {"VisibleLayerOfTheWrongSize",
     [] {
         // The second layer is visible and 4 bytes short, so flattening asks for its pixels and
         // fails.
         return Document("wrong-size", {RawLayer(Counting(16)), RawLayer(Counting(12))});
     },
     "Inconsistent layer data size"},
    {"CountPastTheItems", [] { return Document("count-past-items", {}); }, "Index out of bounds"},
    {"StringForALayer", [] { return Document("string-layer", {}); }, "Invalid type cast"},
};

class PaintNetFailure : public ::testing::TestWithParam<FailureCase> {};

// Only the text after the prefix differs between cases.
TEST_P(PaintNetFailure, EndsWithThePrefixedMessage)
{
    if (!testsupport::HaveProgram("gzip"))
        GTEST_SKIP() << "gzip is not installed";
    const FailureCase &c = GetParam();
    EXPECT_EQ(ReadDocument(c.bytes()).message, Prefix + c.message);
}

INSTANTIATE_TEST_SUITE_P(Documents, PaintNetFailure, ::testing::ValuesIn(FailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PaintNetFailure, ChunkSizeFourIsAccepted)
{
    const Bytes forty = Counting(40);
    // Ten chunks of 4 in reverse order; 4 is accepted while a chunk size of 3 is refused.
    const ReadResult read = ReadDocument(Document("small", {ChunkedLayer(forty, 4, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0})}));
    ASSERT_EQ(read.message, "(no exception)");
    EXPECT_TRUE(SamePixels(read.picture, FromStored(5, 2, forty)));
}

TEST(PaintNetFailure, AFailedReadLeavesNoSizesOfTheReadBefore)
{
    TFPReaderPaintDotNet reader;
    ASSERT_EQ(ReadDocument(Document("small", {RawLayer(Counting(40))}), reader).message, "(no exception)");
    EXPECT_EQ(reader.LoadedWidth, 5);
    EXPECT_EQ(reader.LoadedHeight, 2);
    EXPECT_EQ(reader.LoadedLayerCount, 1);
    EXPECT_EQ(ReadDocument(Document("wrong-size", {RawLayer(Counting(16)), RawLayer(Counting(12))}), reader).message,
              Prefix + "Inconsistent layer data size");
    // After a failed read, the sizes are 0 rather than the 5, 2 and 1 of the read before.
    EXPECT_EQ(reader.LoadedWidth, 0);
    EXPECT_EQ(reader.LoadedHeight, 0);
    EXPECT_EQ(reader.LoadedLayerCount, 0);
}

TEST(PaintNetFailure, FreeRoutinesPrefixTheirOwnText)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("doc.pdn").toStdString();
    const Bytes bad = Document("small", {{2}});
    testsupport::WriteFileBytes(path, bad);
    // The file is accepted by its signature even though its layer flag cannot be decoded; a
    // missing file is not accepted.
    EXPECT_TRUE(IsPaintDotNetFile(path));
    EXPECT_FALSE(IsPaintDotNetFile(path + ".missing"));
    EXPECT_EQ(MessageOf([&] { LoadPaintDotNetFile(path); }), Prefix + "Unknown compression flag (2)");
    TMemoryStream stream(bad);
    // Loading from a stream uses its own prefix.
    EXPECT_EQ(MessageOf([&] { LoadPaintDotNetStream(stream); }),
              "Error while loading Paint.NET stream. Unknown compression flag (2)");
    testsupport::WriteFileBytes(path, Document("small", {RawLayer(Counting(40))}));
    EXPECT_TRUE(SamePixels(*LoadPaintDotNetFile(path), FromStored(5, 2, Counting(40))));
}

// ---- Content check, generic targets, listeners, registration, text dump ----

TEST(PaintNetReader, ContentCheckNeedsABytePastTheSignatureAndKeepsThePosition)
{
    struct Case {
        Bytes bytes;
        bool accepted;
    };
    // "PDN3" needs one more byte after it; "PDN2" and empty input are refused.
    const Case cases[] = {
        {{'P', 'D', 'N', '3'}, false},
        {{'P', 'D', 'N', '3', 0}, true},
        {{'P', 'D', 'N', '2', 0}, false},
        {{}, false},
    };
    for (const Case &c : cases) {
        // The leading 0xEE and position 1 show that the check starts at the current position and
        // restores it.
        TMemoryStream stream(Concat({{0xEE}, c.bytes}));
        stream.SetPosition(1);
        EXPECT_EQ(IsPaintDotNetStream(stream), c.accepted) << c.bytes.size();
        EXPECT_EQ(stream.Position(), 1);
    }
}

TEST(PaintNetReader, AGenericImageGetsSixteenBitChannels)
{
    TFPReaderPaintDotNet reader;
    TMemoryStream stream(
        Document("small", {RawLayer(StoredPixels(std::vector<TBGRAPixel>(10, BGRA(1, 128, 255, 255))))}));
    TFPMemoryImage image;
    reader.ReadImage(&stream, &image);
    ASSERT_EQ(image.Width(), 5);
    const TFPColor colour = image.GetColor(4, 1);
    // 8-bit channels become 16-bit by multiplying by 257: red 1 gives 257, green 128 gives 32896,
    // blue 255 gives 65535.
    EXPECT_EQ(colour.red, 257);
    EXPECT_EQ(colour.green, 128 * 257);
    EXPECT_EQ(colour.blue, 65535);
    EXPECT_EQ(colour.alpha, 65535);
}

class RecordingListener : public TLayeredLoadListener {
public:
    void LoadStartedFromFile(const std::string &) override { events += "file "; }
    void LoadStartedFromStream() override { events += "stream "; }
    void LoadProgress(int percent) override { events += std::to_string(percent) + " "; }
    void LoadEnded() override { events += "end"; }
    std::string events;
};

TEST(PaintNetReader, ListenersHearEveryLayerAndTheEndAlsoAfterAFailure)
{
    RecordingListener listener;
    // The listener stays registered until the end of the test, so it hears both loads.
    AddLayeredLoadListener(&listener);
    const Bytes sixteen = Counting(16), twelve = Counting(12);
    TPaintDotNetFile document;
    TMemoryStream good(Document("properties", {RawLayer(sixteen), RawLayer(twelve), RawLayer(twelve), RawLayer(twelve),
                                               RawLayer(sixteen), RawLayer(sixteen), RawLayer({})}));
    document.LoadFromStream(good);
    // Seven layers give progress i*100/7 truncated (14, 28, 42, 57, 71, 85, 100), then a final 100
    // and the end.
    EXPECT_EQ(listener.events, "stream 14 28 42 57 71 85 100 100 end");
    listener.events.clear();
    QTemporaryDir dir;
    const std::string path = dir.filePath("cut.pdn").toStdString();
    testsupport::WriteFileBytes(path, Document("wrong-size", {RawLayer(sixteen)}));
    EXPECT_EQ(MessageOf([&] { document.LoadFromFile(path); }), "Stream read error");
    // The graph announces two layers but the file holds one: progress 50 after the first, then 100
    // and the end, even though the load throws.
    EXPECT_EQ(listener.events, "file 50 100 end");
    // Removed so that later tests do not write into this listener.
    RemoveLayeredLoadListener(&listener);
}

TEST(PaintNetReader, ManyDocumentsRegisterTheFormatOnce)
{
    const TPaintDotNetFile first;
    // A reader put into the registry after the registration stays there whatever documents are made.
    RegisterImageReader(ifPaintDotNet, ReaderFactoryOf<TBGRAReaderLazPaint>());
    for (int i = 0; i < 100; ++i)
        TPaintDotNetFile another;
    const bool keptOurs = dynamic_cast<TBGRAReaderLazPaint *>(CreateImageFormatReader(ifPaintDotNet).get()) != nullptr;
    // Restores the usual reader for the tests that follow.
    RegisterImageReader(ifPaintDotNet, ReaderFactoryOf<TFPReaderPaintDotNet>());
    EXPECT_TRUE(keptOurs);
    int entries = 0;
    for (const TImageHandlerEntry &entry : ImageHandlerList::Instance().Entries())
        entries += entry.TypeName == "Paint.NET image";
    EXPECT_EQ(entries, 1);
    ASSERT_NE(ImageHandlerList::Instance().FindByExtension("pdn"), nullptr);
    EXPECT_EQ(ImageHandlerList::Instance().FindByExtension("pdn")->TypeName, "Paint.NET image");
    ASSERT_TRUE(FindLayeredDocumentReader("PDN"));
    // "PDN" and "pdn" both find the reader.
    EXPECT_NE(dynamic_cast<TPaintDotNetFile *>(FindLayeredDocumentReader("pdn")().get()), nullptr);
}

TEST(PaintNetReader, LoadByContentFindsADocumentUnderAnyName)
{
    RegisterImageFormats();
    RegisterLayeredFormats();
    QTemporaryDir dir;
    const std::string path = dir.filePath("doc.bin").toStdString();
    testsupport::WriteFileBytes(path, Document("small", {ChunkedLayer(Counting(40), 16, {1, 2, 0})}));
    TBGRABitmap picture;
    TUniversalDrawer::LoadFromFile(picture, path);
    TBGRABitmap expected = FromStored(5, 2, Counting(40));
    // Load by content clears the colour of fully transparent pixels.
    for (size_t i = 0; i < expected.PixelCount(); ++i)
        if (expected.Data()[i].alpha == 0)
            expected.Data()[i] = BGRAPixelTransparent;
    EXPECT_TRUE(SamePixels(picture, expected));
}

TEST(PaintNetReader, DebugTextListsTheGraphAndTheFirstBytesOfEveryLayer)
{
    TPaintDotNetFile document;
    EXPECT_EQ(document.ToDebugText(), "Paint.Net document\n\n");
    const Bytes green = StoredPixels(std::vector<TBGRAPixel>(9600, BGRA(0, 255, 0)));
    // 38400 bytes are 9600 pixels of 4 bytes. The green layer fits in one chunk of 65536, numbered
    // 0.
    TMemoryStream stream(Document("poster", {RawLayer(Bytes(38400, 0xAB)), ChunkedLayer(green, 65536, {0})}));
    document.LoadFromStream(stream);
    const std::string text = document.ToDebugText();
    EXPECT_EQ(text.rfind("Paint.Net document\n\n", 0), 0u);
    std::string red = "\nLayer 0 : Red\n[ ";
    // The dump shows a layer's first 256 bytes, then "...".
    for (int i = 0; i < 256; ++i)
        red += "AB ";
    red += "...]\n";
    EXPECT_NE(text.find(red), std::string::npos);
    EXPECT_NE(text.find("\nLayer 1 : Green\n[ 00 FF 00 FF "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "...]\n");
}

// ---- Committed samples (the fuzz target's seeds and the end-to-end check's document) ----

struct Sample {
    const char *name;
    TBGRABitmap picture;
    Bytes file;
};

std::vector<Sample> Samples()
{
    const TBGRABitmap red(120, 80, BGRA(255, 0, 0)), green(120, 80, BGRA(0, 255, 0));
    // 120 x 80 red pixels give 38400 bytes; chunks of 16384 split them into three, stored as 2, 0,
    // 1.
    const Bytes redPixels = StoredPixels(std::vector<TBGRAPixel>(red.Data(), red.Data() + red.PixelCount()));
    const Bytes greenPixels = StoredPixels(std::vector<TBGRAPixel>(green.Data(), green.Data() + green.PixelCount()));
    const Bytes forty = Counting(40);
    TBGRABitmap properties = FromStored(2, 2, Counting(16));
    // The same flattening as in PropertiesFollowTheGraph, with the Faint and Sparkle layers
    // holding Counting(16).
    BlendImage(properties, 0, 0, FromStored(2, 2, Counting(16)), Op::boLinearDifference, 44);
    BlendImage(properties, 0, 0, FromStored(2, 2, Counting(16)), Op::boLinearBlend, 255);
    return {
        // The hidden green layer must not show.
        {"poster.pdn", red,
         Document("poster", {ChunkedLayer(redPixels, 16384, {2, 0, 1}), ChunkedLayer(greenPixels, 65536, {0})})},
        {"small-raw.pdn", FromStored(5, 2, forty), Document("small", {RawLayer(forty)})},
        {"small-chunked.pdn", FromStored(5, 2, forty),
         Document("small", {ChunkedLayer(forty, 4, {3, 1, 2, 0, 4, 5, 6, 7, 8, 9})})},
        {"properties.pdn", properties,
         Document("properties",
                  {RawLayer(Counting(16)), RawLayer(Counting(12)), RawLayer(Counting(12)), RawLayer(Counting(12)),
                   RawLayer(Counting(16)), RawLayer(Counting(16)), RawLayer({})})},
    };
}

TEST(PaintNetSamples, DecodeToThePicturesTheyWereBuiltFrom)
{
    if (!testsupport::HaveProgram("gzip"))
        GTEST_SKIP() << "gzip is not installed";
    // With the variable set, the committed files are rewritten before being read back; otherwise
    // they are only read.
    const bool write = std::getenv("FEROLUX_WRITE_PDN_SAMPLES") != nullptr;
    for (const Sample &s : Samples()) {
        const std::string path = testsupport::DataPath(std::string("pdn/") + s.name);
        if (write)
            testsupport::WriteFileBytes(path, s.file);
        const ReadResult read = ReadDocument(testsupport::ReadFileBytes(path));
        EXPECT_EQ(read.message, "(no exception)") << s.name;
        EXPECT_TRUE(SamePixels(read.picture, s.picture)) << s.name;
    }
}

// ---- Hostile documents: each ends with its message, nothing large allocated ----

TEST(PaintNetHostile, DocumentsEndWithTheirMessage)
{
    // 100 zeros gzip to a few bytes, so each huge chunk claim has almost nothing behind it.
    const Bytes fewBytes = Gzip(Bytes(100, 0));
    struct Case {
        const char *name;
        Bytes bytes;
        std::string message;
    };
    const Case cases[] = {
        {"layer of 2^62 bytes", Document("size-2p62", {RawLayer({})}),
         "Layered document too large: its layers would hold more than " +
             std::to_string(CheckedSize::MaxDocumentPixelCount()) + " pixels"},
        // 2^30 chunks of 4 bytes need 8 GiB of record headers.
        {"chunk table of 2^30", Document("size-2p32", {ChunkedLayer(4, {{0, fewBytes}, {1, fewBytes}})}),
         "Stream read error"},
        // Two chunks of 2 GiB announced by a few bytes each.
        {"chunks of 2^31", Document("size-2p32", {ChunkedLayer(0x80000000u, {{1, fewBytes}, {0, fewBytes}})}),
         "Stream read error"},
        {"a raw layer of 2^32", Document("size-2p32", {RawLayer(Counting(64))}), "Stream read error"},
        {"count of 2^31 - 1", Document("count-huge", {}), "Index out of bounds"},
        {"2^31 pixels", Document("huge-picture", {RawLayer({})}), "Image too large: 65536 x 32768"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadDocument(c.bytes).message, Prefix + c.message) << c.name;
}

// A document whose layer list has `fillers` members before "_items" and "_size", and `count` layers
// that are all null (a few bytes for any number of them).
Bytes NullLayersDocument(int fillers, int32_t count, const std::vector<Bytes> &layerBlocks)
{
    using M = NrbfBuilder::Member;
    std::vector<M> listMembers;
    for (int i = 0; i < fillers; ++i)
        listMembers.push_back({"filler" + std::to_string(i), ftPrimitiveType, ptByte});
    listMembers.push_back({"_items", ftObjectType});
    listMembers.push_back({"_size", ftPrimitiveType, ptInt32});
    NrbfBuilder b;
    b.Library(2, "PaintDotNet.Data");
    b.ClassWithMembersAndTypes(
        1, "PaintDotNet.Document",
        {{"width", ftPrimitiveType, ptInt32}, {"height", ftPrimitiveType, ptInt32}, {"layers", ftObjectType}}, 2);
    // Width 1, height 1, and the layers member refers to object 3.
    b.I32(1).I32(1).Reference(3);
    b.ClassWithMembersAndTypes(3, "PaintDotNet.LayerList", listMembers, 2);
    for (int i = 0; i < fillers; ++i)
        b.U8(0);
    // "_items" refers to array 4 and "_size" holds the announced count.
    b.Reference(4).I32(count);
    // NullMultiple writes the nulls as a single record, so the document stays small whatever the
    // count.
    b.ArraySingleObject(4, count).NullMultiple(count).MessageEnd();
    std::vector<Bytes> parts{Header(), b.Bytes()};
    parts.insert(parts.end(), layerBlocks.begin(), layerBlocks.end());
    return Concat(parts);
}

// 2^23 layers announced by a document of a few hundred bytes: the table is not sized past the bytes left.
TEST(PaintNetHostile, LayerCountsPastTheRemainingBytesAreRefused)
{
    // 1 << 23 is 8388608 layers, announced by two empty layer blocks.
    const Bytes announced = NullLayersDocument(0, 1 << 23, {RawLayer({}), RawLayer({})});
    EXPECT_LT(announced.size(), 300u);
    EXPECT_EQ(ReadDocument(announced).message, Prefix + "Stream read error");
    const ReadResult two = ReadDocument(NullLayersDocument(0, 2, {RawLayer({}), RawLayer({})}));
    EXPECT_EQ(two.message, "(no exception)");
}

// Each layer's look-ups go through the layer list; its members are searched once per name, not
// once per layer.
TEST(PaintNetHostile, LayerListMembersAreSearchedOncePerName)
{
    constexpr int fillers = 5000, layers = 2000;
    const std::vector<Bytes> blocks(layers, RawLayer({}));
    TMemoryStream stream(NullLayersDocument(fillers, layers, blocks));
    TPaintDotNetFile document;
    document.LoadFromStream(stream);
    ASSERT_EQ(document.LayerCount(), layers);
    for (int i = 0; i < layers; ++i)
        EXPECT_FALSE(document.LayerVisible(i));
    // The bound is 100000 name comparisons. Searching the 5000 fillers once for each of 2000
    // layers would take millions.
    EXPECT_LT(document.Deserializer->FieldNamesCompared(), uint64_t{fillers} * 20);
}

} // namespace
