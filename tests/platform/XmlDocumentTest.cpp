// The XML document layer: reading and writing real drawing files unchanged (checked with
// xmllint's canonical form), entities of the internal subset, errors, node handling, and
// documents far deeper than any stack.
#include "XmlDocument.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <string>

using testsupport::DataPath;
using testsupport::ReadFileBytes;

namespace {

// Wraps the string's bytes in a span over the same memory; unlike the call in the fixture test, no
// path is passed here.
std::unique_ptr<XmlDocument> ParseText(const std::string &text)
{
    return XmlDocument::Parse(std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

// Returns the message of the EXmlError the text raises, or "no error" when it parses, so a case
// that wrongly succeeds fails with a readable value instead of an uncaught exception.
std::string ParseError(const std::string &text)
{
    try {
        ParseText(text);
    } catch (const EXmlError &e) {
        return e.what();
    }
    return "no error";
}

// xmllint's canonical text of a file; never reaches the network for a DTD.
QByteArray Canonical(const QString &path)
{
    QByteArray output;
    QProcess process;
    // The canonical form gives one spelling to XML that means the same, so a written file and its
    // source compare equal even where quoting or entity spelling differ.
    process.start("xmllint", {"--nonet", "--c14n", path});
    // Waits at most a minute; a missing or failing program yields empty output, which is why the
    // caller asserts the expected side is not empty.
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Each parameter is a file name inside the test data's svg folder.
class XmlFixtures : public ::testing::TestWithParam<const char *> {};

} // namespace

TEST_P(XmlFixtures, WrittenTextIsCanonicallyTheSameAndStable)
{
    ASSERT_TRUE(testsupport::HaveProgram("xmllint"));
    const std::string path = DataPath(std::string("svg/") + GetParam());
    const auto bytes = ReadFileBytes(path);
    // Passing the path as well makes it the document's base URI.
    const auto document = XmlDocument::Parse(bytes, path);
    EXPECT_EQ(document->BaseUri(), path);
    const std::string written = document->Write();

    QTemporaryDir dir;
    const QString out = dir.filePath("written.svg");
    testsupport::WriteFileBytes(out.toStdString(), std::vector<uint8_t>(written.begin(), written.end()));
    const QByteArray expected = Canonical(QString::fromStdString(path));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Canonical(out).toStdString(), expected.toStdString());
    // Reparsing the written text and writing it again must give the same bytes, so a second save
    // changes nothing.
    EXPECT_EQ(ParseText(written)->Write(), written);
}

INSTANTIATE_TEST_SUITE_P(Files, XmlFixtures,
                         ::testing::Values("illustration-entities.svg", "drawing-comments-metadata.svg",
                                           "cdata-style-pi.svg"));

TEST(XmlDocument, KeepsAttributeOrderWhitespaceAndExpandsDeclaredEntities)
{
    const auto drawing = XmlDocument::Parse(ReadFileBytes(DataPath("svg/drawing-comments-metadata.svg")));
    const pugi::xml_node rect = drawing->Root().child("g").child("rect");
    std::string names;
    for (pugi::xml_attribute a : rect.attributes())
        names += std::string(a.name()) + " ";
    // Attributes keep the order of the file, z before y before x, rather than any sorted order.
    EXPECT_EQ(names, "id z y x width height style ");
    // The newline and indentation inside the text element are kept as they were read.
    EXPECT_EQ(XmlTextContent(drawing->Root().child("g").child("text")), "First second\n      third");

    const auto illustration = XmlDocument::Parse(ReadFileBytes(DataPath("svg/illustration-entities.svg")));
    const pugi::xml_node svg = illustration->Root();
    EXPECT_STREQ(svg.attribute("xmlns").value(), "http://www.w3.org/2000/svg");
    // These style values are the expansions of entities declared in the file's internal subset.
    EXPECT_STREQ(svg.child("rect").attribute("style").value(), "fill:#FFFFFF;");
    EXPECT_STREQ(svg.child("circle").attribute("style").value(), "fill:#FFFFFF;stroke:#000000;");
    EXPECT_EQ(XmlTextContent(svg.child("text")), "Fish & chips \u263A &st0; <b>");
}

TEST(XmlDocument, EntityAbuseFailsWithAMessage)
{
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    // Each entity lolN holds ten references to the one below it, and lol1 ten references to lol,
    // so lol9 would expand to 10^9 copies of "lol", about three billion bytes.
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k)
                s += "&lol" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";";
            return s;
        }() + "\">";
    laughs += "]><lolz>&lol9;</lolz>";
    EXPECT_EQ(ParseError(laughs), "Entity expansion exceeds the limit");
    // x and y refer to each other, so expanding x never ends; the message names x, the entity the
    // attribute uses.
    EXPECT_EQ(ParseError("<!DOCTYPE a [<!ENTITY x \"&y;\"><!ENTITY y \"&x;\">]><a b=\"&x;\"/>"),
              "Recursive entity reference \"x\"");
}

// Declarations nested in one another, each name running on over all the later declarations: each
// was read to the last one, so the subset was read once per declaration.
TEST(XmlDocument, EntityDeclarationsAreFoundInOneReading)
{
    // Twenty thousand "<!ENTITY" openers, one name and value, then twenty thousand closing
    // brackets make about 180,000 bytes; reading the rest of the subset once per declaration would
    // take nearly two billion steps, far over the bound of four per byte.
    constexpr int Count = 20000;
    std::string subset;
    for (int i = 0; i < Count; ++i)
        subset += "<!ENTITY";
    subset += " e 'x'" + std::string(Count, '>');
    const std::string text = "<!DOCTYPE a [" + subset + "]><a/>";
    // The step counter is a running total over every parse, so the test measures the difference.
    const uint64_t before = XmlDocument::EntityScanSteps();
    ParseText(text);
    EXPECT_LE(XmlDocument::EntityScanSteps() - before, 4 * text.size());
    // A declaration whose quoted value holds another "<!ENTITY" is not declared, so &a; stays
    // literal, while the inner declaration of b is; c counts even with no blank before its quote.
    EXPECT_EQ(XmlTextContent(
                  ParseText("<!DOCTYPE a [<!ENTITY a \"1<!ENTITY b '2'>\"><!ENTITY c'3'>]><a>&a;&b;&c;</a>")->Root()),
              "&a;23");
}

TEST(XmlDocument, ExternalEntitiesAreNeverRead)
{
    QTemporaryDir dir;
    const std::string secret = dir.filePath("secret.txt").toStdString();
    testsupport::WriteFileBytes(secret, {'s', 'e', 'c', 'r', 'e', 't'});
    // The SYSTEM entity names a readable file, yet the expected text keeps its reference literal
    // and never holds the file's content, while the internal entity beside it expands.
    const auto document =
        ParseText("<!DOCTYPE a [<!ENTITY ext SYSTEM \"file://" + secret + "\"><!ENTITY in \"x\">]><a>&ext;&in;</a>");
    EXPECT_EQ(XmlTextContent(document->Root()), "&ext;x");
}

TEST(XmlDocument, SyntaxErrorsGiveTheByteOffset)
{
    // Offsets count from zero: in the first case "<svg><g></" fills bytes 0 to 9, so byte 10 is
    // where the closing name that does not match g begins.
    const std::pair<std::string, std::string> cases[] = {
        {"<svg><g></svg>", "Start-end tags mismatch at byte 10"},
        {"<svg a=1/>", "Error parsing element attribute at byte 7"},
        {"<svg><rect x=\"1\"", "Error parsing start element tag at byte 15"},
    };
    for (const auto &[text, message] : cases)
        EXPECT_EQ(ParseError(text), message) << text;
    // A text without any element is a document without root, not an error.
    for (const char *text : {"", "   ", "<?xml version=\"1.0\"?>", "<!-- only a comment -->"})
        EXPECT_FALSE(ParseText(text)->Root()) << text;
}

TEST(XmlDocument, NodesMoveDetachAndCopyWithoutLeavingTheDocument)
{
    // A default document has no root until an element is appended to its document node.
    XmlDocument document;
    EXPECT_FALSE(document.Root());
    pugi::xml_node svg = document.CreateElement("svg");
    EXPECT_FALSE(document.Root()) << "created nodes are not in the tree";
    // Appending to the document node, not to an element, is what makes svg the root.
    XmlDocument::Append(document.Document(), svg);
    ASSERT_EQ(document.Root(), svg);
    pugi::xml_node a = document.CreateElement("a"), b = document.CreateElement("b");
    XmlDocument::Append(svg, b);
    // InsertBefore puts its second argument in front of its first, as the written order a, b
    // shows.
    XmlDocument::InsertBefore(b, a);
    XmlDocument::Append(a, document.CreateText("text"));
    // Write emits a UTF-8 declaration and no indentation or line breaks.
    EXPECT_EQ(document.Write(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg><a>text</a><b/></svg>");

    document.Detach(a);
    EXPECT_EQ(document.Write(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg><b/></svg>");
    XmlDocument::Append(svg, a); // a detached node comes back with its content
    EXPECT_EQ(document.Write(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg><b/><a>text</a></svg>");

    const auto other = ParseText("<other><deep><er x=\"1\"/></deep></other>");
    // The copy belongs to this document, so it outlives the freeing of the source's root.
    pugi::xml_node copy = document.Copy(other->Root().child("deep"));
    XmlDocument::Append(b, copy);
    other->Free(other->Root());
    // With no root left, Write returns an empty string, without even the declaration.
    EXPECT_EQ(other->Write(), "");
    EXPECT_EQ(document.Write(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg><b><deep><er x=\"1\"/></deep></b><a>text</a></svg>");
    // All of svg's content goes, but svg stays and is written as an empty element.
    document.RemoveChildren(svg);
    EXPECT_EQ(document.Write(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg/>");
}

TEST(XmlDocument, DeclaredEncodingBecomesUtf8WhenWritten)
{
    ASSERT_TRUE(testsupport::HaveProgram("iconv"));
    ASSERT_TRUE(testsupport::HaveProgram("xmllint"));
    QTemporaryDir dir;
    for (const char *encoding : {"UTF-16", "ISO-8859-1"}) {
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                                 "\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><title>café</title></svg>\n";
        const QString utf8 = dir.filePath("utf8.svg"), encoded = dir.filePath("encoded.svg"),
                      written = dir.filePath("written.svg");
        testsupport::WriteFileBytes(utf8.toStdString(), std::vector<uint8_t>(text.begin(), text.end()));
        QByteArray bytes;
        // The shell recodes the UTF-8 text into the declared encoding, so the declaration and the
        // bytes agree.
        ASSERT_EQ(testsupport::RunProgram(
                      "sh", {"-c", QString("iconv -f UTF-8 -t %1 '%2' > '%3'").arg(encoding, utf8, encoded)}),
                  0);
        const auto document = XmlDocument::Parse(ReadFileBytes(encoded.toStdString()));
        const std::string out = document->Write();
        EXPECT_NE(out.find("encoding=\"UTF-8\""), std::string::npos) << encoding;
        testsupport::WriteFileBytes(written.toStdString(), std::vector<uint8_t>(out.begin(), out.end()));
        EXPECT_EQ(testsupport::RunProgram("xmllint", {"--noout", written}), 0) << encoding;
        // Canonical output is UTF-8 for both files, so the comparison holds across encodings.
        EXPECT_EQ(Canonical(written).toStdString(), Canonical(encoded).toStdString()) << encoding;
    }
}

TEST(XmlDocument, AMillionLevelsDeepParseWriteCopyAndFree)
{
    // A million nested elements: a parse, write, copy or free that recursed once per level would
    // run out of stack.
    constexpr int Depth = 1000000;
    std::string text;
    // Each level takes 3 bytes for "<a>" and 4 for "</a>", hence seven per level plus room for the
    // "x".
    text.reserve(Depth * 7 + 16);
    for (int i = 0; i < Depth; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < Depth; ++i)
        text += "</a>";
    auto document = ParseText(text);
    EXPECT_EQ(document->Write(), text);
    EXPECT_EQ(XmlTextContent(document->Root()), "x");
    XmlDocument other;
    pugi::xml_node copy = other.Copy(document->Root());
    other.Free(copy);
    pugi::xml_node root = document->Root();
    // Removing everything below the first child drops all but two levels at once; the root is then
    // detached and freed.
    document->RemoveChildren(root.first_child());
    document->Detach(root);
    document->Free(root);
    EXPECT_FALSE(document->Root());
}
