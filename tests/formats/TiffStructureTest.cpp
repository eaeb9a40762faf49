/*
 * Drives TBGRAReaderTiff with TIFF bytes assembled by TiffBuilder to pin down how it handles file
 * structure. This includes both byte orders, how tags become the picture's extra values and
 * resolution, header and tag checks with their exact messages, and the policies for tag order. It
 * also checks that a failed read leaves the target as it was, and that a looping directory chain
 * ends. It further covers which page is decoded, the creation handler, progress stops, size limits
 * and format registration. Failure messages end with a stream position, so most checks compare
 * only their start, using rfind at position 0.
 */
#include "BGRAReadTiff.h"
#include "ImageFormatRegistry.h"
#include "PerLocale.h"
#include "RegisterFormats.h"
#include "TiffTestSupport.h"

#include <gtest/gtest.h>

using namespace tifftest;

namespace {

// A 2 x 1 RGB picture, red then blue, in one strip.
TiffBuilder RedBlue(bool bigEndian = false)
{
    TiffBuilder b(bigEndian);
    // The last Basic argument later appears as TiffPhotoMetricInterpretation 2. The six bytes are
    // red (255, 0, 0) followed by blue (0, 0, 255).
    b.Basic(2, 1, {8, 8, 8}, 2).Short(277, 3).Chunks({{255, 0, 0, 0, 0, 255}});
    return b;
}

std::string ExtraOf(const std::vector<uint8_t> &file, const std::string &key)
{
    // Decodes the whole file and returns one extra value, which is empty when the key is absent.
    return DecodeTiff(file).Extra(key);
}

} // namespace

TEST(TiffStructure, BothByteOrdersGiveTheSamePictureAndExtras)
{
    // The same tags are written in each byte order, and the results must give equal pixels and
    // equal extras. Resolution comes from rationals: X is 300/1 = 300 and Y is 150/2 = 75, with
    // unit 2 read as pixels per inch.
    const auto make = [](bool big) {
        TiffBuilder b(big);
        b.Basic(2, 1, {8, 8, 8}, 2).Ascii(270, "a description").Chunks({{255, 0, 0, 0, 0, 255}});
        b.Short(277, 3).Rational(282, 300, 1).Rational(283, 150, 2).Short(296, 2).Ascii(305, "soft");
        return DecodeTiff(b.Build());
    };
    const TBGRABitmap little = make(false);
    const TBGRABitmap big = make(true);
    EXPECT_EQ(little.GetPixelAt(0, 0), BGRA(255, 0, 0));
    EXPECT_EQ(little.GetPixelAt(1, 0), BGRA(0, 0, 255));
    EXPECT_EQ(big.GetPixelAt(0, 0), little.GetPixelAt(0, 0));
    EXPECT_EQ(big.GetPixelAt(1, 0), little.GetPixelAt(1, 0));
    EXPECT_EQ(big.ExtraValues(), little.ExtraValues());
    EXPECT_EQ(big.ResolutionUnit, TResolutionUnit::ruPixelsPerInch);
    EXPECT_DOUBLE_EQ(big.ResolutionX, 300);
    EXPECT_DOUBLE_EQ(big.ResolutionY, 75);
}

TEST(TiffStructure, ExtrasReplaceEarlierTiffKeysAndFollowTheirOrder)
{
    TiffBuilder b;
    // The subfile type of 2 is reported as TiffIsThumbnail 1, and resolution unit 3 becomes pixels
    // per centimetre.
    b.Short(255, 2).Basic(2, 1, {8, 8, 8}, 2).Ascii(271, "maker").Chunks({{255, 0, 0, 0, 0, 255}});
    b.Short(277, 3).Short(296, 3).Rational(282, 72, 1).Entry(297, SHORT, {0, 1}).Ascii(315, "me");
    TMemoryStream stream(b.Build());
    TBGRABitmap bitmap;
    // The earlier TIFFOld key is replaced by the reader's keys, while Other keeps its place at the
    // front.
    bitmap.SetExtra("TIFFOld", "gone");
    bitmap.SetExtra("Other", "kept");
    TBGRAReaderTiff().ReadImage(&stream, &bitmap);
    // The order is the reader's own order of keys, not the order of tags in the file. Keys for
    // absent tags still appear, such as orientation 1 and grey bits 0, and the page pair {0, 1}
    // gives page 0 of 1.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Other", "kept"},           {"TiffPhotoMetricInterpretation", "2"},
        {"TiffArtist", "me"},        {"TiffMake_ScannerManufacturer", "maker"},
        {"TiffOrientation", "1"},    {"TiffResolutionUnit", "3"},
        {"TiffXResolution", "72/1"}, {"TiffRedBits", "8"},
        {"TiffGreenBits", "8"},      {"TiffBlueBits", "8"},
        {"TiffGrayBits", "0"},       {"TiffAlphaBits", "0"},
        {"TiffPageNumber", "0"},     {"TiffPageCount", "1"},
        {"TiffIsThumbnail", "1"},
    };
    EXPECT_EQ(bitmap.ExtraValues(), expected);
    EXPECT_EQ(bitmap.ResolutionUnit, TResolutionUnit::ruPixelsPerCentimeter);
}

class TiffExtrasInTurkish : public PerLocale {};
RUN_IN_TURKISH_LOCALES(TiffExtrasInTurkish);

TEST_P(TiffExtrasInTurkish, EarlierKeysInCapitalsAreReplaced)
{
    TMemoryStream stream(RedBlue().Build());
    TBGRABitmap bitmap;
    bitmap.SetExtra("TIFFOld", "gone");
    TBGRAReaderTiff().ReadImage(&stream, &bitmap);
    EXPECT_EQ(bitmap.Extra("TIFFOld"), "");
    EXPECT_EQ(bitmap.Extra("TiffPhotoMetricInterpretation"), "2");
}

TEST(TiffStructure, FirstDirectoryOffsetZeroIsNotATiff)
{
    // A well-formed little-endian header whose first directory offset is 0.
    std::vector<uint8_t> bytes{'I', 'I', 42, 0, 0, 0, 0, 0};
    TMemoryStream stream(bytes);
    TBGRAReaderTiff reader;
    // CheckStream answers false and puts the stream back at 0. It also restores the position after
    // accepting a good file.
    EXPECT_FALSE(reader.CheckStream(&stream));
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(DecodeFailure(bytes), "Wrong image format");
    TMemoryStream good(RedBlue().Build());
    EXPECT_TRUE(reader.CheckStream(&good));
    EXPECT_EQ(good.Position(), 0);
}

TEST(TiffStructure, FailuresTellThePositionAndWhereTheTiffBegan)
{
    TBGRAReaderTiff reader;
    TMemoryStream plain(std::vector<uint8_t>{'X', 'Y', 42, 0, 8, 0, 0, 0});
    TBGRABitmap bitmap;
    // Straight to the decoder, as a caller that skips the content check would.
    struct Direct : TBGRAReaderTiff {
        using TBGRAReaderTiff::ReadImageData;
    } direct;
    // The using-declaration in the derived struct exposes ReadImageData. The XY byte-order mark
    // fails after its 2 bytes are read, hence position 2.
    try {
        direct.ReadImageData(plain, bitmap);
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "expected II or MM at position 2");
    }

    // Five junk bytes precede a TIFF whose orientation tag holds 9. Reading starts at position 5,
    // and the message adds where the TIFF began as TiffPosition=5.
    std::vector<uint8_t> shifted{1, 2, 3, 4, 5};
    const std::vector<uint8_t> bad = TiffBuilder().Basic(2, 1, {8, 8, 8}, 2).Short(274, 9).Build();
    shifted.insert(shifted.end(), bad.begin(), bad.end());
    TMemoryStream stream(shifted);
    stream.SetPosition(5);
    try {
        reader.ReadImage(&stream, &bitmap);
        FAIL();
    } catch (const std::exception &e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("expected Orientation, but found 9 at position ", 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(" (TiffPosition=5)")) << message;
    }
}

TEST(TiffStructure, HeadersThatAreNoClassicTiff)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        std::string message; // of the decoder, called without the content check
    };
    // Version 43 (BigTIFF) is refused in both byte orders. The last header points its first
    // directory at offset 256 (bytes 0, 1, 0, 0 read little-endian) inside a 10-byte file.
    const Case cases[] = {
        {"header of 6 bytes", {'I', 'I', 42, 0, 8, 0}, "Offset outside of stream at position 4"},
        {"BigTIFF",
         {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0},
         "expected 42, because of its deep philosophical impact, but found 43 at position 4"},
        {"big-endian BigTIFF",
         {'M', 'M', 0, 43, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16},
         "expected 42, because of its deep philosophical impact, but found 43 at position 4"},
        {"first directory past the end", {'I', 'I', 42, 0, 0, 1, 0, 0, 0, 0}, "Offset outside of stream at position 8"},
    };
    struct Direct : TBGRAReaderTiff {
        using TBGRAReaderTiff::ReadImageData;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.bytes);
        TBGRABitmap bitmap;
        try {
            Direct().ReadImageData(stream, bitmap);
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The content check turns the short header and BigTIFF away; a directory past the end only the decoder finds.
    const std::string throughTheCheck[] = {"Wrong image format", "Wrong image format", "Wrong image format",
                                           "Offset outside of stream at position 8"};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(DecodeFailure(cases[i].bytes), throughTheCheck[i]) << cases[i].name;
}

// A read that fails leaves the caller's picture as it was: size, pixels, extra values and resolution.
TEST(TiffStructure, AFailedReadLeavesTheTargetUntouched)
{
    // The 2 x 2 RGB strip needs 12 bytes but gets only 3.
    TiffBuilder shortStrip;
    shortStrip.Basic(2, 2, {8, 8, 8}, 2).Short(277, 3).Ascii(315, "new artist").Chunks({{1, 2, 3}});
    // 70000 x 70000 is 4.9 billion pixels.
    TiffBuilder tooLarge;
    tooLarge.Basic(70000, 70000, {8}, 1).Short(277, 1).Ascii(315, "new artist").Chunks({{1}});
    // Compression 5 with three 0xFF bytes, the case named LZW code out of bounds.
    TiffBuilder badLzw;
    badLzw.Basic(2, 1, {8}, 1).Short(277, 1).Short(259, 5).Ascii(315, "new artist").Chunks({{0xFF, 0xFF, 0xFF}});
    struct Case {
        const char *name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"strip too short", shortStrip.Build()},
        {"picture too large", tooLarge.Build()},
        {"LZW code out of bounds", badLzw.Build()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 3 x 1 target filled with BGRA(1, 2, 3), its two extras and ResolutionX must all
        // survive the failed read.
        TBGRABitmap bitmap(3, 1, BGRA(1, 2, 3));
        bitmap.SetExtra("TiffArtist", "old artist");
        bitmap.SetExtra("Other", "kept");
        bitmap.ResolutionX = 42;
        const TBGRABitmap before = bitmap;
        TMemoryStream stream(c.file);
        EXPECT_ANY_THROW(TBGRAReaderTiff().ReadImage(&stream, &bitmap));
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Height(), 1);
        // Only 3 pixels are compared because the size checks just above hold the bitmap at 3 x 1.
        EXPECT_TRUE(std::equal(bitmap.Data(), bitmap.Data() + 3, before.Data()));
        EXPECT_EQ(bitmap.ExtraValues(), before.ExtraValues());
        EXPECT_EQ(bitmap.ResolutionX, 42);

        // The same guarantee is checked for a TFPMemoryImage target.
        TFPMemoryImage image(1, 1);
        image.SetColor(0, 0, FPColor8(9, 8, 7));
        image.SetExtra("TiffArtist", "old artist");
        // The stream is rewound so the second reader sees the file from its start.
        stream.SetPosition(0);
        EXPECT_ANY_THROW(TBGRAReaderTiff().ReadImage(&stream, &image));
        EXPECT_EQ(image.Width(), 1);
        EXPECT_EQ(image.GetColor(0, 0), FPColor8(9, 8, 7));
        EXPECT_EQ(image.Extra("TiffArtist"), "old artist");
    }
}

TEST(TiffStructure, DirectoryChainThatLoopsEndsAtTheRepetition)
{
    TiffBuilder b = RedBlue();
    // The second directory links back to directory 0. The reader stops at that repetition, lists 2
    // directories and decodes the 2 x 1 first picture.
    b.NextDirectory().Basic(1, 1, {8}, 1).Short(277, 1).Chunks({{7}}).LoopBackTo(0);
    TMemoryStream stream(b.Build());
    TBGRABitmap bitmap;
    TBGRAReaderTiff reader;
    reader.ReadImage(&stream, &bitmap);
    EXPECT_EQ(reader.Directories().size(), 2u);
    EXPECT_EQ(bitmap.Width(), 2);
}

TEST(TiffStructure, TagOrderPolicies)
{
    // lowTags places 258 before 257 among ordinary tags, while highTags places 34853 before 34665
    // among large tag numbers. KeepEntryOrder keeps the entries in the order given.
    const std::vector<uint8_t> lowTags = TiffBuilder().KeepEntryOrder().Long(256, 2).Short(258, 8).Long(257, 1).Build();
    const std::vector<uint8_t> highTags =
        TiffBuilder().KeepEntryOrder().Long(256, 1).Long(34853, 0).Long(34665, 0).Build();
    struct Case {
        TTiffCheckIFDOrder policy;
        const std::vector<uint8_t> *file;
        std::string failure;
    };
    const std::string lowFailure = "Tags must be in ascending order: Last=258 Next=257";
    const std::string highFailure = "Tags must be in ascending order: Last=34853 Next=34665";
    // Smart refuses only the low disorder, Never refuses neither, and Always refuses both.
    const Case cases[] = {
        {TTiffCheckIFDOrder::tcioSmart, &lowTags, lowFailure},
        {TTiffCheckIFDOrder::tcioSmart, &highTags, ""},
        {TTiffCheckIFDOrder::tcioNever, &lowTags, ""},
        {TTiffCheckIFDOrder::tcioNever, &highTags, ""},
        {TTiffCheckIFDOrder::tcioAlways, &lowTags, lowFailure},
        {TTiffCheckIFDOrder::tcioAlways, &highTags, highFailure},
    };
    for (const Case &c : cases) {
        TMemoryStream stream(*c.file);
        TBGRABitmap bitmap;
        TBGRAReaderTiff reader;
        reader.TagOrderPolicy = c.policy;
        std::string failure;
        try {
            reader.ReadImage(&stream, &bitmap);
        } catch (const std::exception &e) {
            failure = e.what();
        }
        // When no failure is expected, the read may still fail for other reasons, but never with a
        // tag-order message.
        if (c.failure.empty())
            EXPECT_EQ(failure.rfind("Tags must be", 0), std::string::npos) << failure;
        else
            EXPECT_EQ(failure.rfind(c.failure + " at position ", 0), 0u) << failure;
    }
}

TEST(TiffStructure, TagValueChecksRaiseTheirMessages)
{
    struct Case {
        uint16_t tag;
        FieldType type;
        std::vector<uint32_t> values;
        std::string message;
    };
    // Each case writes a single entry with the given type and values. The expected messages cover
    // values out of range, wrong counts and wrong types.
    const Case cases[] = {
        {255, SHORT, {0}, "SubFileType expected, but found 0"},
        {259, SHORT, {99}, "expected Compression, but found 99"},
        {262, LONG, {70000}, "expected PhotometricInterpretation, but found 70000"},
        {263, SHORT, {4}, "expected Tresholding, but found 4"},
        {266, SHORT, {3}, "expected FillOrder, but found 3"},
        {274, SHORT, {9}, "expected Orientation, but found 9"},
        {278, LONG, {0}, "expected RowsPerStrip, but found 0"},
        {284, SHORT, {3}, "expected PlanarConfiguration, but found 3"},
        {296, SHORT, {4}, "expected ResolutionUnit, but found 4"},
        {297, SHORT, {1, 2, 3}, "PageNumber Count=2 expected, but found 3"},
        {317, SHORT, {3}, "expected Predictor, but found 3"},
        {322, LONG, {0}, "TileWidth=0"},
        {323, LONG, {0}, "TileLength=0"},
        {256, SHORT, {1, 2}, "EntryCount=1 expected, but found 2"},
        {284, SHORT, {1, 1}, "EntryCount+1 expected, but found 2"},
        {282, SHORT, {1, 1}, "EntryCount+1 expected, but found 2"},
        {256, BYTE, {}, "EntryCount=1 expected, but found 0"},
        {258, LONG, {8}, "only short allowed, but found 4"},
    };
    for (const Case &c : cases) {
        const std::string failure = DecodeFailure(TiffBuilder().Entry(c.tag, c.type, c.values).Build());
        EXPECT_EQ(failure.rfind(c.message + " at position ", 0), 0u) << c.tag << ": " << failure;
    }
    // Raw writes an entry with an explicit type number, a count and the value bytes 1, 0, 0, 0.
    // This tries combinations the typed helpers cannot express, and each message names the type or
    // count found.
    const auto rawFailure = [](uint16_t tag, uint16_t type, uint32_t count) {
        return DecodeFailure(TiffBuilder().Raw(tag, type, count, {1, 0, 0, 0}).Build());
    };
    EXPECT_EQ(rawFailure(256, 2, 1).rfind("expected single unsigned value, but found type=2 at", 0), 0u);
    EXPECT_EQ(rawFailure(284, 5, 1).rfind("expected single signed value, but found type=5 at", 0), 0u);
    EXPECT_EQ(rawFailure(282, 8, 1).rfind("expected rational unsigned value, but found type=8 at", 0), 0u);
    EXPECT_EQ(rawFailure(305, 1, 2).rfind("asciiz expected, but found 1 at", 0), 0u);
    EXPECT_EQ(rawFailure(258, 13, 1).rfind("invalid EntryType 13 at", 0), 0u);
}

TEST(TiffStructure, PageNumbersAreOrderedAndTheLargestLastDirectoryIsDecoded)
{
    // The pair 3, 2 is ordered so that the smaller value becomes the page number: page 2 of 3.
    EXPECT_EQ(ExtraOf(RedBlue().Entry(297, SHORT, {3, 2}).Build(), "TiffPageNumber"), "2");
    EXPECT_EQ(ExtraOf(RedBlue().Entry(297, SHORT, {3, 2}).Build(), "TiffPageCount"), "3");

    TiffBuilder b;
    // All three pages hold 10000 pixels, and the last one is the one expected: 50 x 200, filled
    // with 2 x 100 = 200.
    const uint32_t sizes[][2] = {{100, 100}, {200, 50}, {50, 200}};
    for (uint32_t page = 0; page < 3; ++page) {
        if (page > 0)
            b.NextDirectory();
        const uint32_t w = sizes[page][0], h = sizes[page][1];
        b.Basic(w, h, {8}, 1).Short(277, 1).Chunks({std::vector<uint8_t>(w * h, static_cast<uint8_t>(page * 100))});
        b.Entry(297, SHORT, {page, 3});
    }
    const TBGRABitmap bitmap = DecodeTiff(b.Build());
    EXPECT_EQ(bitmap.Width(), 50);
    EXPECT_EQ(bitmap.Height(), 200);
    EXPECT_EQ(bitmap.GetPixelAt(3, 3), BGRA(200, 200, 200));
    EXPECT_EQ(bitmap.Extra("TiffPageNumber"), "2");
    EXPECT_EQ(bitmap.Extra("TiffPageCount"), "3");
}

TEST(TiffStructure, ShortTextsLiveInTheValueFieldLongerOnesAtTheirOffset)
{
    // "abc" with its terminating zero fills the 4-byte value field, while "abcd" needs 5 bytes and
    // is stored at an offset.
    EXPECT_EQ(ExtraOf(RedBlue().Ascii(305, "abc").Build(), "TiffSoftware"), "abc");
    EXPECT_EQ(ExtraOf(RedBlue().Ascii(305, "abcd").Build(), "TiffSoftware"), "abcd");
}

TEST(TiffStructure, ResolutionTextsKeepTheirFraction)
{
    // A Y resolution given as a plain short 72 is shown as 72/0, yet it still yields a ResolutionY
    // of 72.
    const std::vector<uint8_t> file = RedBlue().Rational(282, 300, 1).Short(283, 72).Build();
    EXPECT_EQ(ExtraOf(file, "TiffXResolution"), "300/1");
    EXPECT_EQ(ExtraOf(file, "TiffYResolution"), "72/0");
    EXPECT_DOUBLE_EQ(DecodeTiff(file).ResolutionY, 72);
}

TEST(TiffStructure, ImageCreationHandlerSuppliesTheTarget)
{
    TFPMemoryImage own;
    TBGRAReaderTiff reader;
    int calls = 0;
    // The handler runs once and points ifd.TargetImage at its own image. The bitmap passed to
    // ReadImage therefore stays empty, while own receives the pixels and extras.
    reader.ImageCreationHandler = [&](TBGRAReaderTiff &, TTiffIFD &ifd) {
        ++calls;
        ifd.TargetImage = &own;
    };
    TMemoryStream stream(RedBlue().Build());
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(own.GetColor(1, 0), FPColor8(0, 0, 255));
    EXPECT_EQ(own.Extra("TiffPhotoMetricInterpretation"), "2");
}

TEST(TiffStructure, ProgressStopLeavesTheRestUntouched)
{
    // Two strips; stopping at the second leaves its row as it was.
    TiffBuilder b;
    // One row per strip makes two strips, holding 50 for row 0 and 60 for row 1.
    b.Basic(1, 2, {8}, 1).Short(277, 1).Long(278, 1).Chunks({{50}, {60}});
    TMemoryStream stream(b.Build());
    TBGRABitmap bitmap;
    TBGRAReaderTiff reader;
    std::vector<int> tops;
    // Running reports with rect.Right == 1 are recorded by rect.Bottom. go stays true after Bottom
    // 0 and turns false at Bottom 1, so row 1 is never written and keeps the new bitmap's
    // transparent pixel.
    reader.OnProgress = [&](TFPImgProgressStage stage, int, bool, const TRect &rect, const std::string &, bool &go) {
        if (stage == TFPImgProgressStage::psRunning && rect.Right == 1) {
            tops.push_back(rect.Bottom);
            go = rect.Bottom == 0;
        }
    };
    reader.ReadImage(&stream, &bitmap);
    EXPECT_EQ(tops, (std::vector<int>{0, 1}));
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRA(50, 50, 50));
    EXPECT_EQ(bitmap.GetPixelAt(0, 1), BGRAPixelTransparent);
}

TEST(TiffStructure, SizesFromTheFileAreCheckedBeforeAllocating)
{
    // A huge picture and a table count far beyond the file.
    EXPECT_EQ(DecodeFailure(TiffBuilder().Basic(0xFFFFFFFF, 0xFFFFFFFF, {8}, 1).Short(277, 1).Chunks({{1}}).Build()),
              "Image too large: 4294967295 x 4294967295");
    TiffBuilder huge;
    // Tag 273 claims 0x3FFFFFFF LONG offsets, which would need 4294967292 bytes, far past the
    // file. Tag 279 holds a single count, and the count mismatch is what the reader reports.
    huge.Basic(1, 1000, {8}, 1).Short(277, 1).Long(278, 1).Raw(273, LONG, 0x3FFFFFFF, {0, 0, 0, 0}).Long(279, 1);
    EXPECT_EQ(DecodeFailure(huge.Build()).rfind("number of StripCounts is wrong", 0), 0u);
    TiffBuilder outside;
    // A single strip offset of 100000 points far past the end of this small file.
    outside.Basic(1, 1, {8}, 1).Short(277, 1).Long(273, 100000).Long(279, 1);
    EXPECT_EQ(DecodeFailure(outside.Build()).rfind("Offset outside of stream", 0), 0u);
}

TEST(TiffStructure, RegisteredForTiff)
{
    // Registers the formats first, then asks the factory for the TIFF reader and checks its type.
    RegisterImageFormats();
    EXPECT_NE(dynamic_cast<TBGRAReaderTiff *>(CreateImageFormatReader(ifTiff).get()), nullptr);
}
