// Every file of the GIF test suite composes, frame by frame, to the frames the suite provides.
#include "AnimationTestSupport.h"
#include "BGRAAnimatedGif.h"
#include "RegisterFormats.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace animtest;

namespace {

QString SuiteDir()
{
    return QString::fromStdString(testsupport::DataPath("gif-test-suite/gifs"));
}

// "<name>-<i>.png" for animations, "<name>.png" for still pictures.
QString ExpectedFramePath(const QString &baseName, int index, int frameCount)
{
    // A one-frame file uses "<name>.png" when that exists and otherwise falls back to
    // "<name>-0.png"; animations always use the numbered names.
    const QDir frames(SuiteDir() + "/frames");
    if (frameCount == 1 && frames.exists(baseName + ".png"))
        return frames.filePath(baseName + ".png");
    return frames.filePath(baseName + "-" + QString::number(index) + ".png");
}

} // namespace

TEST(AnimatedGifSuite, EveryFileComposesToItsExpectedFrames)
{
    RegisterImageFormats();
    // Files are sorted by name, so the files are checked, and failures reported, in a fixed order.
    const QStringList files = QDir(SuiteDir()).entryList({"*.gif"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        const auto animation = TBGRAAnimatedGif::CreateWithFile((SuiteDir() + "/" + file).toStdString());
        // completeBaseName drops only the last suffix, so "a.b.gif" looks for frames named after
        // "a.b".
        const QString baseName = QFileInfo(file).completeBaseName();
        ASSERT_GT(animation->CountFrames(), 0) << file.toStdString();
        for (int i = 0; i < animation->CountFrames(); ++i) {
            const QString expected = ExpectedFramePath(baseName, i, animation->CountFrames());
            // A missing expected frame stops the whole test, not just the current file.
            ASSERT_TRUE(QFileInfo::exists(expected)) << expected.toStdString();
            animation->SetCurrentFrame(i);
            EXPECT_EQ(ComparePictures(animation->ComposedBitmap(), ReadPngFile(expected)), "")
                << file.toStdString() << " frame " << i;
        }
        // Going round again composes the first frame from a cleared screen.
        animation->SetCurrentFrame(0);
        EXPECT_EQ(ComparePictures(animation->ComposedBitmap(),
                                  ReadPngFile(ExpectedFramePath(baseName, 0, animation->CountFrames()))),
                  "")
            << file.toStdString() << " after a loop";
    }
}
