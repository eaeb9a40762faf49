// Every file of the GIF test suite against gifsicle's description and ImageMagick's decode,
// and again after writing it back out.
#include "BGRAGifFormat.h"
#include "GifTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

using namespace giftest;

namespace {

// Lists only regular files matching *.gif, sorted by name, so both suite tests visit the files in
// the same order and report them stably; a missing directory gives an empty list, which the
// fixture's SetUp rejects.
QStringList SuiteFiles()
{
    const QDir dir(QString::fromStdString(testsupport::DataPath("gif-test-suite/gifs")));
    QStringList files;
    for (const QString &name : dir.entryList({"*.gif"}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

TGIFData LoadFile(const QString &path)
{
    TMemoryStream stream(testsupport::ReadFileBytes(path.toStdString()));
    return LoadGifData(&stream, INT32_MAX);
}

TDisposeMode ExpectedDisposal(int gifDisposal)
{
    // The gifsicle disposal number is cast straight to TDisposeMode, so this holds only while the
    // enum's values line up with the 0 to 3 that ReadGifsicleInfo gives for none, asis, background
    // and previous.
    return static_cast<TDisposeMode>(gifDisposal);
}

// Compares the frame records with gifsicle's view of the same file.
void ExpectRecordsAgree(const TGIFData &data, const GifsicleInfo &info, const std::string &name)
{
    EXPECT_EQ(data.Width, info.width) << name;
    EXPECT_EQ(data.Height, info.height) << name;
    // gifsicle's count is mapped onto LoadCount's convention: no loop extension (-1) expects 1,
    // "loop forever" (0) expects 0, and any other repeat count n expects n + 1; for example a
    // repeat count of 2 expects a LoopCount of 3.
    const int expectedLoops = info.loopCount < 0 ? 1 : (info.loopCount == 0 ? 0 : info.loopCount + 1);
    EXPECT_EQ(data.LoopCount, expectedLoops) << name;
    // ASSERT rather than EXPECT, so that a frame-count mismatch returns before the loop indexes
    // past the end of data.Images.
    ASSERT_EQ(data.Images.size(), info.frames.size()) << name;
    for (size_t i = 0; i < info.frames.size(); ++i) {
        const GifsicleFrame &expected = info.frames[i];
        const TGifSubImage &frame = data.Images[i];
        const std::string where = name + " frame " + std::to_string(i);
        EXPECT_EQ(frame.Image->Width(), expected.width) << where;
        EXPECT_EQ(frame.Image->Height(), expected.height) << where;
        EXPECT_EQ(frame.Position, (TPoint{expected.left, expected.top})) << where;
        EXPECT_EQ(frame.HasLocalPalette, expected.localTable) << where;
        EXPECT_EQ(frame.DisposeMode, ExpectedDisposal(expected.disposal)) << where;
        // A delay of 0, like a missing one, is the default delay.
        EXPECT_EQ(frame.DelayMs, expected.delayHundredths != 0 ? expected.delayHundredths * 10 : 100) << where;
    }
}

void ExpectFramesMatchImageMagick(const TGIFData &data, const QString &path, const std::string &name)
{
    for (size_t i = 0; i < data.Images.size(); ++i) {
        // ImageMagick decodes each frame on its own, so our uncomposed frame bitmap is compared
        // directly; an empty string means equal, otherwise the message names the first differing
        // pixel.
        const MagickFrame theirs = DecodeWithImageMagick(path, static_cast<int>(i));
        EXPECT_EQ(CompareFramePixels(*data.Images[i].Image, theirs), "") << name << " frame " << i;
    }
}

class GifSuite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing tool makes the test fail rather than be skipped; the fatal failure in SetUp
        // keeps gtest from running the test body.
        if (!testsupport::HaveProgram("gifsicle") || !testsupport::HaveProgram("convert"))
            GTEST_FAIL() << "gifsicle and ImageMagick are needed";
        // Keeps an empty or missing data directory from letting both tests pass without checking
        // anything.
        ASSERT_FALSE(SuiteFiles().isEmpty());
    }
};

} // namespace

TEST_F(GifSuite, FramesAgreeWithGifsicleAndImageMagick)
{
    for (const QString &path : SuiteFiles()) {
        const std::string name = QFileInfo(path).fileName().toStdString();
        const TGIFData data = LoadFile(path);
        ExpectRecordsAgree(data, ReadGifsicleInfo(path), name);
        ExpectFramesMatchImageMagick(data, path, name);
    }
}

TEST_F(GifSuite, WrittenBackFilesKeepFramesAndPixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &path : SuiteFiles()) {
        const std::string name = QFileInfo(path).fileName().toStdString();
        const TGIFData data = LoadFile(path);
        TMemoryStream written;
        // The loaded data is written back with the program's own quantizer factory and
        // Floyd–Steinberg dithering, so the external checks below judge the writer's output.
        SaveGifData(written, data, BGRAColorQuantizerFactory, TDitheringAlgorithm::daFloydSteinberg);
        // The copy keeps the source file name, so that tool error messages still identify which
        // suite file failed.
        const QString copy = dir.filePath(QFileInfo(path).fileName());
        testsupport::WriteFileBytes(copy.toStdString(), written.Bytes());

        const GifsicleInfo info = ReadGifsicleInfo(copy);
        ASSERT_EQ(info.frames.size(), data.Images.size()) << name;
        for (size_t i = 0; i < info.frames.size(); ++i) {
            const TGifSubImage &frame = data.Images[i];
            // Delays are compared in hundredths: a loaded DelayMs of 100 must come back as 10.
            EXPECT_EQ(info.frames[i].delayHundredths, frame.DelayMs / 10) << name << " frame " << i;
            EXPECT_EQ(info.frames[i].localTable, frame.HasLocalPalette) << name << " frame " << i;
            EXPECT_EQ((TPoint{info.frames[i].left, info.frames[i].top}), frame.Position) << name << " frame " << i;
        }
        ExpectFramesMatchImageMagick(data, copy, name + " written back");

        // Rewinds the stream so that the reread starts at the signature.
        written.SetPosition(0);
        const TGIFData reread = LoadGifData(&written, INT32_MAX);
        EXPECT_EQ(reread.LoopCount, data.LoopCount) << name;
        ASSERT_EQ(reread.Images.size(), data.Images.size()) << name;
        for (size_t i = 0; i < data.Images.size(); ++i) {
            const TGifSubImage &before = data.Images[i];
            const TGifSubImage &after = reread.Images[i];
            EXPECT_EQ(after.DisposeMode, before.DisposeMode) << name << " frame " << i;
            // Wraps the originally loaded frame as a MagickFrame, so that CompareFramePixels
            // applies its alpha-0 rule when comparing the reread frame against it.
            const MagickFrame expected{before.Image->Width(),
                                       before.Image->Height(),
                                       {before.Image->Data(), before.Image->Data() + before.Image->PixelCount()}};
            EXPECT_EQ(CompareFramePixels(*after.Image, expected), "") << name << " frame " << i;
        }
    }
}
