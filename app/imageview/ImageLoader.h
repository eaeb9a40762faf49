#pragma once

#include "BGRABitmap.h"
#include "MainWindowEntryPoints.h"
#include "RasterLoader.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class TBGRASpriteAnimation;
class TPictureView;

// The picture on display and the controls that the loaders fill.
struct ImageLoaderControls {
    std::shared_ptr<TBGRABitmap> *CurrentImage = nullptr;
    // The explorer's preview and the label naming what it shows.
    TPictureView *Image3 = nullptr;
    QLabel *FastInfo_Lbl_RawRGB = nullptr;
    // The image view and the sprite control lying over it.
    TPictureView *Image8 = nullptr;
    TBGRASpriteAnimation *BGRASpriteAnimation1 = nullptr;
    // Roots the image view's folder strip at a folder and brings the image page to the front.
    std::function<void(const QString &folder)> showImagePageAt;
};

// The one entry for opening a file: looks the extension up in the format table and hands the file to the
// loader of its kind. Target 0 previews the file in the explorer and touches nothing of the image view;
// target 1 shows it in the image view. A loader's error propagates; a preview that fails clears the preview
// and leaves the image view as it was. The image view lets go of its picture before a file is decoded for it,
// so one that fails leaves it empty.
class TImageLoader {
public:
    explicit TImageLoader(ImageLoaderControls controls);

    void ShowFile(const QString &path, int target);
    // The file whose picture the image view shows; empty before the first.
    QString ShownFile() const { return shownFile_; }

private:
    // A decoded picture and the label that names its kind in the preview.
    struct LoadedPicture {
        TRasterPicture picture;
        QString kindLabel;
    };

    std::optional<LoadedPicture> Load(int kind, const QString &path, int target);
    std::optional<TRasterPicture> LoadSvgImage(const QString &path);
    void ShowPreview(const std::optional<LoadedPicture> &loaded);
    void ShowInView(LoadedPicture loaded, const QString &path);
    void ReleaseViewPicture();

    ImageLoaderControls controls_;
    QString shownFile_;
};

// Starts "mpv" with the file as its only argument, not waited for; raises when it cannot be started.
void PlayWithExternalPlayer(const QString &path);
// Opens the file with the desktop's default application; raises when no opener can be started.
void OpenWithDefaultApplication(const QString &path);
