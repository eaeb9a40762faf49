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

} // namespace
