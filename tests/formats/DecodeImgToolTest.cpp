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

} // namespace
