/*
 * Sets up the scratch folder for ImageLoaderFixture. SetUp makes it the working folder, keeping
 * the old one for TearDown, and builds the loader over the fixture's own controls.
 */
#include "ImageLoaderFixture.h"

#include "IniHelpers.h"
#include "ProgramFormats.h"
#include "UniversalDrawer.h"

#include <QFile>

void ImageLoaderFixture::SetUp()
{
    RegisterFormatsAsTheProgramDoes();
    ASSERT_TRUE(dir_.isValid());
    savedFolder_ = QDir::currentPath();
    // The table is looked up in the working folder, so WriteTable's file must sit here.
    QDir::setCurrent(dir_.path());
    ImageLoaderControls controls;
    controls.CurrentImage = &current_;
    controls.Image3 = &image3_;
    controls.FastInfo_Lbl_RawRGB = &label_;
    controls.Image8 = &image8_;
    controls.BGRASpriteAnimation1 = sprite_;
    // Records each folder instead of switching pages, so tests can check whether and where the
    // page came forward.
    controls.showImagePageAt = [this](const QString &folder) { pagesShown_.push_back(folder); };
    loader_ = std::make_unique<TImageLoader>(std::move(controls));
}

void ImageLoaderFixture::WriteTable(const QStringList &formats) const
{
    QFile table(Path("flformats.ini"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(("[Formats]\n" + formats.join('\n') + "\n").toUtf8());
}

QString ImageLoaderFixture::WritePng(const QString &name, int width, int height, TBGRAPixel colour) const
{
    TBGRABitmap bitmap(width, height, colour);
    TUniversalDrawer::SaveToFile(bitmap, Path(name).toStdString());
    return Path(name);
}
