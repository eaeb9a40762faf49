#include "RasterLoader.h"

#include "BGRAOpenRaster.h"
#include "BGRAPaintNet.h"
#include "BGRAPhoxo.h"
#include "BGRAReadTiff.h"
#include "FPReadJPEG.h"
#include "FileHelpers.h"
#include "FormatTable.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "ImagingGraphic.h"
#include "UniversalDrawer.h"
#include "WmfRenderer.h"

#include <QSet>

namespace {

// The name the file system knows the file by; file names that are no UTF-8 keep their bytes.
enum class RasterRoute { Animation, PngAnimation, Tiff, OpenRaster, PaintNet, Phoxo, Imaging, Nothing, Wmf, ByContent };

// The extensions the imaging kit opens (Radiance among them); the kit decides the format by content.
bool IsForImagingKit(const QString &extension)
{
    static const QSet<QString> kitExtensions = {".PNM", ".PBM", ".PGM", ".PAM", ".PPM",
                                                ".PFM", ".DDS", ".MNG", ".JNG", ".HDR"};
    return kitExtensions.contains(extension);
}

RasterRoute RouteOf(const QString &extension)
{
    if (IsForImagingKit(extension))
        return RasterRoute::Imaging;
    if (extension == ".GIF" || extension == ".APNG")
        return RasterRoute::Animation;
    if (extension == ".PNG")
        return RasterRoute::PngAnimation;
    if (extension == ".TIF" || extension == ".TIFF")
        return RasterRoute::Tiff;
    if (extension == ".ORA")
        return RasterRoute::OpenRaster;
    if (extension == ".PDN")
        return RasterRoute::PaintNet;
    if (extension == ".OXO")
        return RasterRoute::Phoxo;
    if (extension == ".EMF")
        return RasterRoute::Nothing;
    if (extension == ".WMF")
        return RasterRoute::Wmf;
    return RasterRoute::ByContent;
}

TRasterPicture ByContent(const QString &path)
{
    TRasterPicture picture;
    // Most programs leave the fourth byte of 32-bit BMP pixels at 0; such a picture is meant opaque.
    TUniversalDrawer::LoadFromFile(*picture.still, FileNameOnDisk(path), {loBmpAutoOpaque});
    return picture;
}

// The still picture is the animation's first frame; only an animation with frames plays. A GIF without
// frames gives the empty picture, a PNG without frames is read by content.
TRasterPicture AsAnimation(const QString &path, bool emptyWithoutFrames)
{
    TRasterPicture picture = LoadAnimatedPicture(FileNameOnDisk(path));
    if (!picture.animation && !emptyWithoutFrames)
        return ByContent(path);
    return picture;
}

// Formats whose extension names the reader: it checks the content and decodes.
template <class Reader> TRasterPicture WithReader(const QString &path)
{
    TRasterPicture picture;
    Reader reader;
    TUniversalDrawer::LoadFromFile(*picture.still, FileNameOnDisk(path), reader);
    return picture;
}

} // namespace

TBGRABitmap LoadImagingImage(const QString &path)
{
    TImagingBitmap graphic;
    graphic.LoadFromFile(FileNameOnDisk(path));
    TBGRABitmap picture;
    graphic.AssignTo(picture);
    return picture;
}

std::optional<TRasterPicture> DecodeRasterFile(const QString &path)
{
    switch (RouteOf(UpperCaseExtension(path))) {
    case RasterRoute::Animation:
        return AsAnimation(path, true);
    case RasterRoute::PngAnimation:
        return AsAnimation(path, false);
    case RasterRoute::Tiff:
        return WithReader<TBGRAReaderTiff>(path);
    case RasterRoute::PaintNet:
        return WithReader<TFPReaderPaintDotNet>(path);
    case RasterRoute::OpenRaster:
        return WithReader<TFPReaderOpenRaster>(path);
    case RasterRoute::Phoxo:
        return WithReader<TBGRAReaderOXO>(path);
    case RasterRoute::Imaging:
        return TRasterPicture{std::make_shared<TBGRABitmap>(LoadImagingImage(path)), nullptr};
    case RasterRoute::Nothing:
        return std::nullopt;
    case RasterRoute::Wmf:
        if (std::optional<TBGRABitmap> rendered = RenderWmfFile(FileNameOnDisk(path)))
            return TRasterPicture{std::make_shared<TBGRABitmap>(std::move(*rendered)), nullptr};
        return std::nullopt;
    case RasterRoute::ByContent:
        break;
    }
    return ByContent(path);
}

bool RasterLoaderSkips(const QString &path)
{
    return RouteOf(UpperCaseExtension(path)) == RasterRoute::Nothing;
}

std::optional<TRasterPicture> DecodeRasterPreview(const QString &path, QSize box)
{
    if (RouteOf(UpperCaseExtension(path)) != RasterRoute::ByContent)
        return DecodeRasterFile(path);
    const std::string fileName = FileNameOnDisk(path);
    TFileStream file(fileName, TFileMode::fmOpenRead);
    const std::unique_ptr<TFPCustomImageReader> reader =
        CreateImageFormatReader(GuessImageFormat(&file, FileNameExtension(fileName)));
    if (auto *jpeg = dynamic_cast<JpegReaderSettings *>(reader.get())) {
        jpeg->CoverBoxWidth = box.width();
        jpeg->CoverBoxHeight = box.height();
    }
    TRasterPicture picture;
    TUniversalDrawer::LoadFromStream(*picture.still, file, *reader, {loBmpAutoOpaque});
    return picture;
}
