#pragma once

#include "AnimatedPicture.h"
#include "BGRABitmap.h"
#include "ByteNamedFolder.h"
#include "FakePrompts.h"
#include "ImageLoader.h"
#include "PictureView.h"
#include "SpriteAnimation.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A still picture standing in for an animation, so the sprite can be set playing without a GIF reader.
class FakeAnimation : public TAnimatedPicture {
public:
    explicit FakeAnimation(TBGRABitmap frame) : frame_(std::move(frame)) {}
    int CountFrames() const override { return 1; }
    const TBGRABitmap &ComposedBitmap() override { return frame_; }
    int TimeUntilNextFrameMs() override { return -1; }

private:
    TBGRABitmap frame_;
};

// ShowFile over stand-alone controls, in a scratch working folder that holds the format table.
class ImageLoaderFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { QDir::setCurrent(savedFolder_); }

    // Writes "flformats.ini" with these lines under [Formats].
    void WriteTable(const QStringList &formats) const;
    // A PNG of one colour in the scratch folder.
    QString WritePng(const QString &name, int width, int height, TBGRAPixel colour) const;
    QString Path(const QString &name) const { return dir_.filePath(name); }

    testsupport::TByteNamedTemporaryDir dir_;
    QString savedFolder_;
    FakePrompts prompts_;
    std::shared_ptr<TBGRABitmap> current_ = std::make_shared<TBGRABitmap>();
    TPictureView image3_{true, nullptr};
    QLabel label_;
    TPictureView image8_{false, nullptr};
    TBGRASpriteAnimation *sprite_ = new TBGRASpriteAnimation(&image8_);
    // The folders the image page was brought forward at, in order.
    std::vector<QString> pagesShown_;
    std::unique_ptr<TImageLoader> loader_;
};
