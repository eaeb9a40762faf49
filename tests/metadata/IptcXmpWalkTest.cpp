/*
 * Loads hand-built JPEG byte streams through TImgInfo::LoadFromStream and checks which segments
 * reach which reader. Only APP13 with the Photoshop signature feeds the IPTC reader, and APP1 with
 * the XMP namespace followed by a NUL feeds the XMP reader. SetMetadataKinds decides which readers
 * run at all. A reader's failure surfaces as an EFpExif message and leaves that kind absent rather
 * than half-filled.
 */
#include "IptcTestSupport.h"
#include "fpeMetadata.h"

#include <gtest/gtest.h>

using namespace iptctest;

namespace {

// The length field counts itself, so a 10-byte payload gets length 0x000C.
Bytes JpegSegment(uint8_t marker, const Bytes &payload)
{
    return Bytes{0xFF, marker} + U16BE(static_cast<uint32_t>(payload.size() + 2)) + payload;
}

// An EXIF block whose first directory holds Make "Can".
Bytes ExifPayload()
{
    // "Exif" and two NULs, then a little-endian TIFF header with magic 42 and the first directory
    // at offset 8. One entry follows: tag 0x010F, type 2 (ASCII), count 4, with "Can" and its NUL
    // inline because 4 bytes fit. The next-directory offset is 0.
    return Text("Exif") + Bytes{0, 0} + Text("II") + Bytes{42, 0, 8, 0, 0, 0} + Bytes{1, 0} +
           Bytes{0x0F, 0x01, 2, 0, 4, 0, 0, 0, 'C', 'a', 'n', 0} + Bytes{0, 0, 0, 0};
}

Bytes XmpPayload(const std::string &packet)
{
    return Text("http://ns.adobe.com/xap/1.0/") + Bytes{0} + Text(packet);
}

const std::string TitlePacket = R"(<x:xmpmeta><rdf:RDF><rdf:Description dc:title="T"/></rdf:RDF></x:xmpmeta>)";

Bytes Jpeg(const Bytes &segments)
{
    return Bytes{0xFF, 0xD8} + segments + Bytes{0xFF, 0xD9};
}

// Returns the EFpExif text, or an empty string when loading succeeds. Any other exception escapes
// and fails the test.
std::string LoadMessage(TImgInfo &info, const Bytes &file)
{
    TMemoryStream stream(file);
    try {
        info.LoadFromStream(stream);
    } catch (const EFpExif &e) {
        return e.what();
    }
    return "";
}

TEST(IptcXmpWalk, OnlyPhotoshopApp13GoesToTheIptcReader)
{
    // The first APP13 carries "Adobe_CM" instead of the Photoshop signature and must be skipped.
    // Record 2, dataset 25 in the second becomes KeyWords.
    const Bytes file = Jpeg(JpegSegment(0xE1, ExifPayload()) + JpegSegment(0xED, Text("Adobe_CM") + Bytes{0, 1, 2}) +
                            JpegSegment(0xED, PhotoshopSignature() + ResourceBlock(0x0404, "", Dataset(2, 25, "k"))) +
                            JpegSegment(0xE1, XmpPayload(TitlePacket)));
    TImgInfo info;
    ASSERT_EQ(LoadMessage(info, file), "");
    EXPECT_TRUE(info.ContainsExif());
    ASSERT_TRUE(info.ContainsIptc());
    EXPECT_EQ(info.IptcData()->TagNamed("KeyWords")->GetAsString(), "k");
    ASSERT_TRUE(info.ContainsXmp());
    EXPECT_EQ(info.XmpData()->GetValue("dc:title"), "T");

    TImgInfo otherOnly;
    ASSERT_EQ(LoadMessage(otherOnly, Jpeg(JpegSegment(0xED, Text("Adobe_CM")) + JpegSegment(0xE1, ExifPayload()))), "");
    EXPECT_TRUE(otherOnly.ContainsExif());
    // Without a Photoshop APP13 no IPTC container is created at all, not even an empty one.
    EXPECT_EQ(otherOnly.IptcData(), nullptr);
}

TEST(IptcXmpWalk, MetadataKindsSelectTheReaders)
{
    const Bytes file = Jpeg(JpegSegment(0xED, PhotoshopSignature() + ResourceBlock(0x0404, "", Dataset(2, 25, "k"))) +
                            JpegSegment(0xE1, XmpPayload(TitlePacket)));
    TImgInfo withoutXmp;
    withoutXmp.SetMetadataKinds({mdkExif, mdkIPTC});
    ASSERT_EQ(LoadMessage(withoutXmp, file), "");
    EXPECT_FALSE(withoutXmp.ContainsXmp());
    EXPECT_TRUE(withoutXmp.ContainsIptc());

    TImgInfo withoutIptc;
    withoutIptc.SetMetadataKinds({mdkXMP});
    ASSERT_EQ(LoadMessage(withoutIptc, file), "");
    EXPECT_TRUE(withoutIptc.ContainsXmp());
    EXPECT_EQ(withoutIptc.IptcData(), nullptr);
}

TEST(IptcXmpWalk, ReaderErrorsDropTheirData)
{
    TImgInfo badXmp;
    const std::string message = LoadMessage(badXmp, Jpeg(JpegSegment(0xE1, XmpPayload("<x:xmpmeta><rdf:RDF>"))));
    EXPECT_TRUE(message.starts_with("Error reading XMP data: ")) << message;
    EXPECT_GT(message.size(), std::string("Error reading XMP data: ").size());
    EXPECT_FALSE(badXmp.ContainsXmp());

    TImgInfo badIptc;
    // 0x1D in place of the 0x1C dataset marker makes the datasets unreadable, and the container
    // that was started is dropped again.
    EXPECT_EQ(LoadMessage(badIptc, Jpeg(JpegSegment(0xED, PhotoshopSignature() +
                                                              ResourceBlock(0x0404, "", Bytes{0x1D, 2, 25, 0, 0})))),
              "No valid IPTC file");
    EXPECT_EQ(badIptc.IptcData(), nullptr);

    // An APP1 shorter than the XMP signature is not XMP, even when the next bytes complete it.
    TImgInfo shortApp1;
    // The segment ends right after the signature, so the NUL and the packet lie outside it.
    const Bytes cut = JpegSegment(0xE1, Text("http://ns.adobe.com/xap/1.0/"));
    EXPECT_EQ(LoadMessage(shortApp1, Jpeg(cut + Bytes{0} + Text(TitlePacket))), "");
    EXPECT_FALSE(shortApp1.ContainsXmp());
}

} // namespace
