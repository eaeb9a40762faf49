#include "ImageLoader.h"

#include "AppConfig.h"
#include "BGRAResample.h"
#include "DesktopLauncher.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FormatTable.h"
#include "FreeImageLoader.h"
#include "PictureView.h"
#include "SpriteAnimation.h"
#include "Streams.h"
#include "SvgPictures.h"
#include "UserPrompts.h"
#include "parser_libraw.h"

#include <QFileInfo>
#include <QLabel>
#include <iostream>

namespace {

enum LoaderKind {
    RasterKind = 0,
    FreeImageKind = 1,
    SvgKind = 2,
    ReservedKind = 3,
    CameraRawKind = 4,
    MediaPlayerKind = 10,
    DefaultApplicationKind = 11,
};

bool ReadsTheFile(int kind)
{
    return kind == RasterKind || kind == FreeImageKind || kind == SvgKind || kind == CameraRawKind;
}

void ShowMessageThroughPrompts(const std::string &text)
{
    Prompts().ShowMessage(QString::fromStdString(text));
}

std::optional<TRasterPicture> Still(std::optional<TBGRABitmap> bitmap)
{
    if (!bitmap)
        return std::nullopt;
    return TRasterPicture{std::make_shared<TBGRABitmap>(std::move(*bitmap)), nullptr};
}

std::optional<TRasterPicture> LoadFreeImageImage(const QString &path)
{
    return Still(LoadFreeImageKindFile(FileNameOnDisk(path), ShowMessageThroughPrompts));
}

std::optional<TRasterPicture> LoadCameraRaw(const QString &path)
{
    return Still(LoadRAW(FileNameOnDisk(path), ShowMessageThroughPrompts, DebugMode ? &std::cout : nullptr));
}

// The preview keeps its picture no larger than its box draws it, in screen pixels: a picture of the largest
// size kept whole would stay beside the one the image view decodes when the file is opened.
std::shared_ptr<const TBGRABitmap> FittedToBox(std::shared_ptr<const TBGRABitmap> picture, QSize box)
{
    const QSize size(picture->Width(), picture->Height());
    const QSize fitted = FittedPictureRect(size, box, false).size();
    if (size.isEmpty() || box.isEmpty() || fitted == size)
        return picture;
    return std::make_shared<TBGRABitmap>(FineResample(*picture, fitted.width(), fitted.height()));
}

} // namespace

void PlayWithExternalPlayer(const QString &path)
{
    if (const ProgramStart player = StartDetachedProgram("mpv", {QFileInfo(path).absoluteFilePath()}); !player)
        throw Exception(("The media player \"mpv\" could not be started: " + player.Cause() + '.').toStdString());
}

void OpenWithDefaultApplication(const QString &path)
{
    if (const ProgramStart opener = OpenURL(QFileInfo(path).absoluteFilePath()); !opener)
        throw Exception(
            ("No application could be started to open \"" + path + "\": " + opener.Cause() + '.').toStdString());
}

TImageLoader::TImageLoader(ImageLoaderControls controls) : controls_(std::move(controls))
{
}

void TImageLoader::ShowFile(const QString &path, int target)
{
    // A file chosen earlier that is still being decoded must not be shown over this one.
    GiveUpWaitingFreeImageLoad();
    const int kind = LoaderKindOf(path);
    std::optional<LoadedPicture> loaded;
    try {
        loaded = Load(kind, path, target);
    } catch (const ELoadGivenUp &) {
        // The newer load has shown its file in both targets as it should.
        throw;
    } catch (...) {
        // The previous file's preview must not stand for the file that failed.
        if (target == ShowInPreview)
            ShowPreview(std::nullopt);
        throw;
    }
    if (target == ShowInPreview)
        ShowPreview(loaded);
    if (target != ShowInImageView)
        return;
    if (loaded) {
        ShowInView(std::move(*loaded), path);
        shownFile_ = path;
    }
    if (kind < MediaPlayerKind && kind != ReservedKind)
        controls_.showImagePageAt(QFileInfo(path).absolutePath());
}

// Both targets draw at the preview's size in screen pixels: the image view never enlarges, so a drawing shows
// there as small.
std::optional<TRasterPicture> TImageLoader::LoadSvgImage(const QString &path)
{
    const QSize size = DevicePixelSize(*controls_.Image3);
    return Still(RenderSvgFile(FileNameOnDisk(path), size.width(), size.height()));
}

std::optional<TImageLoader::LoadedPicture> TImageLoader::Load(int kind, const QString &path, int target)
{
    const auto labelled = [](std::optional<TRasterPicture> picture, const char *label) -> std::optional<LoadedPicture> {
        if (!picture)
            return std::nullopt;
        return LoadedPicture{std::move(*picture), label};
    };
    // A pipe or a device named like a picture would hold the window until something writes to it.
    if (ReadsTheFile(kind))
        RequireRegularFile(FileNameOnDisk(path), DisplayedFileNameInText(path).toStdString());
    // Kept on show until the next picture is decoded, the shown one would double the memory a step between two
    // large pictures needs. A file nothing is decoded from leaves it on show.
    if (target == ShowInImageView && ReadsTheFile(kind) && !(kind == RasterKind && RasterLoaderSkips(path)))
        ReleaseViewPicture();
    switch (kind) {
    case RasterKind:
        // The preview box is a few hundred pixels: a JPEG is decoded no larger than it needs.
        if (target == ShowInPreview)
            return labelled(DecodeRasterPreview(path, DevicePixelSize(*controls_.Image3)), "RGB");
        return labelled(DecodeRasterFile(path), "RGB");
    case FreeImageKind:
        return labelled(LoadFreeImageImage(path), "RGB");
    case SvgKind:
        return labelled(LoadSvgImage(path), "SVG");
    case CameraRawKind:
        return labelled(LoadCameraRaw(path), "RAW");
    case MediaPlayerKind:
        if (target == ShowInImageView)
            PlayWithExternalPlayer(path);
        break;
    case DefaultApplicationKind:
        if (target == ShowInImageView)
            OpenWithDefaultApplication(path);
        break;
    }
    return std::nullopt;
}

// The preview shows what this call decoded: a still picture, never the animation, and nothing when nothing
// was decoded.
void TImageLoader::ShowPreview(const std::optional<LoadedPicture> &loaded)
{
    if (!loaded) {
        controls_.Image3->ClearPicture();
        controls_.FastInfo_Lbl_RawRGB->clear();
        return;
    }
    controls_.Image3->SetPicture(FittedToBox(loaded->picture.still, DevicePixelSize(*controls_.Image3)));
    controls_.FastInfo_Lbl_RawRGB->setText(loaded->kindLabel);
}

void TImageLoader::ReleaseViewPicture()
{
    controls_.BGRASpriteAnimation1->Stop();
    *controls_.CurrentImage = std::make_shared<TBGRABitmap>();
    controls_.Image8->ClearPicture();
}

void TImageLoader::ShowInView(LoadedPicture loaded, const QString &path)
{
    controls_.BGRASpriteAnimation1->Stop();
    *controls_.CurrentImage = loaded.picture.still;
    controls_.Image8->SetPicture(loaded.picture.still);
    if (loaded.picture.animation)
        controls_.BGRASpriteAnimation1->Play(std::move(loaded.picture.animation), path);
}
