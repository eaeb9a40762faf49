#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString DecodeImg = QStringLiteral(FEROLUX_BINARY_DIR "/tools/decodeimg");

TEST(DecodeImgTool, PrintsWhyItCouldNotDecodeAndExitsWithOne)
{
    QTemporaryDir dir;
    const QString noImage = dir.filePath("notes.txt");
    testsupport::WriteFileBytes(noImage.toStdString(), {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    const QString missing = dir.filePath("missing.png");
    const std::pair<QString, QString> cases[] = {
        {noImage, "The image format is unknown.\n"},
        {missing, "Unable to open file \"" + missing + "\": No such file or directory\n"},
    };
    for (const auto &[file, message] : cases) {
        QByteArray output;
        EXPECT_EQ(testsupport::RunProgram(DecodeImg, {file, dir.filePath("out.pam")}, &output), 1);
        EXPECT_EQ(output.toStdString(), message.toStdString());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out.pam")));
}

// The content decides, not the name: a WebP file called x.png reaches the WebP reader.
TEST(DecodeImgTool, DecodesByContentWhateverTheName)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.png");
    const QString webp = dir.filePath("x.png");
    ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", {"-size", "7x5", "-seed", "3", "plasma:", source}), 0);
    ASSERT_EQ(testsupport::RunProgram("cwebp", {"-quiet", "-lossless", source, "-o", webp}), 0);
    ASSERT_EQ(testsupport::RunProgram("dwebp", {"-quiet", webp, "-pam", "-o", dir.filePath("expected.pam")}), 0);
    ASSERT_EQ(testsupport::RunProgram(DecodeImg, {webp, dir.filePath("ours.pam")}), 0);
    const auto expected = testsupport::ReadFileBytes(dir.filePath("expected.pam").toStdString());
    const auto ours = testsupport::ReadFileBytes(dir.filePath("ours.pam").toStdString());
    // Both headers differ in wording; the 7 x 5 RGBA pixels at the end must not.
    ASSERT_GE(expected.size(), 140u);
    ASSERT_GE(ours.size(), 140u);
    EXPECT_TRUE(std::equal(ours.end() - 140, ours.end(), expected.end() - 140));
}

// Without OUT.pam the picture goes to standard output, byte for byte what the file would hold; a preview box
// gives the explorer's reduced JPEG decode, at the smallest of libjpeg's scales that covers the picture fitted
// in the box (1/8 of 800 x 600 is 100 x 75, short of 120 x 90, so 1/4).
TEST(DecodeImgTool, WritesToStandardOutputAndDecodesPreviewsReduced)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("photo.jpg");
    ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", {"-size", "800x600", "-seed", "5", "plasma:", jpeg}), 0);
    ASSERT_EQ(testsupport::RunProgram(DecodeImg, {jpeg, dir.filePath("whole.pam")}), 0);
    const auto whole = testsupport::ReadFileBytes(dir.filePath("whole.pam").toStdString());
    QByteArray standardOutput;
    ASSERT_EQ(testsupport::RunProgram(DecodeImg, {jpeg}, &standardOutput), 0);
    EXPECT_TRUE(standardOutput ==
                QByteArray(reinterpret_cast<const char *>(whole.data()), static_cast<qsizetype>(whole.size())));
    EXPECT_TRUE(standardOutput.startsWith("P7\nWIDTH 800\nHEIGHT 600\n"));

    QByteArray preview;
    ASSERT_EQ(testsupport::RunProgram(DecodeImg, {"--preview", "120x90", jpeg}, &preview), 0);
    EXPECT_TRUE(preview.startsWith("P7\nWIDTH 200\nHEIGHT 150\n"));
    const qsizetype pixelsStart = preview.indexOf("ENDHDR\n") + 7;
    EXPECT_EQ(preview.size() - pixelsStart, 200 * 150 * 4);
    EXPECT_NE(testsupport::RunProgram(DecodeImg, {"--preview", "0x90", jpeg}), 0);
}

} // namespace
