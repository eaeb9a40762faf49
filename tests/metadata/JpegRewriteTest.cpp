/*
 * Tests JPEG rewriting through CopyJpegWithMetadata and the file save paths. A built JPEG is
 * loaded, optionally changed, rewritten, and its segments are compared in order. Expected segments
 * come from the stored or default JFIF, the EXIF, XMP and IPTC writers run on their own over the
 * container, the comment, the source's other segments in place, and finally ScanAndTrailer copied
 * unchanged. Other cases check the error messages for broken segment structure and for failed
 * saves. They also check that neither target nor source changes when a save fails and that no
 * extra file is left in the directory.
 */
#include "ExifTestSupport.h"
#include "IptcTestSupport.h"
#include "TagTestSupport.h"
#include "TestSupport.h"
#include "fpeExifReadWrite.h"
#include "fpeIptcReadWrite.h"
#include "fpeXMPReadWrite.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Bytes = iptctest::Bytes;
using iptctest::operator+;
using iptctest::Text;

// The compressed data of a scan with a stuffed byte and a restart marker, and bytes after its end.
const Bytes ScanAndTrailer = Bytes{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,
                                   0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD9} +
                             Text("trailer");

// Every built file ends in ScanAndTrailer, so each rewrite must pass through the stuffed 0xFF00,
// the restart marker and the bytes after EOI unchanged.
Bytes Jpeg(const std::vector<Bytes> &segments)
{
    Bytes file{0xFF, 0xD8};
    for (const Bytes &segment : segments)
        file = file + segment;
    return file + ScanAndTrailer;
}

// Checks SOI and splits the rest. The cases expect the scan and trailer as the final element.
std::vector<Bytes> SegmentsOf(const Bytes &file)
{
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 2), (Bytes{0xFF, 0xD8}));
    return JpegSegmentsOf(file);
}

Bytes SmallExifBlock()
{
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    block.Add(ifd0, 0x010F, ttString, 6, TiffBlockBuilder::Ascii("Maker"));
    return block.Build();
}

// JFIF version 1.1 with density 96x96, told apart from DefaultJfif (version 1.2, 72x72), which is
// the segment the rewrite emits when neither EXIF nor JFIF was stored.
const Bytes Jfif = JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 96, 0, 96, 0, 0});
const Bytes DefaultJfif = JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 72, 0, 0});
const Bytes Jfxx = JpegSegment(0xE0, Text("JFXX") + Bytes{0, 0x10, 0xFF, 0xD8, 0xFF, 0xD9});
const Bytes Avi1 = JpegSegment(0xE0, Text("AVI1") + Bytes{0, 0});
const Bytes Exif = ExifApp1(SmallExifBlock());
const Bytes Xmp =
    JpegSegment(0xE1, Text(XmpSignature) + Bytes{0} +
                          Text("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/"
                               "1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>"));
// Its signature differs from the main XMP one, so this segment counts as an ordinary APP1 and
// keeps its place.
const Bytes ExtendedXmp = JpegSegment(0xE1, Text("http://ns.adobe.com/xmp/extension/") + Bytes{0, 1, 2});
const Bytes Icc = JpegSegment(0xE2, Text("ICC_PROFILE") + Bytes{0, 1, 1, 9, 9});
const Bytes Adobe = JpegSegment(0xEE, Text("Adobe") + Bytes{0, 100, 0, 0, 0, 0, 1});
const Bytes OtherApp13 = JpegSegment(0xED, Text("Adobe_CM") + Bytes{0, 1});
const Bytes Quantization = JpegSegment(0xDB, Bytes(65, 1));

Bytes Iptc(const std::string &keyword)
{
    return JpegSegment(0xED, iptctest::PhotoshopSignature() +
                                 iptctest::ResourceBlock(0x0404, "", iptctest::Dataset(2, 25, keyword)));
}

Bytes Comment(const std::string &text)
{
    return JpegSegment(0xFE, Text(text));
}

Bytes Rewritten(TImgInfo &info, const Bytes &image)
{
    TMemoryStream input(image);
    TMemoryStream output;
    info.CopyJpegWithMetadata(input, output);
    return output.Bytes();
}

// Runs one writer alone over the container's data, giving the exact segment the rewrite is
// expected to emit.
template <typename Writer> Bytes SegmentOf(TImgInfo &info, std::function<void(Writer &)> configure = nullptr)
{
    Writer writer(info);
    if (configure)
        configure(writer);
    TMemoryStream stream;
    writer.WriteToStream(stream, TImgFormat::ifJpeg);
    return stream.Bytes();
}

Bytes ExifOf(TImgInfo &info)
{
    // Uses the loaded EXIF's byte order so the expected segment encodes like the rewritten one.
    return SegmentOf<TExifWriter>(info,
                                  [&](TExifWriter &writer) { writer.SetBigEndian(info.ExifData()->BigEndian()); });
}

TEST(JpegRewrite, SegmentOrderAndKeepRules)
{
    struct Case {
        const char *what;
        std::vector<Bytes> source;
        std::optional<TMetaDataKinds> kinds;
        std::function<void(TImgInfo &)> change;
        std::function<std::vector<Bytes>(TImgInfo &)> expected;
    };
    const Case cases[] = {
        {"EXIF and JFIF: the stored JFIF segment, the EXIF segment, the picture's segments",
         {Jfif, Exif, Quantization},
         {},
         nullptr,
         [](TImgInfo &info) {
             return std::vector<Bytes>{Jfif, ExifOf(info), Quantization};
         }},
        {"EXIF without APP0: no APP0",
         {Quantization, Exif},
         {},
         nullptr,
         [](TImgInfo &info) {
             return std::vector<Bytes>{ExifOf(info), Quantization};
         }},
        {"neither EXIF nor JFIF: the fixed JFIF segment",
         {Quantization},
         {},
         nullptr,
         [](TImgInfo &) {
             return std::vector<Bytes>{DefaultJfif, Quantization};
         }},
        {"XMP not read: kept in its place",
         {Jfif, Quantization, Xmp},
         TMetaDataKinds{mdkExif, mdkIPTC, mdkComment},
         nullptr,
         [](TImgInfo &) {
             return std::vector<Bytes>{Jfif, Quantization, Xmp};
         }},
        {"XMP read: the container's takes its place among the metadata",
         {Jfif, Quantization, Xmp},
         {},
         nullptr,
         [](TImgInfo &info) {
             return std::vector<Bytes>{Jfif, SegmentOf<TXMPWriter>(info), Quantization};
         }},
        {"IPTC and comment read: the container's are written",
         {Quantization, Iptc("old"), Comment("old")},
         {},
         [](TImgInfo &info) {
             info.SetComment("new");
             dynamic_cast<TIptcMultiStringTag *>(info.IptcData()->TagNamed("KeyWords"))->AddString("more");
         },
         [](TImgInfo &info) {
             // No EXIF or JFIF was in the source, so DefaultJfif leads, and IPTC comes before the
             // comment.
             return std::vector<Bytes>{DefaultJfif, SegmentOf<TIPTCWriter>(info), Comment("new"), Quantization};
         }},
        {"a comment read and emptied does not come back",
         {Jfif, Comment("old"), Quantization},
         {},
         [](TImgInfo &info) { info.SetComment(""); },
         [](TImgInfo &) {
             return std::vector<Bytes>{Jfif, Quantization};
         }},
        {"EXIF read and emptied does not come back",
         {Exif, Quantization},
         {},
         [](TImgInfo &info) { info.CreateExifData(false); },
         [](TImgInfo &) {
             // Replacing the EXIF with empty data removes it from the output. With no EXIF and no
             // JFIF left, DefaultJfif appears.
             return std::vector<Bytes>{DefaultJfif, Quantization};
         }},
        {"kinds not read are kept",
         {Exif, Xmp, Iptc("kept"), Comment("kept"), Quantization},
         TMetaDataKinds{},
         nullptr,
         [](TImgInfo &) {
             // Empty kinds read nothing, so every metadata segment stays as it was. DefaultJfif
             // still appears because no EXIF was read.
             return std::vector<Bytes>{DefaultJfif, Exif, Xmp, Iptc("kept"), Comment("kept"), Quantization};
         }},
        {"JFXX right behind JFIF; other APP0, APP1 and APP13 segments stay where they were",
         {Jfif, Avi1, Exif, ExtendedXmp, Icc, Jfxx, OtherApp13, Adobe, Quantization},
         {},
         nullptr,
         [](TImgInfo &info) {
             // The container's EXIF moves ahead of Avi1, while the other APP segments keep their
             // relative order.
             return std::vector<Bytes>{Jfif, Jfxx,       ExifOf(info), Avi1,        ExtendedXmp,
                                       Icc,  OtherApp13, Adobe,        Quantization};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes source = Jpeg(c.source);
        TImgInfo info;
        if (c.kinds)
            info.SetMetadataKinds(*c.kinds);
        LoadBytes(info, source);
        if (c.change)
            c.change(info);
        // Built after the change so the writers see the changed data.
        std::vector<Bytes> expected = c.expected(info);
        expected.push_back(ScanAndTrailer);
        EXPECT_EQ(SegmentsOf(Rewritten(info, source)), expected);
    }
}

TEST(JpegRewrite, MetadataSegmentsAlone)
{
    TImgInfo info;
    LoadBytes(info, Jpeg({Jfif, Exif, Xmp, Iptc("k"), Comment("c"), Quantization}));
    TMemoryStream output;
    info.WriteJpegMetadataSegments(output);
    const Bytes expected = Bytes{0xFF, 0xD8} + Jfif + ExifOf(info) + SegmentOf<TXMPWriter>(info) +
                           SegmentOf<TIPTCWriter>(info) + Comment("c");
    EXPECT_EQ(output.Bytes(), expected);
}

TEST(JpegRewrite, StrayZeroAndFillBytesAreSkipped)
{
    // Zero bytes between segments, repeated 0xFF fill bytes and "00 12 FF" before a marker are all
    // skipped. Only real segments reach the output.
    const Bytes source = Bytes{0xFF, 0xD8} + Quantization + Bytes{0, 0, 0} + Icc + Bytes{0xFF, 0xFF, 0xFF} + Adobe +
                         Bytes{0x00, 0x12, 0xFF} + Comment("c") + ScanAndTrailer;
    TImgInfo info;
    EXPECT_EQ(SegmentsOf(Rewritten(info, source)),
              (std::vector<Bytes>{DefaultJfif, Quantization, Icc, Adobe, Comment("c"), ScanAndTrailer}));
}

TEST(JpegRewrite, DefectiveStructures)
{
    struct Case {
        Bytes image;
        const char *message;
    };
    // The cases are a length byte missing, a lone 0xFF, only zeros after SOI, and a non-0xFF byte
    // before a marker. Two cases give lengths the data cannot satisfy: 0x43 promises 65 payload
    // bytes where 2 follow, and 1 is below the 2 the length field itself takes.
    const Case cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xDB, 0x00}, "Defective JPEG structure: Incomplete segment header"},
        {{0xFF, 0xD8, 0xFF}, "Defective JPEG structure: Incomplete segment header"},
        {{0xFF, 0xD8, 0x00, 0x00, 0x00}, "Defective JPEG structure: Incomplete segment header"},
        {{0xFF, 0xD8, 0x12, 0x34, 0x00, 0x04}, "Defective JPEG structure: Segment marker ($FF) expected."},
        {{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 1, 2}, "Read/write error in segment $FFDB"},
        {{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9}, "Read/write error in segment $FFE1"},
    };
    for (const Case &c : cases) {
        TImgInfo info;
        EXPECT_EQ(MessageOf([&] { Rewritten(info, c.image); }), c.message);
    }
}

// Each save fails with the message, and the existing target keeps its bytes.
TEST(JpegRewrite, Messages)
{
    // The directory holds target.jpg, text.txt and picture.tif, and image.jpg whenever a case has
    // bytes. That gives the four files checked at the end.
    QTemporaryDir dir;
    const auto path = [&](const char *name) { return dir.filePath(name).toStdString(); };
    const Bytes kept = Text("target before");
    testsupport::WriteFileBytes(path("target.jpg"), kept);
    testsupport::WriteFileBytes(path("text.txt"), Text("no picture at all"));
    TiffBlockBuilder tiff(false);
    tiff.Add(tiff.AddDirectory(), 0x010F, ttString, 6, TiffBlockBuilder::Ascii("Maker"));
    testsupport::WriteFileBytes(path("picture.tif"), tiff.Build());

    struct Case {
        const char *what;
        Bytes image;
        std::function<void(TImgInfo &)> prepare;
        std::string message;
    };
    const Case cases[] = {
        {"no image file",
         {},
         nullptr,
         "The metadata structure is not linked to an image. Specify the name of the file providing the image data."},
        {"missing image file",
         {},
         [&](TImgInfo &info) { info.SaveToFile(path("target.jpg"), path("missing.jpg")); },
         "File \"" + path("missing.jpg") + "\" providing the image data does not exist."},
        {"image of no known format",
         {},
         [&](TImgInfo &info) { info.SaveToFile(path("target.jpg"), path("text.txt")); },
         "The metadata structure cannot be saved because the file format of the receiving file is not known or "
         "not supported."},
        {"TIFF",
         {},
         [&](TImgInfo &info) {
             info.LoadMetadataFile(path("picture.tif"));
             info.SaveToFile(path("target.jpg"));
         },
         "Writing of TIFF files not yet implemented."},
        {"defective JPEG",
         {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 1, 2, 3, 4},
         nullptr,
         "Read/write error in segment $FFDB"},
        {"EXIF segment too long", Jpeg({Exif}),
         [](TImgInfo &info) {
             // 70000 bytes cannot fit under a segment's 16-bit length. Save writes back to
             // image.jpg, which must stay unchanged.
             info.ExifData()->TagNamedOrNew("UserComment")->SetRawData(Bytes(70000, 'u'));
             info.Save();
         },
         "Data size too large."},
        {"comment too long", Jpeg({}),
         [](TImgInfo &info) {
             // 65534 characters plus the 2 length bytes make 65536, one more than a 16-bit length
             // holds.
             info.SetComment(std::string(65534, 'c'));
             info.Save();
         },
         "Data size too large."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TImgInfo info;
        std::string image;
        // Cases without bytes load nothing, so no image is linked and SaveToFile without a source
        // fails.
        if (!c.image.empty()) {
            image = path("image.jpg");
            testsupport::WriteFileBytes(image, c.image);
            info.LoadMetadataFile(image);
        }
        const auto save = [&] {
            if (c.prepare)
                c.prepare(info);
            else
                info.SaveToFile(path("target.jpg"));
        };
        EXPECT_EQ(MessageOf(save), c.message);
        EXPECT_EQ(testsupport::ReadFileBytes(path("target.jpg")), kept);
        if (!c.image.empty()) {
            EXPECT_EQ(testsupport::ReadFileBytes(image), c.image);
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary file is left";
}

TEST(JpegRewrite, SaveInPlaceAndToAnotherFile)
{
    QTemporaryDir dir;
    const std::string original = dir.filePath("photo.jpg").toStdString();
    const std::string copy = dir.filePath("copy.jpg").toStdString();
    const Bytes source = Jpeg({Jfif, Exif, Comment("before"), Icc, Quantization});
    testsupport::WriteFileBytes(original, source);

    TImgInfo info;
    info.LoadMetadataFile(original);
    info.SetComment("after");
    info.SaveToFile(copy);
    EXPECT_EQ(testsupport::ReadFileBytes(original), source) << "the image file is only read";
    // Save writes back to the loaded file, so both files must match. The new comment follows the
    // EXIF, and ICC keeps its place after it.
    info.Save();
    const Bytes saved = testsupport::ReadFileBytes(original);
    EXPECT_EQ(saved, testsupport::ReadFileBytes(copy));
    EXPECT_EQ(SegmentsOf(saved),
              (std::vector<Bytes>{Jfif, ExifOf(info), Comment("after"), Icc, Quantization, ScanAndTrailer}));

    // Reloading shows the comment, the EXIF Make and the stored JFIF segment all survive the round
    // trip.
    TImgInfo again;
    again.LoadMetadataFile(original);
    EXPECT_EQ(again.GetComment(), "after");
    EXPECT_EQ(again.ExifData()->TagNamed("Make")->GetAsString(), "Maker");
    EXPECT_EQ(again.JFIFSegment(), info.JFIFSegment());
}

} // namespace
