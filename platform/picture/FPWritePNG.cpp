/*
 * Encodes a still picture through libpng, or hands over to the animation path while WriteAnimation
 * has frames pending. The still path picks RGB or RGBA at 8 or 16 bits per sample and creates the
 * libpng structures with callbacks. These keep the first error message in a PngSession and send
 * output to the stream. Encode runs under setjmp, and the structures are freed before any failure
 * becomes an exception.
 */
#include "FPWritePNG.h"

#include "Exceptions.h"
#include "ImageRows.h"

#include <csetjmp>
#include <memory>
#include <png.h>
#include <vector>

namespace {

// libpng reports a fatal error by longjmp to the frame that called setjmp; that frame
// holds no object with a destructor, and everything it needs afterwards lives in the session.
struct PngSession {
    TStream *stream = nullptr;
    // Holds the first message only, so a stream error text outlives the generic libpng message
    // that follows it.
    std::string error;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto *session = static_cast<PngSession *>(png_get_error_ptr(png));
    if (session->error.empty())
        session->error = message;
    // Jumps back into Encode's setjmp with a nonzero value, so Encode returns false.
    png_longjmp(png, 1);
}

// Warnings are ignored and never stop the write.
void OnPngWarning(png_structp, png_const_charp)
{
}

// A stream failure becomes a libpng error, raised outside the catch block.
void WriteToStream(png_structp png, png_bytep data, png_size_t length)
{
    auto *session = static_cast<PngSession *>(png_get_io_ptr(png));
    bool failed = false;
    // The exception object is destroyed before png_error jumps away; jumping out of the catch
    // block itself would skip its cleanup.
    try {
        session->stream->WriteBuffer(data, static_cast<int64_t>(length));
    } catch (const std::exception &e) {
        session->error = e.what();
        failed = true;
    }
    if (failed)
        png_error(png, "write failed");
}

// Nothing is buffered here, so flushing has nothing to do.
void FlushStream(png_structp)
{
}

struct PngLayout {
    int width;
    int height;
    int bitDepth;
    int colorType;
    size_t rowBytes;
};

using RowFiller = void (*)(void *context, int y, png_bytep row) noexcept;

bool Encode(PngSession &session, const PngLayout &layout, RowFiller fill, void *context, png_bytep row)
{
    // Any libpng error raised in the steps below returns here and makes Encode report false.
    if (setjmp(png_jmpbuf(session.png)))
        return false;
    png_set_write_fn(session.png, &session, WriteToStream, FlushStream);
    png_set_IHDR(session.png, session.info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(session.png, session.info);
    for (int y = 0; y < layout.height; ++y) {
        fill(context, y, row);
        png_write_row(session.png, row);
    }
    png_write_end(session.png, session.info);
    return true;
}

struct RowContext {
    const TFPCustomImage *image;
    SourceRows *rows;
    bool alpha;
};

void Fill8BitRow(void *context, int y, png_bytep row) noexcept
{
    auto &c = *static_cast<RowContext *>(context);
    PackRedGreenBlue(c.rows->Row(y), c.rows->Width(), c.alpha, row);
}

// Samples come from the image's 16-bit colours, not the 8-bit rows, and are written big-endian:
// 0x1234 becomes 0x12, 0x34.
void Fill16BitRow(void *context, int y, png_bytep row) noexcept
{
    auto &c = *static_cast<RowContext *>(context);
    auto put = [&row](uint16_t v) {
        *row++ = static_cast<png_byte>(v >> 8);
        *row++ = static_cast<png_byte>(v & 0xFF);
    };
    for (int x = 0; x < c.image->Width(); ++x) {
        const TFPColor color = c.image->GetColor(x, y);
        put(color.red);
        put(color.green);
        put(color.blue);
        if (c.alpha)
            put(color.alpha);
    }
}

} // namespace

void TFPWriterPNG::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    // pendingFrames_ is set only while WriteAnimation is running.
    if (pendingFrames_)
        WritePendingAnimation(stream, image);
    else
        WriteStill(stream, image);
}

void TFPWriterPNG::WriteStill(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "PNG");
    SourceRows rows(image);
    // Alpha is stored only when enabled and some pixel is not opaque.
    const bool alpha = UseAlpha && rows.HasTransparentPixels();
    const int channels = alpha ? 4 : 3;
    const int bytesPerSample = SixteenBitSamples ? 2 : 1;
    // Row size example: width 10 with alpha at 16 bits gives 10 * 4 * 2 = 80 bytes.
    const PngLayout layout{image.Width(), image.Height(), 8 * bytesPerSample,
                           alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                           static_cast<size_t>(image.Width()) * channels * bytesPerSample};
    std::vector<png_byte> row(layout.rowBytes);
    RowContext context{&image, &rows, alpha};

    PngSession session;
    session.stream = &stream;
    session.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, OnPngError, OnPngWarning);
    if (!session.png)
        throw FPImageException("PNG error: cannot create the encoder");
    session.info = png_create_info_struct(session.png);
    // Encode runs only when the info struct was created.
    const bool written =
        session.info && Encode(session, layout, SixteenBitSamples ? Fill16BitRow : Fill8BitRow, &context, row.data());
    // Freed on both outcomes before throwing, so no libpng memory outlives the call.
    png_destroy_write_struct(&session.png, &session.info);
    if (!written)
        throw FPImageException("PNG error: " + (session.error.empty() ? std::string("out of memory") : session.error));
}
