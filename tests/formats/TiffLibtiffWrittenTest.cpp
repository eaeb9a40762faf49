/*
 * Builds TIFF files through libtiff, storing hand-made strip or tile bytes without any encoding,
 * and checks that the decoder under test reads them like libtiff's own RGBA reader or like known
 * values. Fields holds the tags for one file. YCbCrFields, YCbCrChunks and YCbCrChunk produce
 * subsampled YCbCr data in which every byte follows from its place in the picture.
 * WriteWithLibtiff turns fields plus chunks into a file inside a temporary directory. The tests
 * cover subsampled YCbCr in strips, in tiles and under turned orientations, 12-bit RGB, separate
 * planes, and CIELab or ICCLab pixels.
 */
#include "BGRAReadTiff.h"
#include "TestSupport.h"
#include "TiffPixels.h"
#include "TiffTestSupport.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <tiffio.h>

using namespace tifftest;
using testsupport::ReadFileBytes;

namespace {

// Tag values for one written file. The defaults describe a 37 x 23, 8-bit, uncompressed RGB
// picture in strips of 4 rows. A subsamplingX of zero leaves the YCbCr subsampling tag out, and an
// empty referenceBlackWhite leaves that tag out as well.
struct Fields {
    uint32_t width = 37, height = 23;
    uint16_t bits = 8, samples = 3, photometric = PHOTOMETRIC_RGB;
    uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG;
    uint32_t rowsPerStrip = 4;
    uint16_t subsamplingX = 0, subsamplingY = 0;
    std::vector<float> referenceBlackWhite;
    uint32_t tileWidth = 0, tileLength = 0; // tiles instead of strips when set
    // Written on every file. Value 1 is the upright layout; values 5 to 8 swap width and height in
    // the decoded picture, as the orientation test asserts.
    uint16_t orientation = 1;
};

// Writes the strips or tiles as given (no conversion by libtiff) and returns the file's path.
std::string WriteWithLibtiff(const QTemporaryDir &dir, const std::string &name, const Fields &f,
                             const std::vector<std::vector<uint8_t>> &chunks)
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, f.planar);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, f.orientation);
    if (f.tileWidth) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, f.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, f.tileLength);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip);
    }
    // Both values are written together, horizontal then vertical; YCbCrFields always sets the
    // pair.
    if (f.subsamplingX)
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, f.subsamplingX, f.subsamplingY);
    // libtiff takes the values as a float array pointer; the studio-range test supplies six, the
    // black and white references for Y, Cb and Cr in turn.
    if (!f.referenceBlackWhite.empty())
        TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, f.referenceBlackWhite.data());
    // Chunk i becomes strip or tile number i, so tiles must come row by row from the top left. The
    // raw writers store the bytes as given, whatever compression tag is set.
    for (size_t i = 0; i < chunks.size(); ++i) {
        // libtiff's raw-write functions take a non-const pointer, hence the cast.
        auto *data = const_cast<uint8_t *>(chunks[i].data());
        const auto size = static_cast<tmsize_t>(chunks[i].size());
        if (f.tileWidth)
            TIFFWriteRawTile(tif, static_cast<uint32_t>(i), data, size);
        else
            TIFFWriteRawStrip(tif, static_cast<uint32_t>(i), data, size);
    }
    // Closing makes libtiff write the directory, so the file is complete only after this call.
    TIFFClose(tif);
    return path;
}

// Data units of subsampled YCbCr covering the chunk at (left, top): the lumas of sx x sy pixels,
// then Cb and Cr; every value follows from the pixel's or unit's place in the whole picture.
std::vector<uint8_t> YCbCrChunk(const Fields &f, uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> chunk;
    const uint32_t sx = f.subsamplingX, sy = f.subsamplingY;
    // Units run row by row within the chunk. A unit that sticks out past the chunk or picture edge
    // is still emitted in full, with its lumas computed from the padded coordinates. Example for 2
    // x 2 subsampling with the chunk at left 0, top 4: the first unit holds lumas 42, 47, 45, 50
    // for pixels (0,4), (1,4), (0,5), (1,5), then Cb 60, then Cr 200 - 2*6 = 188.
    for (uint32_t uy = 0; uy < CeilDiv(height, sy); ++uy)
        for (uint32_t ux = 0; ux < CeilDiv(width, sx); ++ux) {
            for (uint32_t dy = 0; dy < sy; ++dy)
                for (uint32_t dx = 0; dx < sx; ++dx)
                    chunk.push_back(static_cast<uint8_t>(30 + (left + ux * sx + dx) * 5 + (top + uy * sy + dy) * 3));
            // Cb grows by 9 per unit column and Cr falls by 6 per unit row, both wrapping like the
            // luma. left / sx and top / sy turn the chunk origin into unit coordinates. This is
            // exact here because strip tops step by 4 and tile origins by 16, both multiples of
            // every subsampling used.
            chunk.push_back(static_cast<uint8_t>(60 + (left / sx + ux) * 9));
            chunk.push_back(static_cast<uint8_t>(200 - (top / sy + uy) * 6));
        }
    return chunk;
}

// Every strip, or every tile (stored at full tile size), of a YCbCr picture.
std::vector<std::vector<uint8_t>> YCbCrChunks(const Fields &f)
{
    std::vector<std::vector<uint8_t>> chunks;
    if (f.tileWidth) {
        // Tiles keep the full tile size even past the picture edge. For example, 37 x 23 with
        // 16-pixel tiles gives 3 x 2 = 6 tiles.
        for (uint32_t top = 0; top < f.height; top += f.tileLength)
            for (uint32_t left = 0; left < f.width; left += f.tileWidth)
                chunks.push_back(YCbCrChunk(f, left, top, f.tileWidth, f.tileLength));
        return chunks;
    }
    // Strips span the full width and only the last is shorter. Rows 20 to 22 give min(4, 3) = 3
    // rows; with vertical subsampling 2, CeilDiv(3, 2) = 2 unit rows still cover 4 rows.
    for (uint32_t top = 0; top < f.height; top += f.rowsPerStrip)
        chunks.push_back(YCbCrChunk(f, 0, top, f.width, std::min(f.rowsPerStrip, f.height - top)));
    return chunks;
}

// Starts from the default 37 x 23 fields in strips of 4 rows and changes only the photometric
// value and the subsampling.
Fields YCbCrFields(uint16_t subsamplingX, uint16_t subsamplingY)
{
    Fields f;
    f.photometric = PHOTOMETRIC_YCBCR;
    f.subsamplingX = subsamplingX;
    f.subsamplingY = subsamplingY;
    return f;
}

} // namespace

// Each subsampling is written once with full-range codes and once with studio-range references,
// giving four samplings times two ranges, eight files. The same file name is overwritten each
// round, and libtiff's RGBA reading of that file is the reference.
TEST(TiffLibtiffWritten, SubsampledYCbCrDecodesLikeLibtiff)
{
    QTemporaryDir dir;
    const std::vector<std::array<uint16_t, 2>> samplings{{1, 1}, {2, 1}, {2, 2}, {4, 2}};
    for (const auto &[sx, sy] : samplings)
        for (bool studioRange : {false, true}) {
            Fields f = YCbCrFields(sx, sy);
            if (studioRange)
                f.referenceBlackWhite = {16, 235, 128, 240, 128, 240};
            const std::string path = WriteWithLibtiff(dir, "ycbcr.tif", f, YCbCrChunks(f));
            const RgbaPicture reference = LibTiffRGBA(path);
            ASSERT_TRUE(reference.ok) << reference.error;
            // libtiff truncates the scaled studio-range codes to integers, which costs it up to 3 levels.
            EXPECT_LE(MaxPremultipliedDifference(DecodeTiff(ReadFileBytes(path)), reference), studioRange ? 3 : 1)
                << sx << "x" << sy << " studio " << studioRange;
        }
}

// Tiled YCbCr for three samplings, compared with libtiff's RGBA reading within one level; the
// tiles force the decoder to place units across tile boundaries and clip them at the picture edge.
TEST(TiffLibtiffWritten, SubsampledYCbCrTilesDecodeLikeLibtiff)
{
    QTemporaryDir dir;
    const std::vector<std::array<uint16_t, 2>> samplings{{1, 1}, {2, 2}, {4, 2}};
    for (const auto &[sx, sy] : samplings) {
        Fields f = YCbCrFields(sx, sy);
        f.tileWidth = f.tileLength = 16; // 37 x 23 leaves part-filled tiles at the right and bottom
        const std::string path = WriteWithLibtiff(dir, "tiles.tif", f, YCbCrChunks(f));
        const RgbaPicture reference = LibTiffRGBA(path);
        ASSERT_TRUE(reference.ok) << reference.error;
        EXPECT_LE(MaxPremultipliedDifference(DecodeTiff(ReadFileBytes(path)), reference), 1) << sx << "x" << sy;
    }
}

// The turned orientations move whole data units' pixels like any other pixels.
TEST(TiffLibtiffWritten, SubsampledYCbCrTurnsWithTheOrientation)
{
    QTemporaryDir dir;
    Fields f = YCbCrFields(2, 2);
    // The upright file keeps the default orientation 1 and is the picture each turned file is
    // measured against.
    const TBGRABitmap stored = DecodeTiff(ReadFileBytes(WriteWithLibtiff(dir, "upright.tif", f, YCbCrChunks(f))));
    const int w = stored.Width(), h = stored.Height();
    // Only f.orientation changes per round, so every turned file carries the same data as the
    // upright one. The two size checks assert the width/height swap before the pixels are
    // compared.
    for (uint16_t orientation : {5, 6, 7, 8}) {
        f.orientation = orientation;
        const TBGRABitmap turned = DecodeTiff(ReadFileBytes(WriteWithLibtiff(dir, "turned.tif", f, YCbCrChunks(f))));
        ASSERT_EQ(turned.Width(), h) << orientation;
        ASSERT_EQ(turned.Height(), w) << orientation;
        EXPECT_EQ(OrientationMismatches(orientation, stored, turned), 0) << orientation;
    }
}

// A 3 x 1 RGB picture of 12-bit samples in one uncompressed strip. Three pixels of 3 samples at 12
// bits each make 108 bits, so the row needs 14 bytes and its last 4 bits are padding.
TEST(TiffLibtiffWritten, TwelveBitSamples)
{
    QTemporaryDir dir;
    Fields f;
    f.width = 3;
    f.height = 1;
    f.bits = 12;
    // Three RGB pixels of 12-bit samples: 0xFFF 0x800 0x000 / 0x123 0x456 0x789 / 0x0F0 0xF0F 0x001,
    // read into the generic 16-bit image so that 0x001 and 0x000 differ.
    const std::vector<uint8_t> packed{0xFF, 0xF8, 0x00, 0x00, 0x01, 0x23, 0x45,
                                      0x67, 0x89, 0x0F, 0x0F, 0x0F, 0x00, 0x10};
    TMemoryStream stream(ReadFileBytes(WriteWithLibtiff(dir, "twelve.tif", f, {packed})));
    TFPMemoryImage image;
    TBGRAReaderTiff().ReadImage(&stream, &image);
    const auto wide = [](uint32_t r, uint32_t g, uint32_t b) {
        // Widening copies the top 4 bits into the low 4 bits. For example, 0xFFF gives 0xFFF0 +
        // 0xF = 0xFFFF, 0x800 gives 0x8008, 0x001 gives 0x0010, and 0x000 stays 0.
        const auto widen = [](uint32_t v) { return static_cast<uint16_t>(v * 16 + v / 256); };
        return TFPColor{widen(r), widen(g), widen(b), 0xFFFF};
    };
    EXPECT_EQ(image.GetColor(0, 0), wide(0xFFF, 0x800, 0x000));
    EXPECT_EQ(image.GetColor(1, 0), wide(0x123, 0x456, 0x789));
    EXPECT_EQ(image.GetColor(2, 0), wide(0x0F0, 0xF0F, 0x001));
}

TEST(TiffLibtiffWritten, PlanarConfigurationIsRefused)
{
    QTemporaryDir dir;
    Fields f;
    f.width = 2;
    f.height = 1;
    f.planar = PLANARCONFIG_SEPARATE;
    // With separate planes there is one strip per sample: three strips of 2 bytes, one each for
    // the red, green and blue planes of the 2 x 1 picture. rfind at position 0 matches only at the
    // start, so only the message's prefix is checked.
    const std::string path = WriteWithLibtiff(dir, "planar.tif", f, {{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(DecodeFailure(ReadFileBytes(path)).rfind("Planar configuration not handled at position ", 0), 0u);
}

TEST(TiffLibtiffWritten, LabColoursWithinTwoLevels)
{
    // sRGB colours and their L*a*b* values for the D50 white. With 8-bit a* and b*, the
    // primaries' zero channels move by up to 10 levels (sRGB is steep near 0), so only
    // colours inside the gamut are held to the 8-bit tolerance.
    struct Sample {
        TBGRAPixel rgb;
        double L, a, b;
        bool onGamutEdge;
    };
    const std::vector<Sample> samples{
        {BGRA(255, 0, 0), 54.29, 80.81, 69.89, true},   {BGRA(0, 255, 0), 87.82, -79.29, 80.99, true},
        {BGRA(0, 0, 255), 29.57, 68.30, -112.03, true}, {BGRA(255, 255, 255), 100, 0, 0, false},
        {BGRA(119, 119, 119), 50.03, 0, 0, false},      {BGRA(200, 150, 50), 65.68, 12.54, 57.14, false}};
    struct Encoding {
        uint16_t photometric, bits;
        int tolerance;
    };
    // 16-bit encodings must match within 1 level and 8-bit encodings within 2.
    const Encoding encodings[] = {{PHOTOMETRIC_CIELAB, 16, 1},
                                  {PHOTOMETRIC_ICCLAB, 16, 1},
                                  {PHOTOMETRIC_CIELAB, 8, 2},
                                  {PHOTOMETRIC_ICCLAB, 8, 2}};
    QTemporaryDir dir;
    for (const Encoding &e : encodings) {
        std::vector<uint8_t> data;
        // put appends one sample: a single byte at 8 bits, or two bytes with the low byte first at
        // 16 bits. Negative values keep their two's-complement low bits, so signed CIELab chroma
        // lands as signed bytes or shorts.
        const auto put = [&](long v) {
            if (e.bits == 8) {
                data.push_back(static_cast<uint8_t>(v));
            } else {
                data.push_back(static_cast<uint8_t>(v));
                data.push_back(static_cast<uint8_t>(v >> 8));
            }
        };
        const bool icc = e.photometric == PHOTOMETRIC_ICCLAB;
        for (const Sample &s : samples) {
            // L runs from 0 to 100. It is scaled to 0–255 at 8 bits, to 0–65535 for 16-bit CIELab
            // and to 0–65280 for 16-bit ICCLab. For example, L 54.29 at 8 bits gives
            // lround(138.44) = 138.
            const double lScale = e.bits == 8 ? 255 : icc ? 65280 : 65535;
            put(std::lround(s.L * lScale / 100));
            for (double chroma : {s.a, s.b})
                put(std::lround(e.bits == 8 ? chroma + (icc ? 128 : 0) : chroma * 256 + (icc ? 32768 : 0)));
        }
        Fields f;
        // The six samples form a single row in a single strip, so pixel i is sample i.
        f.width = static_cast<uint32_t>(samples.size());
        f.height = 1;
        f.bits = e.bits;
        f.photometric = e.photometric;
        const TBGRABitmap bitmap = DecodeTiff(ReadFileBytes(WriteWithLibtiff(dir, "lab.tif", f, {data})));
        for (size_t i = 0; i < samples.size(); ++i) {
            if (e.bits == 8 && samples[i].onGamutEdge)
                continue;
            const TBGRAPixel p = bitmap.GetPixelAt(static_cast<int>(i), 0), want = samples[i].rgb;
            EXPECT_LE(std::abs(p.red - want.red), e.tolerance) << e.photometric << "/" << e.bits << " #" << i;
            EXPECT_LE(std::abs(p.green - want.green), e.tolerance) << e.photometric << "/" << e.bits << " #" << i;
            EXPECT_LE(std::abs(p.blue - want.blue), e.tolerance) << e.photometric << "/" << e.bits << " #" << i;
        }
    }
}
