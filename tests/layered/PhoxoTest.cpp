/*
 * Tests reading and writing of a layered format by building files byte by byte and loading them
 * into TBGRAPhoxoDocument, then comparing error messages, pixels, names, blend operations and
 * offsets. A file is a signature with a version, followed by blocks of a type word, a size word
 * and data. A layer block holds 64 fixed bytes and bottom-row-first pixel rows, and a name or
 * blend block that follows a layer applies to that layer. Flattening and written rows are checked
 * against ImageMagick where it is installed; other tests cover round trips, save progress events,
 * format registration and hostile inputs.
 */
#include "BGRAPhoxo.h"

#include "ByteReader.h"
#include "Exceptions.h"
#include "ImageOracle.h"
#include "LayeredDocuments.h"
#include "LittleEndianBytes.h"
#include "RecordingLoadListener.h"
#include "RegisterLayeredFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The size counts only the data; the hand-written block headers in the cases below spell both
// words low byte first.
Bytes Block(uint32_t type, const Bytes &data)
{
    Bytes out;
    PutU32(out, type);
    PutU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The four signature bytes, then a version word; the cases show that only version 1 loads.
Bytes Header(uint32_t version = 1)
{
    Bytes out{'o', 'X', 'o', ' '};
    PutU32(out, version);
    return out;
}

Bytes SizeBlock(int32_t w, int32_t h)
{
    Bytes d;
    PutU32(d, static_cast<uint32_t>(w));
    PutU32(d, static_cast<uint32_t>(h));
    return Block(1, d);
}

// The cases fill these fields by position, so {1, 1, 32, 100, 1, 0, ...} is a 1 x 1, 32-bit, fully
// opaque, visible and uncompressed layer.
struct LayerFields {
    int32_t width = 0, height = 0;
    int bitsPerPixel = 32;
    uint32_t percent = 100, visible = 1, compression = 0;
    Bytes rows{}; // bottom row first, padded
    bool withOffset = false;
    int32_t x = 0, y = 0;
};

// The fixed part is visible, a zero word and the opacity percent, then fields shaped like a BMP
// info header: 40, width, height, one plane and the bit depth as 16-bit words, and compression.
// The resize zero-fills this part to 64 bytes. The rows follow, and the optional x and y come
// after them, so a layer with an offset is 72 bytes plus its rows.
Bytes LayerBlock(const LayerFields &f)
{
    Bytes d;
    PutU32(d, f.visible);
    PutU32(d, 0);
    PutU32(d, f.percent);
    PutU32(d, 40);
    PutU32(d, static_cast<uint32_t>(f.width));
    PutU32(d, static_cast<uint32_t>(f.height));
    d.insert(d.end(), {1, 0, static_cast<uint8_t>(f.bitsPerPixel), static_cast<uint8_t>(f.bitsPerPixel >> 8)});
    PutU32(d, f.compression);
    d.resize(64, 0);
    d.insert(d.end(), f.rows.begin(), f.rows.end());
    if (f.withOffset) {
        PutU32(d, static_cast<uint32_t>(f.x));
        PutU32(d, static_cast<uint32_t>(f.y));
    }
    return Block(2, d);
}

Bytes TextBlock(uint32_t type, const std::u16string &text)
{
    Bytes d;
    // Each UTF-16 code unit goes low byte first, with no terminator.
    for (const char16_t c : text) {
        d.push_back(static_cast<uint8_t>(c));
        d.push_back(static_cast<uint8_t>(c >> 8));
    }
    return Block(type, d);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Loaded {
    std::unique_ptr<TBGRAPhoxoDocument> document = std::make_unique<TBGRAPhoxoDocument>();
    std::string error;
};

// An empty error means LoadFromStream returned normally; a thrown Exception is caught and only its
// message is kept, so the case table compares messages directly.
Loaded Load(const Bytes &file)
{
    Loaded l;
    TMemoryStream stream(file);
    try {
        l.document->LoadFromStream(stream);
    } catch (const Exception &e) {
        l.error = e.what();
    }
    return l;
}

// One 32-bit pixel row of the given colour, bottom first does not matter for a single row.
Bytes Pixels32(int count, TBGRAPixel p)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), {p.blue, p.green, p.red, p.alpha});
    return out;
}

TEST(PhoxoDocument, EdgeCasesOfThePart)
{
    const Bytes oneLayer = LayerBlock({1, 1, 32, 100, 1, 0, Pixels32(1, BGRA(9, 8, 7, 255))});
    // A 24-bit layer 3 pixels wide: rows of 12 bytes, 9 of pixels and 3 of padding.
    const Bytes rgb = LayerBlock({3, 2, 24, 100, 1, 0, {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,
                                                        10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE}});
    // Two 8-bit pixels and 2 bytes of padding make one 4-byte row.
    const Bytes grey = LayerBlock({2, 1, 8, 100, 1, 0, {77, 200, 0xEE, 0xEE}});
    struct Case {
        const char *what;
        Bytes file;
        std::string error;
    };
    // One byte short of the 64 fixed bytes that a layer block needs.
    Bytes tooSmall = Block(2, Bytes(63, 0));
    // 32768 x 16384 = 536870912 pixels and no rows: the size alone must be refused, even under a 1
    // x 1 size block.
    Bytes hugeLayer = LayerBlock({1 << 15, 1 << 14, 32});
    // An empty expected error means the file must load, so a missing type-255 end block is not an
    // error. "no readable block" leaves 3 bytes after the header, too few for a type and a size.
    // "rows past the block" needs 16 bytes of rows for 2 x 2 at 32 bits but gets 12. "block 1 too
    // small" gives one word where width and height need two.
    const Case cases[] = {
        {"version 2", Join({Header(2), SizeBlock(1, 1), oneLayer, Block(255, {})}), "File header is invalid"},
        {"no end block", Join({Header(), SizeBlock(1, 1), oneLayer}), ""},
        {"no readable block", Join({Header(), Bytes{1, 0, 0}}), "Error reading block from file"},
        {"a block past the end", Join({Header(), Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0, 0}}),
         "Error reading block from file"},
        {"a 63-byte layer block", Join({Header(), SizeBlock(1, 1), tooSmall}), "Block too small"},
        {"536870912 pixels", Join({Header(), SizeBlock(1, 1), hugeLayer}), "Image too big"},
        {"compression", Join({Header(), LayerBlock({1, 1, 32, 100, 1, 1, Pixels32(1, {})})}),
         "Compression not supported"},
        {"negative size", Join({Header(), LayerBlock({-1, 1, 32})}), "Invalid image size"},
        {"rows past the block", Join({Header(), LayerBlock({2, 2, 32, 100, 1, 0, Pixels32(3, {})})}),
         "Invalid image size"},
        {"depth 16", Join({Header(), LayerBlock({1, 1, 16, 100, 1, 0, {0, 0, 0, 0}})}), "Unsupported bit depth"},
        // Depth 0 takes no row bytes: refused before a picture of 16384 x 16384 is made.
        {"depth 0", Join({Header(), LayerBlock({16384, 16384, 0})}), "Unsupported bit depth"},
        {"block 1 too small", Join({Header(), Block(1, {1, 0, 0, 0})}), "Block too small"},
        {"block 1 past the picture limit", Join({Header(), SizeBlock(0x7FFFFFFF, 0x7FFFFFFF)}),
         "Image too large: 2147483647 x 2147483647"},
        {"a 24-bit layer", Join({Header(), SizeBlock(3, 2), rgb, Block(255, {})}), ""},
        {"an 8-bit layer", Join({Header(), SizeBlock(2, 1), grey, Block(255, {})}), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Load(c.file).error, c.error) << c.what;

    // Loaded again, without the end block, to inspect the pixels.
    const Loaded threeWide = Load(Join({Header(), SizeBlock(3, 2), rgb}));
    const TBGRABitmap &rgbLayer = threeWide.document->LayerBitmap(0);
    // Rows come bottom first, so y = 1 is the first stored row; its first pixel is stored 1, 2, 3
    // as blue, green, red, and the expected colour lists those bytes in reverse.
    EXPECT_EQ(rgbLayer.GetPixelAt(0, 1), BGRA(3, 2, 1));
    EXPECT_EQ(rgbLayer.GetPixelAt(2, 1), BGRA(9, 8, 7));
    // y = 0 is the second stored row, bytes 10 to 18, whose third pixel is stored as 16, 17, 18.
    EXPECT_EQ(rgbLayer.GetPixelAt(2, 0), BGRA(18, 17, 16));
    const Loaded greyLoaded = Load(Join({Header(), SizeBlock(2, 1), grey}));
    // The second grey value, 200, is spread to red, green and blue alike.
    EXPECT_EQ(greyLoaded.document->LayerBitmap(0).GetPixelAt(1, 0), BGRA(200, 200, 200));

    // Opacity from percent, names without a leading code unit 1, blend names without regard to case.
    const struct {
        uint32_t percent;
        uint8_t opacity;
    } opacities[] = {{50, 128}, {100, 255}, {0, 0}, {250, 255}};
    for (const auto &o : opacities) {
        const Loaded l = Load(Join({Header(), LayerBlock({1, 1, 32, o.percent, 1, 0, Pixels32(1, {})})}));
        EXPECT_EQ(l.document->LayerOpacity(0), o.opacity) << o.percent;
    }
    // Type 5 is the name, whose leading code unit 1 is dropped, and type 128 is the blend name,
    // matched without regard to case. "Normal" is expected as boTransparent. The final one-byte
    // type-5 block holds no whole code unit, so the name "x" set just before it stays.
    const Loaded named =
        Load(Join({Header(), oneLayer, TextBlock(5, u"\u0001Sky \u00e9t\u00e9"), TextBlock(128, u"multiply"), oneLayer,
                   TextBlock(128, u"Normal"), TextBlock(5, u"x"), Block(5, {'y'})}));
    EXPECT_EQ(named.document->LayerName(0), "Sky \u00e9t\u00e9");
    EXPECT_EQ(named.document->LayerBlendOperation(0), TBlendOperation::boMultiply);
    EXPECT_EQ(named.document->LayerBlendOperation(1), TBlendOperation::boTransparent);
    EXPECT_EQ(named.document->LayerName(1), "x");
}

// The pixel rows of a BMP that ImageMagick wrote, from its pixel-data offset.
Bytes BmpRows(const std::string &path)
{
    const Bytes bmp = testsupport::ReadFileBytes(path);
    // Bytes 10 to 13 of the BMP file header hold the pixel data offset. BMP rows are stored bottom
    // up and padded to four bytes, as layer rows are.
    const uint32_t offset = LoadU32LE(&bmp[10]);
    return Bytes(bmp.begin() + offset, bmp.end());
}

TEST(PhoxoDocument, FlattensAsImageMagickComposesTheSourcePictures)
{
    // The expected picture comes from ImageMagick, so without convert the test is skipped rather
    // than failed.
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    OracleDir dir;
    const auto make = [&](const char *name, QStringList recipe, const char *format) {
        const std::string path = dir.Path(name);
        recipe << QString::fromStdString(format + path);
        dir.Run("convert", recipe);
        return path;
    };
    // These three files are the inputs of the 24-bit base and add layers and the 32-bit screen
    // layer below; the fixed plasma seed makes the screen layer the same on each run.
    const std::string base =
        make("base.bmp", {"-size", "30x20", "gradient:yellow-navy", "-type", "TrueColor"}, "BMP3:");
    const std::string screen = make("screen.bmp",
                                    {"-seed", "3", "-size", "13x9", "plasma:", "-alpha", "set", "-channel", "A", "-fx",
                                     "i/w", "+channel", "-type", "TrueColorAlpha"},
                                    "BMP:");
    const std::string add = make("add.bmp", {"-size", "9x7", "xc:rgb(60,90,120)", "-type", "TrueColor"}, "BMP3:");
    // The 32-bit file as ImageMagick decodes it, for the composition; the layer is at 50 % opacity.
    const std::string screenHalf = dir.Path("screen-half.png");
    // 0.50196 is 128 / 255. A 50 % layer is read at opacity 128, so ImageMagick composes the
    // screen layer with its alpha scaled by the same factor.
    dir.Run("convert", {QString::fromStdString(screen), "-channel", "A", "-evaluate", "multiply", "0.50196", "+channel",
                        QString::fromStdString(screenHalf)});
    Bytes greyRows;
    // Row y holds 30x + 10y, so values run from 0 to 240; 8-byte rows need no padding.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            greyRows.push_back(static_cast<uint8_t>(30 * x + 10 * y));
    const std::string greyPgm = dir.Path("grey.pgm");
    Bytes pgm{'P', '5', '\n', '8', ' ', '4', '\n', '2', '5', '5', '\n'};
    // PGM stores the top row first, so the bottom-first layer rows are written in reverse.
    for (int y = 3; y >= 0; --y)
        pgm.insert(pgm.end(), greyRows.begin() + y * 8, greyRows.begin() + y * 8 + 8);
    testsupport::WriteFileBytes(greyPgm, pgm);

    // The third layer is hidden, so the ImageMagick recipe leaves out it and its Xor blend. The
    // offsets put the grey layer past the right and top edges and the add layer past the bottom.
    // The blend names differ in case from what they select.
    const Bytes file = Join({Header(), SizeBlock(30, 20), LayerBlock({30, 20, 24, 100, 1, 0, BmpRows(base)}),
                             LayerBlock({13, 9, 32, 50, 1, 0, BmpRows(screen), true, -3, 4}), TextBlock(128, u"Screen"),
                             LayerBlock({30, 20, 24, 100, 0, 0, BmpRows(base)}), TextBlock(128, u"Xor"),
                             LayerBlock({8, 4, 8, 100, 1, 0, greyRows, true, 25, -2}), TextBlock(128, u"multiply"),
                             LayerBlock({9, 7, 24, 100, 1, 0, BmpRows(add), true, 2, 15}), TextBlock(128, u"LINEARADD"),
                             Block(255, {})});
    TMemoryStream stream(file);
    TBGRABitmap flat;
    TBGRAReaderOXO reader;
    reader.ReadImage(&stream, &flat);
    // The hidden layer still counts, giving 5.
    EXPECT_EQ(reader.LayerCount(), 5);

    const std::string out = dir.Path("flat.pam");
    // Four composites over a transparent 30 x 20 canvas, in layer order, with the layer offsets as
    // geometries; LinearDodge is the counterpart of the linear add.
    dir.Run("convert", {"-size",      "30x20",
                        "xc:none",    QString::fromStdString(base),
                        "-geometry",  "+0+0",
                        "-compose",   "Over",
                        "-composite", QString::fromStdString(screenHalf),
                        "-geometry",  "-3+4",
                        "-compose",   "Screen",
                        "-composite", QString::fromStdString(greyPgm),
                        "-geometry",  "+25-2",
                        "-compose",   "Multiply",
                        "-composite", QString::fromStdString(add),
                        "-geometry",  "+2+15",
                        "-compose",   "LinearDodge",
                        "-composite", "-depth",
                        "8",          QString::fromStdString("PAM:" + out)});
    const OraclePicture expected = ReadNetpbm(out);
    // A difference of up to 2 per channel allows for rounding between the two compositions.
    EXPECT_LE(MaxColorDifference(flat, expected), 2);
}

TEST(PhoxoWriter, BytesOfASmallDocument)
{
    TBGRAPhoxoDocument document(3, 2);
    auto bitmap = std::make_unique<TBGRABitmap>(3, 2);
    bitmap->SetPixelAt(0, 0, BGRA(1, 2, 3, 4));
    bitmap->SetPixelAt(2, 1, BGRA(5, 6, 7, 8));
    // Opacity 128 is written as 50 percent.
    const int index = document.AddOwnedLayer(std::move(bitmap), 128);
    document.SetLayerName(index, "A");
    document.SetLayerBlendOperation(index, TBlendOperation::boMultiply);
    document.SetLayerOffset(index, {-1, 2});
    TMemoryStream stream;
    document.SaveToStream(stream);

    Bytes expected = Join({Header(), SizeBlock(3, 2)});
    Bytes layer;
    // Visible 1, a zero word, 50 percent, 40, width 3 and height 2, then one plane and 32 bits;
    // compression is 0 and falls in the zero padding to 64.
    for (const uint32_t v : {1u, 0u, 50u, 40u, 3u, 2u})
        PutU32(layer, v);
    layer.insert(layer.end(), {1, 0, 32, 0});
    layer.resize(64, 0);
    // Bottom row first: (0,1) (1,1) (2,1), then (0,0) (1,0) (2,0), each blue, green, red, alpha.
    layer.insert(layer.end(), {0, 0, 0, 0, 0, 0, 0, 0, 7, 6, 5, 8, 3, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0});
    // The offset x of -1 goes out as its 32-bit two's complement, followed by y = 2.
    PutU32(layer, static_cast<uint32_t>(-1));
    PutU32(layer, 2);
    // 24 bytes of rows, 64 fixed bytes and 8 bytes of offset.
    ASSERT_EQ(layer.size(), 3u * 4 * 2 + 72);
    // The name is written without a leading code unit 1, the blend as "Multiply", and a type-255
    // block ends the file.
    expected = Join({expected, Block(2, layer), Block(5, {'A', 0}),
                     Block(128, {'M', 0, 'u', 0, 'l', 0, 't', 0, 'i', 0, 'p', 0, 'l', 0, 'y', 0}), Block(255, {})});
    EXPECT_EQ(stream.Bytes(), expected);
}

TEST(PhoxoWriter, RowsReadInImageMagickBehindABmpHeader)
{
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TBGRABitmap picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.SetPixelAt(x, y, BGRA(uint8_t(x * 60), uint8_t(y * 120), 90, 255));
    TBGRAPhoxoDocument document(5, 3);
    document.AddOwnedLayer(std::make_unique<TBGRABitmap>(picture));
    TMemoryStream stream;
    document.SaveToStream(stream);
    // Header 8, size block 16, layer block header 8 and its 64 fixed bytes: the rows follow.
    const Bytes &bytes = stream.Bytes();
    // 8 + 16 + 8 + 64 = 96 bytes in, 5 x 3 pixels of 4 bytes follow; 20-byte rows need no padding.
    const Bytes rows(bytes.begin() + 8 + 16 + 8 + 64, bytes.begin() + 8 + 16 + 8 + 64 + 5 * 3 * 4);
    // A 54-byte BMP header (14-byte file header, 40-byte info header) with a positive height, so
    // ImageMagick reads the rows bottom up. An exact match shows that the writer stores rows
    // bottom first, each pixel as blue, green, red, alpha.
    Bytes bmp{'B', 'M'};
    PutU32(bmp, static_cast<uint32_t>(54 + rows.size()));
    PutU32(bmp, 0);
    PutU32(bmp, 54);
    for (const uint32_t v : {40u, 5u, 3u})
        PutU32(bmp, v);
    bmp.insert(bmp.end(), {1, 0, 32, 0});
    bmp.resize(54, 0);
    bmp.insert(bmp.end(), rows.begin(), rows.end());
    OracleDir dir;
    const OraclePicture decoded = dir.DecodeWithImageMagick(dir.Save("rows.bmp", bmp));
    EXPECT_EQ(MaxColorDifference(picture, decoded), 0);
}

TEST(PhoxoWriter, RoundTripKeepsLayersNamesOperationsOffsetsAndThePair)
{
    TBGRAPhoxoDocument document(6, 5);
    // PairFirst is set before saving and must come back as 5, with PairSecond read as 0.
    document.PairFirst = 5;
    document.AddOwnedLayer(std::make_unique<TBGRABitmap>(6, 5, BGRA(10, 20, 30)));
    // Opacity 128 goes out as 50 percent and comes back as 128; this 2 x 3 layer is smaller than
    // the 6 x 5 document.
    const int top = document.AddOwnedLayer(std::make_unique<TBGRABitmap>(2, 3, BGRA(200, 100, 0, 77)), 128);
    document.SetLayerName(top, "Ebene \u00fcber");
    document.SetLayerBlendOperation(top, TBlendOperation::boLinearSubtractInverse);
    document.SetLayerOffset(top, {-1, 4});
    document.SetLayerVisible(top, false);
    TMemoryStream stream;
    document.SaveToStream(stream);
    // Rewinds the written stream so that loading starts at the signature.
    stream.SetPosition(0);
    TBGRAPhoxoDocument back;
    back.LoadFromStream(stream);
    ASSERT_EQ(back.LayerCount(), 2);
    EXPECT_EQ(back.PairFirst, 5);
    EXPECT_EQ(back.PairSecond, 0);
    EXPECT_EQ(back.LayerName(1), "Ebene \u00fcber");
    EXPECT_EQ(back.LayerBlendOperation(1), TBlendOperation::boLinearSubtractInverse);
    EXPECT_EQ(back.LayerOffset(1), (TPoint{-1, 4}));
    EXPECT_EQ(back.LayerOpacity(1), 128);
    EXPECT_FALSE(back.LayerVisible(1));
    // (1, 2) is the bottom-right corner of the 2 x 3 layer.
    EXPECT_EQ(back.LayerBitmap(1).GetPixelAt(1, 2), BGRA(200, 100, 0, 77));
    EXPECT_EQ(back.DocumentWidth(), 6);
}

TEST(PhoxoWriter, ListenersHearEachLayerAndTheEndOfTheSave)
{
    struct Case {
        int layers;
        std::vector<std::string> events;
    };
    // With three layers, the progress values 0, 33 and 66 are the layer index times 100 / 3,
    // rounded down. 100 follows the last layer, and it is the only progress value when there are
    // no layers.
    for (const Case &c : {Case{3, {"start", "0", "33", "66", "100", "end"}}, Case{0, {"start", "100", "end"}}}) {
        TBGRAPhoxoDocument document(2, 2);
        for (int i = 0; i < c.layers; ++i)
            document.AddOwnedLayer(std::make_unique<TBGRABitmap>(2, 2, BGRA(10, 20, 30)));
        // The listener is made before the save, and the events it recorded during the save are
        // compared.
        RecordingLoadListener listener;
        TMemoryStream stream;
        document.SaveToStream(stream);
        EXPECT_EQ(listener.events, c.events) << c.layers << " layers";
    }
}

TEST(PhoxoFormat, RegisteredAtStartUpForContentExtensionsAndSaving)
{
    // Registration runs first so that the reader can be found by the name "OXO".
    RegisterLayeredFormats();
    EXPECT_TRUE(FindLayeredDocumentReader("OXO"));
    OracleDir dir;
    const std::string path = dir.Path("x.oxo");
    TBGRABitmap picture(4, 3, BGRA(1, 2, 3, 200));
    TUniversalDrawer::SaveToFile(picture, path);
    TBGRABitmap loaded;
    TUniversalDrawer::LoadFromFile(loaded, path);
    EXPECT_EQ(loaded.GetPixelAt(3, 2), BGRA(1, 2, 3, 200));
    // A failing write leaves the file as it was.
    const Bytes before = testsupport::ReadFileBytes(path);
    // A 0 x 0 picture cannot be saved, and the failed save must leave the earlier file's bytes
    // unchanged.
    EXPECT_THROW(TUniversalDrawer::SaveToFile(*std::make_unique<TBGRABitmap>(0, 0), path), Exception);
    EXPECT_EQ(testsupport::ReadFileBytes(path), before);

    // Through the registered reader, a version 2 header gives "Wrong image format", not the
    // document's "File header is invalid".
    TMemoryStream version2(Join({Header(2), Block(255, {})}));
    TBGRABitmap target;
    try {
        TBGRAReaderOXO().ReadImage(&version2, &target);
        ADD_FAILURE() << "version 2 was read";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Wrong image format");
    }
}

TEST(PhoxoHostile, EndWithTheirMessageOrTheLayersReadSoFar)
{
    Bytes many = Join({Header(), SizeBlock(1, 1)});
    const Bytes pixel = LayerBlock({1, 1, 32, 100, 1, 0, Pixels32(1, BGRA(1, 1, 1))});
    // 10000 one-pixel layers must all load without an error.
    for (int i = 0; i < 10000; ++i)
        many.insert(many.end(), pixel.begin(), pixel.end());
    const Loaded l = Load(many);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.document->LayerCount(), 10000);
    // An odd-sized name block takes its whole code units only.
    const Loaded odd = Load(Join({Header(), pixel, Block(5, {'a', 0, 'b'})}));
    EXPECT_EQ(odd.document->LayerName(0), "a");
    // A block size past the end after a layer: the layer stays, quietly.
    const Loaded cut = Load(Join({Header(), pixel, Bytes{2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}}));
    EXPECT_EQ(cut.error, "");
    EXPECT_EQ(cut.document->LayerCount(), 1);
}

// A layer as wide as nothing but 2^24 rows high costs 72 bytes of file; reading it must not walk its rows.
TEST(PhoxoHostile, LayersWithoutColumnsWalkNoRows)
{
    // A zero width gives zero pixels, so these layers pass the pixel-count limit that refuses the
    // 536870912-pixel case.
    Bytes file = Join({Header(), SizeBlock(1, 1)});
    const Bytes empty = LayerBlock({0, 1 << 24, 32, 100, 1, 0, {}});
    for (int i = 0; i < 100; ++i)
        file.insert(file.end(), empty.begin(), empty.end());
    const Bytes pixel =
        LayerBlock({1, 2, 32, 100, 1, 0, Join({Pixels32(1, BGRA(1, 1, 1)), Pixels32(1, BGRA(2, 2, 2))})});
    file.insert(file.end(), pixel.begin(), pixel.end());
    const Loaded l = Load(file);
    EXPECT_EQ(l.error, "");
    ASSERT_EQ(l.document->LayerCount(), 101);
    // The empty layer keeps its 2^24 height.
    EXPECT_EQ(l.document->LayerBitmap(0).Height(), 1 << 24);
    // Only the last layer's two rows are counted, so none of the 100 empty layers walked a row.
    EXPECT_EQ(l.document->RowsRead(), 2);
}

} // namespace

namespace {

// tests/data/oxo/doc.oxo (the fuzz target's seed and the end-to-end test's picture) is written by our
// writer: run with FEROLUX_WRITE_OXO_SAMPLES=1 to write it again.
TEST(PhoxoSamples, DecodesToThePictureItWasBuiltFrom)
{
    TBGRAPhoxoDocument document(120, 80);
    document.AddOwnedLayer(std::make_unique<TBGRABitmap>(120, 80, BGRA(0, 255, 0)));
    // This layer is placed at 200, 200, wholly outside the 120 x 80 canvas, so the flattened
    // bottom-right pixel keeps the base layer's colour.
    const int top = document.AddOwnedLayer(std::make_unique<TBGRABitmap>(10, 10, BGRA(255, 255, 255)), 128);
    document.SetLayerOffset(top, {200, 200});
    document.SetLayerName(top, "off the canvas");
    const std::string path = testsupport::DataPath("oxo/doc.oxo");
    // The committed file is rewritten only when the variable is set; otherwise the test reads the
    // file as committed.
    if (std::getenv("FEROLUX_WRITE_OXO_SAMPLES"))
        document.SaveToFile(path);
    TMemoryStream stream(testsupport::ReadFileBytes(path));
    TBGRABitmap picture;
    TBGRAReaderOXO().ReadImage(&stream, &picture);
    EXPECT_EQ(picture.Width(), 120);
    EXPECT_EQ(picture.GetPixelAt(119, 79), BGRA(0, 255, 0));
}

} // namespace
