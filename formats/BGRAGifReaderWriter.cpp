/*
 * Adapts the GIF animation classes to the image registry's single-picture reader and writer.
 * Reading builds an animation limited to one frame and copies its composed bitmap into the target
 * image. Writing wraps the image in a one-frame animation and saves it with the registered
 * quantizer factory and Floyd–Steinberg dithering. RegisterAnimatedPictureFormats installs both,
 * along with the animated GIF and PNG picture classes.
 */
#include "BGRAGifReaderWriter.h"

#include "BGRAAnimatedGif.h"
#include "ImageFormatRegistry.h"
#include "PictureFormats.h"

#include <algorithm>
#include <array>

void TBGRAReaderGIF::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    const auto animation = TBGRAAnimatedGif::CreateWithStream(&stream, 1);
    const TBGRABitmap &composed = animation->ComposedBitmap();
    image.SetSize(composed.Width(), composed.Height());
    // A TBGRABitmap target takes all pixels in one copy; any other image gets them one by one
    // through SetColor.
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image)) {
        std::copy(composed.Data(), composed.Data() + composed.PixelCount(), bitmap->Data());
        return;
    }
    for (int y = 0; y < composed.Height(); ++y)
        for (int x = 0; x < composed.Width(); ++x)
            image.SetColor(x, y, BGRAToFPColor(composed.ScanLine(y)[x]));
}

bool TBGRAReaderGIF::ProbeImageData(TStream &stream)
{
    // The guard puts the stream back, so probing leaves it unchanged; only the three signature
    // letters decide, and a read error counts as no match.
    StreamPositionGuard guard(stream);
    try {
        std::array<uint8_t, 6> signature{};
        stream.Read(signature.data(), signature.size());
        return signature[0] == 'G' && signature[1] == 'I' && signature[2] == 'F';
    } catch (const std::exception &) {
        return false;
    }
}

void TBGRAWriterGIF::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(image.Width(), image.Height());
    animation.AddFrame(image, 0, 0, 0, TDisposeMode::dmErase, false, TDrawMode::dmSetExceptTransparent);
    try {
        animation.WriteInFormat(stream, BGRAColorQuantizerFactory, TDitheringAlgorithm::daFloydSteinberg, ifGif);
    } catch (const EColorQuantizerMissing &) {
        // A missing quantizer is raised again with a message telling how to set the factory.
        throw EColorQuantizerMissing(
            "Please define the color quantizer factory. You can do that with the following statements: Uses "
            "BGRAPalette, BGRAColorQuantization; BGRAColorQuantizerFactory:= TBGRAColorQuantizer;");
    }
}

void RegisterAnimatedPictureFormats()
{
    RegisterImageReader(ifGif, ReaderFactoryOf<TBGRAReaderGIF>());
    RegisterImageWriter(ifGif, WriterFactoryOf<TBGRAWriterGIF>());
    RegisterPictureFileFormat("gif", "Animated GIF", [] { return std::make_unique<TBGRAAnimatedGif>(); });
    RegisterPictureFileFormat("apng", "Animated PNG", [] { return std::make_unique<TBGRAAnimatedPng>(); });
}
