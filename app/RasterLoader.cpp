#include "RasterLoader.h"

#include "BGRAReadTiff.h"
#include "Exceptions.h"
#include "FPReadJPEG.h"
#include "FormatTable.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "UniversalDrawer.h"
#include "WmfRenderer.h"

#include <QSet>

namespace {

enum class RasterRoute { Animation, PngAnimation, Tiff, NotBuiltYet, Nothing, Wmf, ByContent };

// Routes on the upper-cased extension with its dot, e.g. "photo.gif" gives ".GIF" and the
// Animation route. Any extension not listed falls to ByContent.
RasterRoute RouteOf(const QString &extension)
{
    // Paint.NET, PhoXo and OpenRaster documents and the imaging kit's formats (Radiance among them).
    static const QSet<QString> notBuiltYet = {".PDN", ".OXO", ".ORA", ".PNM", ".PBM", ".PGM", ".PAM",
                                              ".PPM", ".PFM", ".DDS", ".MNG", ".JNG", ".HDR"};
    if (extension == ".GIF" || extension == ".APNG")
        return RasterRoute::Animation;
    if (extension == ".PNG")
        return RasterRoute::PngAnimation;
    if (extension == ".TIF" || extension == ".TIFF")
        return RasterRoute::Tiff;
    // EMF files give no picture at all rather than an error.
    if (extension == ".EMF")
        return RasterRoute::Nothing;
    if (extension == ".WMF")
        return RasterRoute::Wmf;
    if (notBuiltYet.contains(extension))
        return RasterRoute::NotBuiltYet;
    return RasterRoute::ByContent;
}

TRasterPicture ByContent(const QString &path)
{
    TRasterPicture picture;
    // The drawer picks the reader itself, from the file's content.
    TUniversalDrawer::LoadFromFile(picture.still, path.toStdString());
    return picture;
}

// The still picture is the animation's first frame; only an animation with frames plays. A GIF without
// frames gives the empty picture, a PNG without frames is read by content.
TRasterPicture AsAnimation(const QString &path, bool emptyWithoutFrames)
{
    std::unique_ptr<TAnimatedPicture> animation = LoadAnimatedPicture(path.toStdString());
    // Only the PNG route reaches this fallback. A frameless GIF keeps going and takes the empty
    // composed bitmap as its still picture.
    if (animation->CountFrames() == 0 && !emptyWithoutFrames)
        return ByContent(path);
    TRasterPicture picture;
    picture.still = animation->ComposedBitmap();
    // A frameless animation is dropped here, so callers find no animation to play.
    if (animation->CountFrames() > 0)
        picture.animation = std::move(animation);
    return picture;
}

} // namespace

// Always throws, e.g. for a ".PDN" file: Files of type ".PDN" cannot be opened yet.
void RaiseNotOpenableYet(const QString &path)
{
    throw Exception(("Files of type \"" + UpperCaseExtension(path) + "\" cannot be opened yet.").toStdString());
}

// Decodes a raster file into a still picture and, for GIF, APNG and PNG files, an animation. An
// empty optional means the file gives no picture; an exception means it cannot be read or opened.
std::optional<TRasterPicture> DecodeRasterFile(const QString &path)
{
    switch (RouteOf(UpperCaseExtension(path))) {
    case RasterRoute::Animation:
        return AsAnimation(path, true);
    case RasterRoute::PngAnimation:
        return AsAnimation(path, false);
    case RasterRoute::Tiff: {
        TRasterPicture picture;
        TBGRAReaderTiff reader;
        TUniversalDrawer::LoadFromFile(picture.still, path.toStdString(), reader);
        return picture;
    }
    case RasterRoute::NotBuiltYet:
        // RaiseNotOpenableYet throws, so this case never runs on into Nothing.
        RaiseNotOpenableYet(path);
    case RasterRoute::Nothing:
        return std::nullopt;
    case RasterRoute::Wmf:
        // A WMF file the renderer cannot draw gives no picture, just like an EMF file.
        if (std::optional<TBGRABitmap> rendered = RenderWmfFile(path.toStdString()))
            return TRasterPicture{std::move(*rendered), nullptr};
        return std::nullopt;
    case RasterRoute::ByContent:
        break;
    }
    return ByContent(path);
}

std::optional<TRasterPicture> DecodeRasterPreview(const QString &path, QSize box)
{
    // Only the routes that guess by content use the box. Every other route decodes exactly as for
    // the full view.
    if (RouteOf(UpperCaseExtension(path)) != RasterRoute::ByContent)
        return DecodeRasterFile(path);
    TFileStream file(path.toStdString(), TFileMode::fmOpenRead);
    const std::unique_ptr<TFPCustomImageReader> reader =
        CreateImageFormatReader(GuessImageFormat(&file, FileNameExtension(path.toStdString())));
    // Only a JPEG reader takes the box size; every other reader reads the whole picture.
    if (auto *jpeg = dynamic_cast<JpegReaderSettings *>(reader.get())) {
        jpeg->CoverBoxWidth = box.width();
        jpeg->CoverBoxHeight = box.height();
    }
    TRasterPicture picture;
    TUniversalDrawer::LoadFromStream(picture.still, file, *reader);
    return picture;
}
