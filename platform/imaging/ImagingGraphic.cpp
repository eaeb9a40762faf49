/*
 * Keeps a picture as a 32-bit ARGB QImage and moves pictures in and out of it through the kit's
 * file formats. Loading finds a format by content through TSingleImage, converts what was decoded
 * to A8R8G8B8 and hands the pixel buffer over to the QImage. Saving copies the QImage back into a
 * kit image and writes it with the format registered for SaveExtension. The registration functions
 * bind the kit's extensions to the picture-format registry. Every change to the pixels or the
 * transparency flag calls NotifyChanged.
 */
#include "ImagingGraphic.h"

#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingFileFormat.h"
#include "PictureFormats.h"

#include <QPainter>
#include <cstring>
#include <utility>
#include <vector>

using namespace Imaging;

namespace {

// The registry's text for content no reader knows.
constexpr const char *UnknownFormatMessage = "The image format is unknown.";

[[noreturn]] void RaiseNoCompatibleFormat(const TImageData &image)
{
    RaiseImaging(Format("Cannot find compatible bitmap format for image %s",
                        {Format("%dx%d %s", {image.Width, image.Height, PixelFormatInfo(image.Format).Name})}));
}

QImage ToQImage(const TImageData &argb, bool opaque)
{
    QImage image(argb.Width, argb.Height, QImage::Format_ARGB32);
    // Qt gives a null image when it cannot allocate; that is reported as the no-compatible-format
    // error.
    if (image.isNull())
        RaiseNoCompatibleFormat(argb);
    for (int y = 0; y < argb.Height; ++y) {
        uchar *row = image.scanLine(y);
        std::memcpy(row, argb.Row(y), argb.RowBytes());
        // Byte 3 of each four-byte pixel is overwritten with 255, so whatever the X8 byte held
        // shows as fully opaque.
        if (opaque)
            for (int x = 0; x < argb.Width; ++x)
                row[4 * x + 3] = 255;
    }
    return image;
}

// The picture's own pixels become the QImage's, which frees them with itself: no second copy of
// a large picture exists at the hand-over.
QImage AdoptAsQImage(TImageData &argb)
{
    if (argb.Format == ifX8R8G8B8)
        for (size_t at = 3; at < argb.Bits.size(); at += 4)
            argb.Bits[at] = 255;
    // The vector moves to the heap and the QImage's cleanup function deletes it when the image
    // data is freed.
    auto *pixels = new std::vector<uint8_t>(std::move(argb.Bits));
    // Width and height are taken before the record is released, for the QImage and for the error.
    const int width = argb.Width, height = argb.Height;
    ReleaseImage(argb);
    // The stride of width * 4 bytes matches the tightly packed rows of the adopted buffer.
    QImage image(
        pixels->data(), width, height, static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32,
        [](void *owned) { delete static_cast<std::vector<uint8_t> *>(owned); }, pixels);
    if (image.isNull()) {
        delete pixels;
        // The record is already released, so the error describes the picture from the saved size.
        RaiseNoCompatibleFormat(TImageData{width, height, ifA8R8G8B8, 0, {}, {}});
    }
    return image;
}

} // namespace

void TImagingGraphic::SetWidth(int value)
{
    Resize(value, GetHeight());
}

void TImagingGraphic::SetHeight(int value)
{
    Resize(GetWidth(), value);
}

// New pixels are transparent; the picture keeps its top left corner.
void TImagingGraphic::Resize(int width, int height)
{
    // An unchanged size returns without NotifyChanged.
    if (width == GetWidth() && height == GetHeight())
        return;
    QImage resized(width, height, QImage::Format_ARGB32);
    resized.fill(Qt::transparent);
    // Drawn at the origin: growing leaves transparent pixels right and below, shrinking cuts those
    // sides off.
    QPainter(&resized).drawImage(0, 0, pixels_);
    pixels_ = resized;
    NotifyChanged();
}

void TImagingGraphic::SetTransparent(bool value)
{
    transparent_ = value;
    NotifyChanged();
}

std::string TImagingGraphic::GetFileExtensions() const
{
    const TImageFileFormat *format = FindImageFileFormatByExt(SaveExtension());
    std::string extensions;
    if (format)
        for (const std::string &extension : format->Extensions())
            extensions += (extensions.empty() ? "" : ";") + extension;
    return extensions;
}

void TImagingGraphic::LoadFromFile(const std::string &fileName)
{
    // Read whole, so decoders never reach the disk byte by byte.
    TMemoryStream memory;
    {
        // The inner block closes the file before decoding starts.
        TFileStream file(fileName, TFileMode::fmOpenRead);
        memory.Bytes() = file.ReadAll();
    }
    LoadFromStreamNamed(memory, &fileName);
}

void TImagingGraphic::LoadFromStream(TStream &stream)
{
    LoadFromStreamNamed(stream, nullptr);
}

void TImagingGraphic::LoadFromStreamNamed(TStream &stream, const std::string *fileName)
{
    TSingleImage single;
    bool loaded = false;
    try {
        loaded = single.LoadFromStream(stream);
    } catch (const EImagingTooLarge &error) {
        // The stream is the file read into memory: its address would tell the user nothing.
        if (!fileName)
            throw;
        throw EImagingTooLarge(Format("The picture in \"%s\" is too large to open: %d x %d pixels.",
                                      {*fileName, error.Width, error.Height}),
                               error.Width, error.Height);
    }
    // Three outcomes: no format accepted raises the unknown-format text; a format that declined is
    // named with the file name when there is one, else with the stream's address.
    if (!loaded) {
        if (!single.Chosen)
            throw EImagingError(UnknownFormatMessage);
        const std::string &name = single.Chosen->Name();
        if (fileName)
            RaiseImaging(Format("File \"%s\" is not valid image in \"%s\" format.", {*fileName, name}));
        RaiseImaging(Format("Stream %s does not contain valid image in \"%s\" format.", {AddressText(&stream), name}));
    }
    AssignFromImage(std::move(single.Image));
    loadedExtension_ = single.Chosen->FirstExtension();
}

void TImagingGraphic::AssignFromImage(const TImageData &image)
{
    if (!TestImage(image))
        return;
    // 32-bit ARGB and XRGB are copied directly. Other formats are copied and passed to the rvalue
    // overload, which converts the copy and adopts it.
    if (image.Format == ifA8R8G8B8 || image.Format == ifX8R8G8B8) {
        pixels_ = ToQImage(image, image.Format == ifX8R8G8B8);
        NotifyChanged();
        return;
    }
    TImageData converted = image;
    AssignFromImage(std::move(converted));
}

void TImagingGraphic::AssignFromImage(TImageData &&image)
{
    if (!TestImage(image))
        return;
    if (image.Format != ifA8R8G8B8 && image.Format != ifX8R8G8B8) {
        // The description is taken before conversion so the error names the original format.
        const TImageData described{image.Width, image.Height, image.Format, 0, {}, {}};
        if (!ConvertPixelFormat(image, ifA8R8G8B8))
            RaiseNoCompatibleFormat(described);
    }
    pixels_ = AdoptAsQImage(image);
    NotifyChanged();
}

TImageData TImagingGraphic::ToImage() const
{
    TImageData image;
    // A failed allocation returns the empty image rather than raising.
    if (!AllocateImage(GetWidth(), GetHeight(), ifA8R8G8B8, image))
        return image;
    for (int y = 0; y < GetHeight(); ++y)
        std::memcpy(image.Row(y), pixels_.constScanLine(y), image.RowBytes());
    return image;
}

void TImagingGraphic::AssignTo(TBGRABitmap &bitmap) const
{
    // The pixels are built in a separate bitmap and swapped in at the end, so `bitmap` is left
    // unchanged if construction throws.
    TBGRABitmap copy(GetWidth(), GetHeight());
    for (int y = 0; y < GetHeight(); ++y) {
        const uchar *in = pixels_.constScanLine(y);
        TBGRAPixel *out = copy.ScanLine(y);
        for (int x = 0; x < GetWidth(); ++x, in += 4)
            out[x] = TBGRAPixel{in[2], in[1], in[0], in[3]};
    }
    bitmap.Swap(copy);
}

void TImagingGraphic::SaveToStream(TStream &stream)
{
    TImageFileFormat *format = FindImageFileFormatByExt(SaveExtension());
    if (!format)
        RaiseImaging(Format("No image format is registered for the extension \"%s\".", {SaveExtension()}));
    TDynImageDataArray images{ToImage()};
    // Index 0 writes exactly one image, even in a multi-image format.
    format->SaveToStream(stream, images, 0);
}

void TImagingGraphic::Assign(const TGraphic &source)
{
    const auto *other = dynamic_cast<const TImagingGraphic *>(&source);
    if (!other) {
        TGraphic::Assign(source);
        return;
    }
    // The QImage copy shares the pixel data through Qt's implicit sharing, so later changes to
    // either graphic detach it.
    pixels_ = other->pixels_;
    transparent_ = other->transparent_;
    loadedExtension_ = other->loadedExtension_;
    NotifyChanged();
}

void TImagingGraphic::DrawInRect(QPainter &canvas, const QRect &rect)
{
    if (!pixels_.isNull())
        canvas.drawImage(rect, pixels_);
}

void RegisterImagingGraphicAllInOne()
{
    const auto &formats = FileFormats();
    // Formats are walked from the last registered to the first, the same order
    // FindImageFileFormatByExt uses.
    for (auto format = formats.rbegin(); format != formats.rend(); ++format)
        for (const std::string &extension : (*format)->Extensions())
            RegisterPictureFileFormat(extension, "Imaging Graphic AllInOne",
                                      [] { return std::make_unique<TImagingGraphic>(); });
}

void RegisterImagingGraphicClass(const std::string &extension, GraphicFactory create)
{
    const TImageFileFormat *format = FindImageFileFormatByExt(extension);
    // An extension no format lists registers nothing and gives no error.
    if (!format)
        return;
    // Every extension of the found format gets the class, not only the one passed in.
    for (const std::string &own : format->Extensions())
        RegisterPictureFileFormat(own, format->Name(), create);
}
