// Saving TBGRAAnimatedGif as GIF, animated PNG or a still picture of its composition.
#include "BGRAAnimatedGif.h"

#include "BGRADrawing.h"
#include "Exceptions.h"
#include "FPWritePNG.h"
#include "ImageFormatDetection.h"
#include "SafeFileWriter.h"
#include "UniversalDrawer.h"

#include <algorithm>
#include <cmath>

namespace {

// True when any pixel is neither fully transparent nor fully opaque; a bitmap with no pixels gives
// false. This decides whether GIF's single transparent index, or APNG's "over" blend, can
// reproduce a frame's draw mode exactly.
bool HasPartialAlpha(const TBGRABitmap &bitmap)
{
    return std::any_of(bitmap.Data(), bitmap.Data() + bitmap.PixelCount(),
                       [](TBGRAPixel p) { return p.alpha != 0 && p.alpha != 255; });
}

// Throws unless the frame can be written as GIF. dmSetExceptTransparent always passes. dmSet
// passes only for frame 0. dmLinearBlend passes for frame 0, or for a frame without
// half-transparent pixels. Every other mode throws.
void RequireGifDrawMode(const TGifSubImage &frame, size_t index)
{
    switch (frame.DrawMode) {
    case TDrawMode::dmSetExceptTransparent:
        return;
    case TDrawMode::dmSet:
        if (index == 0)
            return;
        break;
    case TDrawMode::dmLinearBlend:
        // Without half-transparent pixels, blending is the same as GIF's transparent index.
        if (index == 0 || !HasPartialAlpha(*frame.Image))
            return;
        break;
    default:
        break;
    }
    throw Exception("Draw mode not supported by GIF");
}

// APNG stores a delay as a fraction of 16-bit numerator and denominator; long delays give up
// precision rather than wrapping around.
void SetApngDelay(TPNGFrameToWrite &record, int32_t delayMs)
{
    // Worked examples: 2500 ms is written as 2500/1000. 70000 ms does not fit 16 bits, so it falls
    // to hundredths. 700000 ms needs seconds.
    if (delayMs <= 65535) {
        record.DelayNum = static_cast<uint16_t>(delayMs);
        record.DelayDen = 1000;
        return;
    }
    // Example: 70000 ms gives lround(7000.0) = 7000, written as 7000/100.
    const long hundredths = std::lround(delayMs / 10.0);
    if (hundredths <= 65535) {
        record.DelayNum = static_cast<uint16_t>(hundredths);
        record.DelayDen = 100;
        return;
    }
    // Example: 700000 ms gives 70000 hundredths, which is too many, so it is written as 700/1.
    // Anything beyond 65535 seconds is capped there.
    record.DelayNum = static_cast<uint16_t>(std::min(std::lround(delayMs / 1000.0), 65535L));
    record.DelayDen = 1;
}

// Maps disposal to the APNG dispose_op values: 0 none, 1 background (clear the frame's region to
// transparent), 2 previous. dmErase and dmEraseArea both become 1. dmKeep and any other mode
// become 0.
uint8_t ApngDisposeOp(TDisposeMode mode)
{
    switch (mode) {
    case TDisposeMode::dmErase:
    case TDisposeMode::dmEraseArea:
        return 1;
    case TDisposeMode::dmRestore:
        return 2;
    default:
        return 0;
    }
}

// APNG's "over" skips fully transparent pixels and replaces with opaque ones, so it also stands
// for dmSetExceptTransparent as long as no pixel is half transparent (every GIF frame).
uint8_t ApngBlendOp(const TGifSubImage &frame)
{
    // Blend op 1 is APNG "over" and 0 is "source", which replaces the whole frame rectangle. A
    // dmSetExceptTransparent frame with half-transparent pixels would be mixed with what lies
    // under it by "over", so it gets "source". dmSet and unlisted modes also get "source".
    switch (frame.DrawMode) {
    case TDrawMode::dmLinearBlend:
    case TDrawMode::dmDrawWithTransparency:
        return 1;
    case TDrawMode::dmSetExceptTransparent:
        return HasPartialAlpha(*frame.Image) ? 0 : 1;
    default:
        return 0;
    }
}

// Bitmap copies that keep the source's resolution and extra values.
std::unique_ptr<TBGRABitmap> ScreenSizedCopy(const TGifSubImage &frame, int width, int height)
{
    // Resizing and filling drop the copied pixels. Only the frame's own pixels are then set at its
    // position. Example: a 10x10 frame at (5,5) on a 100x80 screen gives a 100x80 bitmap that is
    // transparent except for columns and rows 5..14.
    auto copy = std::make_unique<TBGRABitmap>(*frame.Image);
    copy->SetSize(width, height);
    copy->Fill(BGRAPixelTransparent);
    PutImage(*copy, frame.Position.X, frame.Position.Y, *frame.Image, TDrawMode::dmSet);
    return copy;
}

// Each pixel becomes the reduced palette's colour at its dithered index. The loop stops at the
// shorter of the pixel count and the index list, so a short list leaves the remaining pixels
// unchanged.
void Dither(TBGRABitmap &bitmap, const TBGRACustomColorQuantizer &quantizer, TDitheringAlgorithm dithering)
{
    const std::vector<uint8_t> indices = quantizer.GetDitheredBitmapIndexedData(dithering, bitmap);
    const TBGRAPalette &palette = quantizer.ReducedPalette();
    for (size_t i = 0; i < bitmap.PixelCount() && i < indices.size(); ++i)
        bitmap.Data()[i] = palette.Color(indices[i]);
}

} // namespace

// Records point either at the animation's own frame bitmaps or at bitmaps owned here, so a record
// is usable only while this object and the animation's frames live. `transparent` turns true when
// any frame has transparent pixels, and it chooses whether the writer stores alpha.
struct TBGRAAnimatedGif::ApngFrames {
    std::vector<TPNGFrameToWrite> records;
    std::vector<std::unique_ptr<TBGRABitmap>> ownedBitmaps;
    bool transparent = false;

    // The returned reference stays valid when the vector grows or the struct is moved, because
    // only the unique_ptr moves, not the bitmap it owns.
    const TBGRABitmap &Keep(std::unique_ptr<TBGRABitmap> bitmap)
    {
        ownedBitmaps.push_back(std::move(bitmap));
        return *ownedBitmaps.back();
    }
};

void TBGRAAnimatedGif::CheckSaveFormat(TBGRAImageFormat format) const
{
    // The frame and size checks apply to every format; only GIF goes on to check draw modes. The
    // index is passed so the first frame gets the looser rules.
    if (frames_.empty())
        throw Exception("No frame defined");
    if (width_ == 0 || height_ == 0)
        throw Exception("Image of zero size");
    if (format != ifGif)
        return;
    // Every disposal has a GIF counterpart: dmEraseArea is GIF's own "restore to background".
    for (size_t i = 0; i < frames_.size(); ++i)
        RequireGifDrawMode(frames_[i], i);
}

void TBGRAAnimatedGif::SaveToFile(const std::string &fileName)
{
    // A name whose extension is not recognised is saved as GIF.
    TBGRAImageFormat format = ImageFormatFromExtension(fileName);
    if (format == ifUnknown)
        format = ifGif;
    // Checking comes before WriteFileAtomically, so content the format cannot hold throws before
    // any file is opened.
    CheckSaveFormat(format);
    WriteFileAtomically(fileName, [&](TStream &file) { SaveToStreamAs(file, format); });
}

void TBGRAAnimatedGif::SaveToStream(TStream &stream)
{
    // This class always writes GIF here, whatever name the stream has; TBGRAAnimatedPng overrides
    // this to write APNG.
    SaveToStreamAs(stream, ifGif);
}

void TBGRAAnimatedPng::SaveToStream(TStream &stream)
{
    SaveToStreamAs(stream, ifPng);
}

void TBGRAAnimatedGif::SaveToStreamAs(TStream &stream, TBGRAImageFormat format)
{
    // ifPng takes the true-colour path without a quantizer and never passes through WriteInFormat.
    // ifGif is quantized with Floyd–Steinberg. Any other format gets a still of the composition as
    // rendered up to the clock.
    if (format == ifPng) {
        WriteApngTrueColour(stream);
    } else if (format == ifGif) {
        WriteInFormat(stream, BGRAColorQuantizerFactory, TDitheringAlgorithm::daFloydSteinberg, ifGif);
    } else {
        // The still is encoded into memory first, so a failing encoder throws before anything
        // reaches `stream`.
        TMemoryStream still;
        TUniversalDrawer::SaveToStreamInFormat(ComposedBitmap(), still, format);
        stream.WriteBuffer(still.Memory(), still.Size());
    }
}

void TBGRAAnimatedGif::WriteInFormat(TStream &stream, const TColorQuantizerFactory &quantizer,
                                     TDitheringAlgorithm dithering, TBGRAImageFormat format)
{
    // Only GIF and PNG are encoded here. Here ifPng means the palette APNG encoder, which requires
    // a quantizer, unlike SaveToStreamAs's true-colour path.
    if (format == ifPng)
        EncodeApng(stream, quantizer, dithering);
    else if (format == ifGif)
        EncodeGif(stream, quantizer, dithering);
    else
        throw Exception("Unhandled image format (" + ExtensionOfImageFormat(format) + ")");
}

void TBGRAAnimatedGif::EncodeGif(TStream &stream, const TColorQuantizerFactory &quantizer,
                                 TDitheringAlgorithm dithering)
{
    // Checked again because this public virtual method can be called without SaveToFile's check.
    // The screen, background, loop count and frames are passed on in one GIF data record.
    CheckSaveFormat(ifGif);
    TGIFData data;
    data.Width = width_;
    data.Height = height_;
    data.AspectRatio = aspectRatio_;
    data.BackgroundColor = BackgroundColor;
    data.LoopCount = LoopCount;
    data.Images = frames_;
    SaveGifData(stream, data, quantizer, dithering);
}

TBGRAAnimatedGif::ApngFrames TBGRAAnimatedGif::PrepareApngFrames(const TBGRACustomColorQuantizer *quantizer,
                                                                 TDitheringAlgorithm dithering) const
{
    // One record is built per frame: its delay, its dispose and blend ops, then the bitmap and
    // rectangle actually written.
    ApngFrames result;
    const TRect screen{0, 0, width_, height_};
    for (size_t i = 0; i < frames_.size(); ++i) {
        const TGifSubImage &frame = frames_[i];
        result.transparent = result.transparent || frame.Image->HasTransparentPixels();
        TPNGFrameToWrite record;
        SetApngDelay(record, frame.DelayMs);
        record.DisposeOp = ApngDisposeOp(frame.DisposeMode);
        record.BlendOp = ApngBlendOp(frame);
        // An APNG frame lies inside the screen; the first one covers it.
        TRect area{frame.Position.X, frame.Position.Y, frame.Position.X + frame.Image->Width(),
                   frame.Position.Y + frame.Image->Height()};
        // `empty` catches frames of zero width or height, which APNG cannot store.
        const bool fitsScreen = area.Left >= 0 && area.Top >= 0 && area.Right <= width_ && area.Bottom <= height_;
        const bool empty = area.Right <= area.Left || area.Bottom <= area.Top;
        const TBGRABitmap *bitmap = frame.Image.get();
        // Example: a 50x50 first frame at (10,10) on a 100x100 screen is not the screen. It is
        // written as a 100x100 transparent copy, with the frame at (10,10), at offset 0,0.
        if (i == 0 && !(area == screen)) {
            bitmap = &result.Keep(ScreenSizedCopy(frame, width_, height_));
            area = screen;
        } else if (!fitsScreen || empty) {
            area = {std::clamp(area.Left, 0, width_), std::clamp(area.Top, 0, height_),
                    std::clamp(area.Right, 0, width_), std::clamp(area.Bottom, 0, height_)};
            // Example: a frame placed entirely at x >= width clamps to zero width. It becomes a
            // 1x1 transparent bitmap at 0,0.
            if (area.Right <= area.Left || area.Bottom <= area.Top) {
                // Nothing of the frame shows: a transparent pixel blended over changes nothing.
                area = {0, 0, 1, 1};
                record.BlendOp = 1;
            }
            auto part = std::make_unique<TBGRABitmap>(*frame.Image);
            part->SetSize(area.Right - area.Left, area.Bottom - area.Top);
            part->Fill(BGRAPixelTransparent);
            PutImage(*part, frame.Position.X - area.Left, frame.Position.Y - area.Top, *frame.Image, TDrawMode::dmSet);
            bitmap = &result.Keep(std::move(part));
        }
        // Dithering works on a copy, so the animation's own frame bitmaps stay unchanged. With a
        // quantizer, every record gets its own bitmap, even when no clipping was needed.
        if (quantizer) {
            auto dithered = std::make_unique<TBGRABitmap>(*bitmap);
            Dither(*dithered, *quantizer, dithering);
            bitmap = &result.Keep(std::move(dithered));
        }
        // All four values are non-negative here, because the area either fits the screen, is the
        // screen, or was clamped into it.
        record.XOffset = static_cast<uint32_t>(area.Left);
        record.YOffset = static_cast<uint32_t>(area.Top);
        record.Width = static_cast<uint32_t>(area.Right - area.Left);
        record.Height = static_cast<uint32_t>(area.Bottom - area.Top);
        record.Image = bitmap;
        result.records.push_back(record);
    }
    return result;
}

void TBGRAAnimatedGif::WriteApngTrueColour(TStream &stream)
{
    CheckSaveFormat(ifPng);
    // No quantizer is passed, so records point at frame bitmaps or at the screen-sized and clipped
    // copies, in full colour.
    const ApngFrames frames = PrepareApngFrames(nullptr, TDitheringAlgorithm::daNearestNeighbor);
    TBGRAWriterPNG writer;
    writer.UseAlpha = frames.transparent;
    TMemoryStream animation;
    // front() exists because CheckSaveFormat throws when there are no frames. The writer takes the
    // first record's bitmap as its main image through a non-const pointer.
    auto *first = const_cast<TFPCustomImage *>(frames.records.front().Image);
    writer.WriteAnimation(&animation, first, frames.records, LoopCount);
    stream.WriteBuffer(animation.Memory(), animation.Size());
}

void TBGRAAnimatedGif::EncodeApng(TStream &stream, const TColorQuantizerFactory &quantizer,
                                  TDitheringAlgorithm dithering)
{
    CheckSaveFormat(ifPng);
    // The factory is needed to build the single reduced palette, so its absence throws before
    // anything is written.
    if (!quantizer)
        throw EColorQuantizerMissing();
    std::unique_ptr<TBGRACustomColorQuantizer> reducer;
    {
        // Colours are gathered from every pixel of every frame, so all frames share one reduced
        // palette of at most 256 colours. The block frees the gathered list before frames are
        // prepared.
        TBGRAPalette colors;
        for (const TGifSubImage &frame : frames_)
            for (size_t i = 0; i < frame.Image->PixelCount(); ++i)
                colors.AddColor(frame.Image->Data()[i]);
        reducer = quantizer(colors, false, 256);
    }
    const ApngFrames frames = PrepareApngFrames(reducer.get(), dithering);
    TBGRAWriterPNG writer;
    writer.UseAlpha = frames.transparent;
    // The writer gets the same reduced palette the dithering used, so each dithered pixel matches
    // an entry.
    TFPPalette palette;
    for (const TBGRAPixel &color : reducer->ReducedPalette().Colors())
        palette.Add(BGRAToFPColor(color));
    writer.Palette = palette;
    TMemoryStream animation;
    auto *first = const_cast<TFPCustomImage *>(frames.records.front().Image);
    writer.WriteAnimation(&animation, first, frames.records, LoopCount);
    stream.WriteBuffer(animation.Memory(), animation.Size());
}
