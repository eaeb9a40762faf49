/*
 * Tests reading XMP packets into TXMPData, checking the XMP signature in a stream, and writing the
 * JPEG segment with TXMPWriter. ReadPacket wraps a string in a TMemoryStream and reads exactly its
 * length. The tests then inspect the flat property list, lookups by name and by index, the stored
 * packet text and exported lines. Writer tests fill the XMP data of a TImgInfo and write an APP1
 * segment. They check its marker, length and signature bytes and its size limit, then read the
 * segment back through CheckXmpSignature and ReadFromStream.
 */
#include "fpeMetadata.h"
#include "fpeXMPData.h"
#include "fpeXMPReadWrite.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Two rdf:Description elements: one holds attributes only, including the empty xmp:Label, and the
// other holds child elements with an Alt and a Bag.
const std::string TwoDescriptions = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="5" xmp:Label=""/>
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">My title</rdf:li></rdf:Alt></dc:title>
   <dc:subject>
    <rdf:Bag>
     <rdf:li>one</rdf:li>
     <rdf:li>two</rdf:li>
    </rdf:Bag>
   </dc:subject>
   <dc:format>image/jpeg</dc:format>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";

std::vector<uint8_t> Bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

void ReadPacket(TXMPData &xmp, const std::string &packet)
{
    // The size passed is the packet's byte length, so the whole string is read.
    TMemoryStream stream(Bytes(packet));
    xmp.ReadFromStream(stream, static_cast<uint32_t>(packet.size()));
}

TEST(XmpData, PropertiesInDocumentOrder)
{
    TXMPData xmp;
    ReadPacket(xmp, TwoDescriptions);
    // Attributes (rdf:about and xmlns declarations included) and child elements are listed alike
    // in document order as "name=value". Nested rdf:li texts are joined with nothing between them,
    // so the Bag gives "onetwo".
    EXPECT_EQ(xmp.Properties(), (Lines{"rdf:about=", "xmlns:xmp=http://ns.adobe.com/xap/1.0/", "xmp:Rating=5",
                                       "xmp:Label=", "rdf:about=", "xmlns:dc=http://purl.org/dc/elements/1.1/",
                                       "dc:title=My title", "dc:subject=onetwo", "dc:format=image/jpeg"}));
    // Nine entries, because each Description contributes its own rdf:about.
    ASSERT_EQ(xmp.GetCount(), 9);
    EXPECT_EQ(xmp.GetName(2), "xmp:Rating");
    EXPECT_EQ(xmp.GetValueByIndex(2), "5");
    // Lookup by name ignores case, and an absent name gives an empty string.
    EXPECT_EQ(xmp.GetValue("DC:TITLE"), "My title");
    EXPECT_EQ(xmp.GetValue("dc:creator"), "");
    EXPECT_NE(xmp.Document(), nullptr);
    // The packet text is kept exactly as read.
    EXPECT_EQ(xmp.PacketText(), TwoDescriptions);
}

TEST(XmpData, ValuesHoldingEqualSignsAndEscapes)
{
    TXMPData xmp;
    ReadPacket(xmp, R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF>)"
                    R"(<rdf:Description a:b="x=y &amp; z"><c:d><![CDATA[1<2]]></c:d></rdf:Description>)"
                    R"(</rdf:RDF></x:xmpmeta>)");
    // The entity is decoded, and the "=" inside the value does not cut it short, although
    // Properties joins names and values with "=".
    EXPECT_EQ(xmp.GetValue("a:b"), "x=y & z");
    EXPECT_EQ(xmp.GetValue("c:d"), "1<2");
}

TEST(XmpData, DeeplyNestedValue)
{
    // 200000 levels of nesting under c:d; the value must still be the innermost text.
    const int depth = 200000;
    std::string nested;
    for (int i = 0; i < depth; ++i)
        nested += "<a>";
    nested += "deep";
    for (int i = 0; i < depth; ++i)
        nested += "</a>";
    TXMPData xmp;
    ReadPacket(xmp, "<x><rdf:RDF><rdf:Description><c:d>" + nested + "</c:d></rdf:Description></rdf:RDF></x>");
    EXPECT_EQ(xmp.GetValue("c:d"), "deep");
}

TEST(XmpData, PacketsWithoutProperties)
{
    // The first packet has rdf:RDF as its root, the second has no rdf:RDF, and the third has only
    // rdf:description (lowercase) and rdf:Other. Element names are matched with case here, unlike
    // GetValue lookups.
    const std::string cases[] = {
        // The root itself is not looked at.
        R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description a="1"/></rdf:RDF>)",
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"/>)",
        R"(<x:xmpmeta><rdf:RDF><rdf:description a="1"/><rdf:Other a="1"/></rdf:RDF></x:xmpmeta>)",
    };
    for (const std::string &packet : cases) {
        TXMPData xmp;
        EXPECT_NO_THROW(ReadPacket(xmp, packet)) << packet;
        EXPECT_EQ(xmp.GetCount(), 0) << packet;
        // With no properties, the export adds nothing, not even its header.
        std::vector<std::string> list{"kept"};
        xmp.ExportToStrings(list, {}, ": ");
        EXPECT_EQ(list, Lines{"kept"});
    }
}

TEST(XmpData, RepairsOfThePacket)
{
    // The packet's first "<" taken by a signature without its zero byte, and NULs after the packet.
    const std::string damaged = TwoDescriptions.substr(1) + std::string(3, '\0');
    TXMPData xmp;
    // Four bytes come before and after the packet. Reading starts at 4 and takes damaged.size()
    // bytes, so "tail" is never read.
    TMemoryStream stream(Bytes("head" + damaged + "tail"));
    stream.SetPosition(4);
    xmp.ReadFromStream(stream, static_cast<uint32_t>(damaged.size()));
    // The stream position is restored to where reading began.
    EXPECT_EQ(stream.Position(), 4);
    // The missing "<" is put back and the three trailing NULs are dropped, giving the original
    // text.
    EXPECT_EQ(xmp.PacketText(), TwoDescriptions);
    EXPECT_EQ(xmp.GetValue("dc:format"), "image/jpeg");
}

TEST(XmpData, WholeStreamSize)
{
    TXMPData xmp;
    TMemoryStream stream(Bytes(TwoDescriptions));
    // WholeStream reads to the end of the stream instead of a stated length.
    xmp.ReadFromStream(stream, TXMPData::WholeStream);
    EXPECT_EQ(xmp.GetCount(), 9);
}

TEST(XmpData, MalformedPacketsRaise)
{
    // An unclosed rdf:RDF, an empty packet, text that is not XML, and an embedded NUL byte. Each
    // must throw an Exception with a message and leave no document and no properties.
    for (const std::string &packet : {std::string("<x:xmpmeta><rdf:RDF></x:xmpmeta>"), std::string(),
                                      std::string("not xml"), std::string("<a>") + std::string(1, '\0') + "</a>"}) {
        TXMPData xmp;
        try {
            ReadPacket(xmp, packet);
            ADD_FAILURE() << "accepted " << packet;
        } catch (const Exception &e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_EQ(xmp.Document(), nullptr);
        EXPECT_EQ(xmp.GetCount(), 0);
    }
}

TEST(XmpData, ExportSkipsEmptyValues)
{
    TXMPData xmp;
    ReadPacket(xmp, TwoDescriptions);
    std::vector<std::string> list;
    // Empty values (both rdf:about and xmp:Label) are left out, so six of the nine entries follow
    // the header. eoShowHexTagID adds nothing to these lines.
    xmp.ExportToStrings(list, {eoShowHexTagID}, " = ");
    const Lines entries{"xmlns:xmp = http://ns.adobe.com/xap/1.0/",
                        "xmp:Rating = 5",
                        "xmlns:dc = http://purl.org/dc/elements/1.1/",
                        "dc:title = My title",
                        "dc:subject = onetwo",
                        "dc:format = image/jpeg"};
    Lines expected{"*** XMP ***"};
    expected.insert(expected.end(), entries.begin(), entries.end());
    EXPECT_EQ(list, expected);
    // When the list already holds lines, an empty line separates them from the XMP header.
    list = {"EXIF line"};
    xmp.ExportToStrings(list, {}, " = ");
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[1], "");
    EXPECT_EQ(list[2], "*** XMP ***");
}

TEST(XmpSignature, CheckedAtTheStreamPosition)
{
    // The namespace text and one zero byte, 29 bytes in all.
    const std::string signature("http://ns.adobe.com/xap/1.0/\0", 29);
    TMemoryStream xmp(Bytes("xx" + signature + "<x/>"));
    xmp.SetPosition(2);
    // The check starts at the current position, 2, and on success leaves the stream past the
    // signature at 2 + 29 = 31.
    EXPECT_TRUE(CheckXmpSignature(xmp));
    EXPECT_EQ(xmp.Position(), 31);

    // The cases are the EXIF header, the signature with "x" where the zero byte belongs, the
    // extension namespace, and the signature without its zero byte. Each failure leaves the
    // position at 0.
    const std::string others[] = {"Exif\0\0MM", "http://ns.adobe.com/xap/1.0/x", "http://ns.adobe.com/xmp/extension/",
                                  "http://ns.adobe.com/xap/1.0/"};
    for (const std::string &other : others) {
        TMemoryStream stream(Bytes(other));
        EXPECT_FALSE(CheckXmpSignature(stream)) << other;
        EXPECT_EQ(stream.Position(), 0);
    }
    // A payload shorter than the signature is not XMP, whatever follows it in the file.
    TMemoryStream shortPayload(Bytes(signature + "<x/>"));
    // The second argument is the payload size. At 28 bytes it is shorter than the 29-byte
    // signature, so the check fails even though the bytes match, while 29 passes.
    EXPECT_FALSE(CheckXmpSignature(shortPayload, 28));
    EXPECT_EQ(shortPayload.Position(), 0);
    EXPECT_TRUE(CheckXmpSignature(shortPayload, 29));
}

TEST(XmpWriter, SegmentLayout)
{
    TImgInfo info;
    TXMPData &xmp = *info.CreateXmpData();
    ReadPacket(xmp, TwoDescriptions);
    TMemoryStream out;
    TXMPWriter writer(info);
    writer.WriteToStream(out, TImgFormat::ifJpeg);
    EXPECT_EQ(writer.ImgFormat(), TImgFormat::ifJpeg);
    const std::vector<uint8_t> &bytes = out.Bytes();
    // 2 marker bytes, 2 length bytes, the 29-byte signature, then the packet.
    ASSERT_EQ(bytes.size(), 4 + 29 + TwoDescriptions.size());
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xE1);
    // The big-endian length counts itself and the signature but not the marker: packet + 2 + 29.
    EXPECT_EQ((bytes[2] << 8) | bytes[3], static_cast<int>(TwoDescriptions.size() + 31));
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 33), std::string("http://ns.adobe.com/xap/1.0/\0", 29));
    EXPECT_EQ(std::string(bytes.begin() + 33, bytes.end()), TwoDescriptions);

    // What was written reads back.
    TMemoryStream segment(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
    ASSERT_TRUE(CheckXmpSignature(segment));
    TXMPData again;
    again.ReadFromStream(segment, static_cast<uint32_t>(bytes.size() - 33));
    EXPECT_EQ(again.Properties(), xmp.Properties());
}

TEST(XmpWriter, LargestPacket)
{
    // 3 bytes of "<a>", size - 7 x's and 4 bytes of "</a>" make exactly size bytes.
    const auto packetOfSize = [](size_t size) { return "<a>" + std::string(size - 7, 'x') + "</a>"; };
    TImgInfo fits;
    // 65504 + 31 = 65535, the largest value a 16-bit length holds.
    ReadPacket(*fits.CreateXmpData(), packetOfSize(65504));
    TMemoryStream out;
    TXMPWriter(fits).WriteToStream(out, TImgFormat::ifJpeg);
    EXPECT_EQ((out.Bytes()[2] << 8) | out.Bytes()[3], 65535);

    TImgInfo tooLarge;
    // One byte more would need a length of 65536, so the writer throws EFpExifWriter and writes
    // nothing.
    ReadPacket(*tooLarge.CreateXmpData(), packetOfSize(65505));
    TMemoryStream rejected;
    try {
        TXMPWriter(tooLarge).WriteToStream(rejected, TImgFormat::ifJpeg);
        ADD_FAILURE() << "no error";
    } catch (const EFpExifWriter &e) {
        EXPECT_STREQ(e.what(), "[TXMPWriter.WriteXMPHeader] Data size too large.");
    }
    EXPECT_EQ(rejected.Size(), 0);
}

TEST(XmpWriter, EmptyDataWritesTheHeadAlone)
{
    TImgInfo empty;
    // Created but never filled; the output is the 4 header bytes plus the 29-byte signature, 33
    // bytes, with a length field of 31.
    empty.CreateXmpData();
    TMemoryStream out;
    TXMPWriter(empty).WriteToStream(out, TImgFormat::ifJpeg);
    EXPECT_EQ(out.Size(), 33);
    EXPECT_EQ((out.Bytes()[2] << 8) | out.Bytes()[3], 31);
}

} // namespace
