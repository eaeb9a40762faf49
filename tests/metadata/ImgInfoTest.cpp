/*
 * Checks how TImgInfo loads an image from bytes or from a file. It recognises a JPEG, or a TIFF
 * block in either byte order, and refuses anything else with one message. For a JPEG it walks the
 * segments to pick up the JFIF and JFXX headers, the Exif block, the frame size and the comment.
 * The helpers at the top build small segments, JpegWith wraps them into a whole file, and
 * LoadBytes feeds that to a fresh TImgInfo. SetMetadataKinds must be called before loading to
 * limit what the walk keeps, and warnings collect on the info object until GetWarnings takes them.
 */
#include "ExifTestSupport.h"
#include "TagTestSupport.h"
#include "TestSupport.h"
#include "fpeMetadata.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a minimal TIFF block with one directory holding a single ASCII entry of count 6, which is
// the five letters of "Maker" plus their terminating zero; the tests read it back under the name
// Make, both as a bare TIFF and inside an Exif APP1.
std::vector<uint8_t> SmallExifBlock(bool bigEndian = false)
{
    TiffBlockBuilder block(bigEndian);
    const int ifd0 = block.AddDirectory();
    block.Add(ifd0, 0x010F, ttString, 6, TiffBlockBuilder::Ascii("Maker"));
    return block.Build();
}

std::vector<uint8_t> Jfif(uint8_t majorVersion)
{
    // The 14 payload bytes are "JFIF" and its zero, the major and minor version, the density unit,
    // two 2-byte densities and two thumbnail sizes of 0; the JFIF tests expect JFIFSegment() to
    // hold exactly these 14.
    return JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, majorVersion, 1, 0, 0, 1, 0, 1, 0, 0});
}

std::vector<uint8_t> Comment(const std::string &text)
{
    return JpegSegment(0xFE, TextBytes(text));
}

TEST(ImgInfo, DetectsFormatOrRefuses)
{
    // Both TIFF byte orders must be recognised from the first bytes alone.
    const std::pair<std::vector<uint8_t>, TImgFormat> cases[] = {
        {JpegWith({}), TImgFormat::ifJpeg},
        {SmallExifBlock(false), TImgFormat::ifTiff},
        {SmallExifBlock(true), TImgFormat::ifTiff},
    };
    for (const auto &[bytes, format] : cases) {
        TImgInfo info;
        LoadBytes(info, bytes);
        EXPECT_EQ(info.ImgFormat(), format);
    }
    // Each refused input is close to a valid one: a GIF header, a JPEG that is only its start and
    // end markers, a little-endian TIFF header with no directory offset, and a big-endian one
    // whose magic number is 43 rather than 42.
    for (const std::vector<uint8_t> &bytes :
         {TextBytes("GIF89a and more"), std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9},
          std::vector<uint8_t>{'I', 'I', 42, 0}, std::vector<uint8_t>{'M', 'M', 0, 43, 0, 0, 0, 8}}) {
        TImgInfo info;
        EXPECT_EQ(MessageOf([&] { LoadBytes(info, bytes); }), "Unknown image format.");
    }
}

TEST(ImgInfo, MissingFile)
{
    TImgInfo info;
    EXPECT_EQ(MessageOf([&] { info.LoadMetadataFile("/nonexistent/photo.jpg"); }),
              "File \"/nonexistent/photo.jpg\" not found.");
}

TEST(ImgInfo, LoadsFileAndRecordsItsName)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("photo.jpg").toStdString();
    const std::vector<uint8_t> bytes = JpegWith({ExifApp1(SmallExifBlock())});
    testsupport::WriteFileBytes(path, bytes);
    TImgInfo info;
    info.LoadMetadataFile(path);
    EXPECT_EQ(info.FileName(), path);
    EXPECT_EQ(info.FileSize(), static_cast<int64_t>(bytes.size()));
    EXPECT_GT(info.FileDate(), 40000);
    EXPECT_TRUE(info.ContainsExif());
    EXPECT_EQ(info.ExifData()->TagNamed("Make")->GetAsString(), "Maker");
}

TEST(ImgInfo, JfifHeaders)
{
    TImgInfo info;
    // JFXX payload: the identifier and its zero, then one extension code byte; JFXXThumbnail() is
    // expected to be the four bytes after those six, and SaveThumbnailToStream writes the same
    // four.
    const std::vector<uint8_t> jfxx{'J', 'F', 'X', 'X', 0, 0x10, 0xFF, 0xD8, 1, 2};
    LoadBytes(info, JpegWith({Jfif(1), JpegSegment(0xE0, jfxx), ExifApp1(SmallExifBlock()), Comment("after")}));
    EXPECT_EQ(info.JFIFSegment().size(), 14u);
    EXPECT_EQ(info.JFXXThumbnail(), (std::vector<uint8_t>{0xFF, 0xD8, 1, 2}));
    EXPECT_TRUE(info.ContainsThumbnail());
    TMemoryStream thumbnail;
    info.SaveThumbnailToStream(thumbnail);
    EXPECT_EQ(thumbnail.Bytes(), info.JFXXThumbnail());
    EXPECT_TRUE(info.App0WithExif());
    EXPECT_EQ(info.GetComment(), "after");
}

TEST(ImgInfo, JfifOfAnotherMajorVersionEndsTheLoad)
{
    TImgInfo info;
    // A major version other than 1 stops the walk right after the JFIF segment, which is still
    // kept in full, so the Exif block and the comment after it are never reached.
    LoadBytes(info, JpegWith({Jfif(2), ExifApp1(SmallExifBlock()), Comment("never read")}));
    EXPECT_EQ(info.JFIFSegment().size(), 14u);
    EXPECT_FALSE(info.ContainsExif());
    EXPECT_FALSE(info.HasComment());
    EXPECT_FALSE(info.App0WithExif());
}

TEST(ImgInfo, App0WithExifNeedsBoth)
{
    const std::pair<std::vector<uint8_t>, bool> cases[] = {
        {JpegWith({Jfif(1), ExifApp1(SmallExifBlock())}), true},
        {JpegWith({ExifApp1(SmallExifBlock())}), false},
        {JpegWith({Jfif(1)}), false},
        // Too short to be JFIF, still an APP0.
        {JpegWith({JpegSegment(0xE0, TextBytes("JFIF")), ExifApp1(SmallExifBlock())}), true},
    };
    for (const auto &[bytes, expected] : cases) {
        TImgInfo info;
        LoadBytes(info, bytes);
        EXPECT_EQ(info.App0WithExif(), expected);
    }
}

TEST(ImgInfo, SegmentRules)
{
    // Two comments: the second stays. Fill bytes before a marker are skipped.
    TImgInfo comments;
    std::vector<uint8_t> second = Comment("second");
    // Two extra 0xFF bytes before the second comment's marker act as fill; the walk must skip them
    // to find the marker.
    second.insert(second.begin(), {0xFF, 0xFF});
    LoadBytes(comments, JpegWith({Comment("first"), second}));
    EXPECT_EQ(comments.GetComment(), "second");

    // Lengths 0 and 1 do not move the cursor: reading goes on after the length bytes.
    for (uint8_t length : {0, 1}) {
        TImgInfo info;
        // The length field of this APP5 segment is 0 or 1, less than the two bytes the field
        // itself takes.
        std::vector<uint8_t> odd{0xFF, 0xE5, 0x00, length};
        const std::vector<uint8_t> comment = Comment("next");
        odd.insert(odd.end(), comment.begin(), comment.end());
        LoadBytes(info, JpegWith({odd}));
        EXPECT_EQ(info.GetComment(), "next") << int{length};
    }

    // The picture size comes from the baseline frame header.
    TImgInfo frame;
    // Payload: precision 8, height 0x012C = 300, width 0x0258 = 600, then 3 components; the height
    // comes before the width.
    LoadBytes(frame, JpegWith({JpegSegment(0xC0, {8, 0x01, 0x2C, 0x02, 0x58, 3})}));
    EXPECT_EQ(frame.ImgHeight(), 300);
    EXPECT_EQ(frame.ImgWidth(), 600);

    // Comments are kept byte for byte.
    TImgInfo raw;
    LoadBytes(raw, JpegWith({JpegSegment(0xFE, {'a', 0, 0xE9})}));
    // The explicit length 3 keeps the embedded zero, which a C string would end on.
    EXPECT_EQ(raw.GetComment(), std::string("a\0\xE9", 3));
}

TEST(ImgInfo, MetadataKindsChooseWhatIsRead)
{
    const std::vector<uint8_t> jpeg = JpegWith({ExifApp1(SmallExifBlock()), Comment("text")});
    // Each row gives the kinds chosen and whether the Exif block and the comment are expected;
    // mdkXMP alone or mdkExifNoMakerNotes alone still loads Exif, while mdkIPTC alone loads
    // neither.
    const struct {
        TMetaDataKinds kinds;
        bool exif;
        bool comment;
    } cases[] = {
        {{mdkExif, mdkXMP, mdkIPTC, mdkComment}, true, true},
        {{mdkXMP}, true, false},
        {{mdkExifNoMakerNotes}, true, false},
        {{mdkComment}, false, true},
        {{mdkIPTC}, false, false},
    };
    for (const auto &c : cases) {
        TImgInfo info;
        info.SetMetadataKinds(c.kinds);
        LoadBytes(info, jpeg);
        EXPECT_EQ(info.ContainsExif(), c.exif) << int{c.kinds.Bits()};
        EXPECT_EQ(info.HasComment(), c.comment) << int{c.kinds.Bits()};
    }
    // A TImgInfo that was never configured reads all four kinds.
    EXPECT_EQ(TImgInfo().MetadataKinds(), (TMetaDataKinds{mdkExif, mdkXMP, mdkIPTC, mdkComment}));
}

TEST(ImgInfo, OtherApp1SegmentsAreSkipped)
{
    TImgInfo info;
    std::vector<uint8_t> xmp = TextBytes("http://ns.adobe.com/xap/1.0/");
    xmp.push_back(0);
    const std::vector<uint8_t> packet = TextBytes("<x:xmpmeta/>");
    xmp.insert(xmp.end(), packet.begin(), packet.end());
    // Neither APP1 is taken as Exif: one begins with the XMP namespace text, and the other holds
    // only the four letters "Exif" with no TIFF block. The comment after both is still read.
    LoadBytes(info, JpegWith({JpegSegment(0xE1, xmp), JpegSegment(0xE1, TextBytes("Exif")), Comment("end")}));
    EXPECT_FALSE(info.ContainsExif());
    EXPECT_EQ(info.GetComment(), "end");
}

TEST(ImgInfo, TiffInBothByteOrders)
{
    for (bool bigEndian : {false, true}) {
        TImgInfo info;
        LoadBytes(info, SmallExifBlock(bigEndian));
        ASSERT_TRUE(info.ContainsExif());
        EXPECT_EQ(info.ExifData()->BigEndian(), bigEndian);
        EXPECT_EQ(info.ExifData()->TagNamed("Make")->GetAsString(), "Maker");
        EXPECT_FALSE(info.HasComment());
    }
}

TEST(ImgInfo, WarningsAreTakenOnce)
{
    TImgInfo info;
    info.AddWarning("one");
    info.AddWarning("two");
    EXPECT_TRUE(info.HasWarnings());
    // GetWarnings returns each warning ended by a newline and empties the list, so HasWarnings
    // turns false afterwards.
    EXPECT_EQ(info.GetWarnings(), "one\ntwo\n");
    EXPECT_FALSE(info.HasWarnings());
    info.AddWarning("three");
    // CreateExifData(false) also drops a pending warning.
    info.CreateExifData(false);
    EXPECT_FALSE(info.HasWarnings());
}

// A file that ends anywhere inside the walk keeps what was read before.
TEST(ImgInfo, TruncatedJpegKeepsWhatWasRead)
{
    const std::vector<uint8_t> whole = JpegWith({Comment("kept"), ExifApp1(SmallExifBlock()), Comment("last")});
    // The 2 counts the bytes JpegWith places before the first segment, so the cuts start where the
    // first comment is complete and "kept" can always be found.
    const size_t firstCommentEnd = 2 + Comment("kept").size();
    // Every cut from there to one byte short of the whole file is tried, both as is and followed
    // by eight 0xFF fill bytes.
    for (size_t length = firstCommentEnd; length < whole.size(); ++length) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        std::vector<uint8_t> padded = cut;
        padded.insert(padded.end(), 8, 0xFF); // ends inside fill bytes
        for (const auto &bytes : {cut, padded}) {
            TImgInfo info;
            try {
                LoadBytes(info, bytes);
            } catch (const EFpExif &) {
                continue; // a directory cut in the middle is the reader's message
            }
            // Whatever survives the cut, the first comment or the last one must be present.
            EXPECT_FALSE(info.GetComment().empty()) << length;
        }
    }
}

} // namespace
