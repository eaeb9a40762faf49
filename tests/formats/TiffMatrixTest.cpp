/*
 * Runs a matrix of TIFF layouts against libtiff. ImageMagick's convert makes one uncompressed file
 * per Kind from a shared 37 x 23 source. libtiff's tiffcp then rewrites it in every Variant of
 * compression, strip or tile layout and byte order. Each result decoded by TBGRAReaderTiff must
 * stay within a tolerance of libtiff's RGBA reading. Further tests cover a multi-page file, all
 * eight orientations set with tiffset, and the sample files in the test data folder. Missing tools
 * make the tests fail rather than skip.
 */
#include "BGRAReadTiff.h"
#include "TestSupport.h"
#include "TiffTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <tiffio.h>

using namespace tifftest;
using testsupport::HaveProgram;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;

namespace {

// True only when all three command-line tools are found.
bool HaveOracles()
{
    return HaveProgram("convert") && HaveProgram("tiffcp") && HaveProgram("tiffset");
}

struct Kind {
    const char *name;
    // Passed to convert between the source file and the output options.
    QStringList convertArguments;
    bool wholeBytes;         // 8 or 16 bits: the predictor applies
    const char *libtiffTwin; // libtiff cannot decode this kind; compare with that kind instead
};

// An alpha ramp from left to right, stored associated or unassociated.
QStringList WithAlpha(const char *depth, const char *association)
{
    // The -fx expression gives alpha 0.2 at column 0, rising to 0.2 + 0.8 * 36/37 ≈ 0.98 at the
    // last column of the 37-pixel source. The tiff:alpha define picks whether the colours are
    // stored premultiplied (associated) or not.
    return {"-alpha",
            "set",
            "-channel",
            "A",
            "-fx",
            "0.2+0.8*i/w",
            "+channel",
            "-depth",
            depth,
            "-define",
            QString("tiff:alpha=") + association};
}

const std::vector<Kind> &Kinds()
{
    // Fifteen kinds, built once on first use. Only cmyk16 names a twin, so its reference comes
    // from the cmyk8 file.
    static const std::vector<Kind> kinds{
        {"grey1", {"-colorspace", "Gray", "-depth", "1"}, false, nullptr},
        {"grey4", {"-colorspace", "Gray", "-depth", "4"}, false, nullptr},
        {"grey8", {"-colorspace", "Gray", "-depth", "8"}, true, nullptr},
        {"white8", {"-colorspace", "Gray", "-depth", "8", "-define", "tiff:photometric=min-is-white"}, true, nullptr},
        {"grey16", {"-colorspace", "Gray", "-depth", "16"}, true, nullptr},
        {"palette4", {"-type", "Palette", "-colors", "16", "-depth", "4"}, false, nullptr},
        {"palette8", {"-type", "Palette", "-colors", "200", "-depth", "8"}, true, nullptr},
        {"rgb8", {"-depth", "8"}, true, nullptr},
        {"rgb16", {"-depth", "16"}, true, nullptr},
        {"rgba8", WithAlpha("8", "unassociated"), true, nullptr},
        {"rgba16", WithAlpha("16", "unassociated"), true, nullptr},
        {"rgbp8", WithAlpha("8", "associated"), true, nullptr},
        {"rgbp16", WithAlpha("16", "associated"), true, nullptr},
        {"cmyk8", {"-colorspace", "CMYK", "-depth", "8"}, true, nullptr},
        {"cmyk16", {"-colorspace", "CMYK", "-depth", "16"}, true, "cmyk8"},
    };
    return kinds;
}

struct Variant {
    std::string name;
    QStringList tiffcpArguments;
    bool predictor;
};

const std::vector<Variant> &Variants()
{
    // Built once on first use: 6 compressions x 2 layouts x 2 byte orders = 24 variants, with
    // names such as lzwpred-tiles-B.
    static const std::vector<Variant> variants = [] {
        std::vector<Variant> all;
        const std::array<std::pair<const char *, const char *>, 6> compressions{{{"none", "none"},
                                                                                 {"lzw", "lzw"},
                                                                                 {"lzwpred", "lzw:2"},
                                                                                 {"packbits", "packbits"},
                                                                                 {"zip", "zip"},
                                                                                 {"zippred", "zip:2"}}};
        for (const auto &[name, compression] : compressions)
            for (const char *layout : {"strips", "tiles"})
                for (const char *order : {"-L", "-B"}) {
                    // -L and -B make tiffcp write little- or big-endian files. A compression
                    // ending in :2 asks for the horizontal predictor, and that suffix alone sets
                    // the predictor flag.
                    QStringList args{"-c", compression, order};
                    // Tiles are 16 x 16, giving 3 x 2 tiles with part-filled edges. Strips hold 5
                    // rows, so 23 rows make 5 strips, the last of 3 rows.
                    if (QString(layout) == "tiles")
                        args += QStringList{"-t", "-w", "16", "-l", "16"};
                    else
                        args += QStringList{"-s", "-r", "5"};
                    all.push_back(
                        {std::string(name) + "-" + layout + order, args, QString(compression).endsWith(":2")});
                }
        return all;
    }();
    return variants;
}

// A colourful 37 x 23 picture that every kind is made from.
QString MakeSource(const QTemporaryDir &dir)
{
    const QString source = dir.filePath("source.png");
    // Colours blend from four corners (red top left, lime top right, blue bottom left, white
    // bottom right), so neighbouring pixels differ in every channel.
    RunProgram("convert", {"-size", "37x23", "xc:", "-sparse-color", "barycentric",
                           "0,0 red 36,0 lime 0,22 blue 36,22 white", "-depth", "8", source});
    return source;
}

std::string Path(const QString &path)
{
    return path.toStdString();
}

} // namespace

TEST(TiffMatrix, DecodesLikeLibtiff)
{
    if (!HaveOracles())
        GTEST_FAIL() << "ImageMagick and libtiff tools are needed";
    QTemporaryDir dir;
    const QString source = MakeSource(dir);
    for (const Kind &kind : Kinds()) {
        const QString base = dir.filePath(QString(kind.name) + ".tif");
        ASSERT_EQ(
            RunProgram("convert", QStringList{source} + kind.convertArguments + QStringList{"-compress", "none", base}),
            0);
        // libtiff decodes the uncompressed file ImageMagick wrote; its RGBA reading of some tiled
        // layouts (16-bit grey tiles) is itself wrong, so the variants are not handed to it.
        const QString twinBase = dir.filePath(QString(kind.libtiffTwin ? kind.libtiffTwin : kind.name) + ".tif");
        const RgbaPicture reference = LibTiffRGBA(Path(twinBase));
        ASSERT_TRUE(reference.ok) << reference.error;
        // The twin comparison crosses bit depths, so it is allowed 2 levels instead of 1.
        const int tolerance = kind.libtiffTwin ? 2 : 1;
        for (const Variant &variant : Variants()) {
            // Predictor variants apply only to 8- and 16-bit kinds. grey1, grey4 and palette4
            // therefore skip the 8 lzwpred and zippred variants and run 16 of the 24.
            if (variant.predictor && !kind.wholeBytes)
                continue;
            // Kind and variant names together give each rewritten file its own name, so no variant
            // overwrites another.
            const QString file = dir.filePath(QString(kind.name) + "-" + QString::fromStdString(variant.name) + ".tif");
            ASSERT_EQ(RunProgram("tiffcp", variant.tiffcpArguments + QStringList{base, file}), 0) << variant.name;
            const TBGRABitmap ours = DecodeTiff(ReadFileBytes(Path(file)));
            EXPECT_LE(MaxPremultipliedDifference(ours, reference), tolerance) << kind.name << " " << variant.name;
        }
    }
}

// Packs pages of 10 x 10, 37 x 23 and 5 x 3 into one LZW file; the decoder must choose the 37 x 23
// page. LZW is lossless, so an exact match with libtiff is required.
TEST(TiffMatrix, MultiPageFileDecodesItsLargestPage)
{
    if (!HaveOracles())
        GTEST_FAIL() << "ImageMagick and libtiff tools are needed";
    QTemporaryDir dir;
    const QString source = MakeSource(dir);
    const QString small = dir.filePath("small.tif"), big = dir.filePath("big.tif"), thumb = dir.filePath("thumb.tif");
    const QString pages = dir.filePath("pages.tif");
    // The ! in the geometry forces the exact size, ignoring the aspect ratio.
    RunProgram("convert", {source, "-resize", "10x10!", "-compress", "none", small});
    RunProgram("convert", {source, "-compress", "none", big});
    RunProgram("convert", {source, "-resize", "5x3!", "-compress", "none", thumb});
    ASSERT_EQ(RunProgram("tiffcp", {"-c", "lzw", small, big, thumb, pages}), 0);
    const TBGRABitmap ours = DecodeTiff(ReadFileBytes(Path(pages)));
    const RgbaPicture reference = LibTiffRGBA(Path(pages), 1);
    ASSERT_TRUE(reference.ok) << reference.error;
    EXPECT_EQ(MaxPremultipliedDifference(ours, reference), 0);
}

TEST(TiffMatrix, OrientationsTransformTheStoredPicture)
{
    if (!HaveOracles())
        GTEST_FAIL() << "ImageMagick and libtiff tools are needed";
    QTemporaryDir dir;
    const QString source = MakeSource(dir);
    const QString file = dir.filePath("oriented.tif");
    RunProgram("convert", {source, "-depth", "8", "-compress", "none", dir.filePath("plain.tif")});
    // The orientation is applied to a tiled LZW layout. stored is decoded before any tiffset call
    // and serves as the upright picture.
    ASSERT_EQ(RunProgram("tiffcp", {"-c", "lzw", "-t", "-w", "16", "-l", "16", dir.filePath("plain.tif"), file}), 0);
    const TBGRABitmap stored = DecodeTiff(ReadFileBytes(Path(file)));
    const int w = stored.Width(), h = stored.Height();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // tiffset rewrites the orientation tag in place, so each round replaces the previous
        // value. Orientations 5 to 8 swap width and height.
        ASSERT_EQ(RunProgram("tiffset", {"-s", "274", QString::number(orientation), file}), 0);
        const TBGRABitmap turned = DecodeTiff(ReadFileBytes(Path(file)));
        ASSERT_EQ(turned.Width(), orientation >= 5 ? h : w);
        EXPECT_EQ(OrientationMismatches(orientation, stored, turned), 0) << orientation;
        // The decoder also reports the stored orientation value as an extra.
        EXPECT_EQ(turned.Extra("TiffOrientation"), std::to_string(orientation));
    }
}

TEST(TiffMatrix, SampleFilesDecodeLikeLibtiff)
{
    // Every .tif in the tiff data folder is compared with libtiff; an empty folder fails the test.
    const QDir folder(QString::fromStdString(testsupport::DataPath("tiff")));
    const QStringList files = folder.entryList({"*.tif"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        const std::string path = Path(folder.filePath(name));
        const RgbaPicture reference = LibTiffRGBA(path);
        ASSERT_TRUE(reference.ok) << reference.error;
        // 3 levels for the studio-range YCbCr sample, where libtiff truncates.
        EXPECT_LE(MaxPremultipliedDifference(DecodeTiff(ReadFileBytes(path)), reference), 3) << name.toStdString();
    }
}
