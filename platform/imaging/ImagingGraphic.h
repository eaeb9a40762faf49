#pragma once

#include "BGRABitmap.h"
#include "Graphic.h"
#include "ImagingTypes.h"
#include "PictureFormats.h"

#include <QImage>
#include <string>

// The imaging kit's picture for the GUI: loads any format the kit has registered, deciding by
// content alone, and keeps the first picture as 32-bit pixels (blue in the lowest byte, alpha in
// the highest). The file name never chooses the format.
class TImagingGraphic : public TGraphic {
public:
    int GetWidth() const override { return pixels_.width(); }
    int GetHeight() const override { return pixels_.height(); }
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    bool IsEmpty() const override { return pixels_.isNull(); }
    bool GetTransparent() const override { return transparent_; }
    void SetTransparent(bool value) override;
    std::string GetFileExtensions() const override;

    // Raises the kit's error when the file cannot be read, no format accepts its content
    // ("The image format is unknown.") or the accepting format reads no valid picture
    // ("File \"%s\" is not valid image in \"%s\" format.") or a picture too large to hold
    // ("The picture in \"%s\" is too large to open: %d x %d pixels."); the picture then stays as it was.
    void LoadFromFile(const std::string &fileName) override;
    void LoadFromStream(TStream &stream) override;
    // Writes the picture in the format given by SaveExtension through the kit's save road.
    void SaveToStream(TStream &stream) override;
    void Assign(const TGraphic &source) override;
    void DrawInRect(QPainter &canvas, const QRect &rect) override;

    // Takes over a kit picture: A8R8G8B8 as it is, X8R8G8B8 with alpha 255, every other
    // format through a converted copy. An invalid picture leaves the graphic unchanged.
    void AssignFromImage(const Imaging::TImageData &image);
    // The same for a picture the graphic may use up: it is converted in place, not copied first.
    void AssignFromImage(Imaging::TImageData &&image);
    // The picture as A8R8G8B8 image data.
    Imaging::TImageData ToImage() const;
    // Copies the picture into the program's bitmap, B, G, R, A becoming R, G, B, A.
    void AssignTo(TBGRABitmap &bitmap) const;

    // The extension of the format the picture is saved in: the one it was loaded from.
    virtual std::string SaveExtension() const { return loadedExtension_; }

private:
    void Resize(int width, int height);
    void LoadFromStreamNamed(TStream &stream, const std::string *fileName);

    QImage pixels_;
    bool transparent_ = false;
    std::string loadedExtension_;
};

// A kit picture that saves in one format of its own.
class TImagingGraphicForSave : public TImagingGraphic {
public:
    explicit TImagingGraphicForSave(std::string extension) : extension_(std::move(extension)) {}
    std::string SaveExtension() const override { return extension_; }

private:
    std::string extension_;
};

// The kit's picture class for Windows bitmaps; like every kit picture it loads by content.
class TImagingBitmap : public TImagingGraphicForSave {
public:
    TImagingBitmap() : TImagingGraphicForSave("bmp") {}
};

// Enters every extension of every registered kit format, last format first, into the picture
// list as "Imaging Graphic AllInOne".
void RegisterImagingGraphicAllInOne();
// Enters a specific graphic class for the extensions of the format registered for `extension`,
// under the format's Name; nothing when no format has the extension.
void RegisterImagingGraphicClass(const std::string &extension, GraphicFactory create);
