#include "FPWriteJPEG.h"

#include "BGRABitmap.h"
#include "Exceptions.h"
#include "ImageRows.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <jpeglib.h>
#include <memory>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return; it jumps
// back to the one frame that called setjmp, and that frame holds no object with a destructor.
// The session lives outside that frame, so its state is still valid after the jump.
struct JpegSession {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    auto *session = static_cast<JpegSession *>(info->client_data);
    session->errors.format_message(info, session->message);
    std::longjmp(session->jump, 1);
}

void IgnoreMessage(j_common_ptr)
{
}

struct JpegSettings {
    int width;
    int height;
    int quality;
    bool progressive;
    bool grayScale;
    UINT8 densityUnit;
    UINT16 densityX;
    UINT16 densityY;
};

// Fills an RGB row for line y; must not throw, since it runs between libjpeg calls.
using RowFiller = void (*)(void *context, int y, JSAMPLE *row) noexcept;

// The libjpeg session, kept free of C++ objects so that a longjmp out of libjpeg skips no destructor.
bool Compress(JpegSession &session, const JpegSettings &settings, RowFiller fill, void *context, JSAMPLE *row,
              unsigned char **output, unsigned long *outputSize)
{
    jpeg_compress_struct &info = session.info;
    info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = JumpOnError;
    session.errors.output_message = IgnoreMessage;
    info.client_data = &session;
    if (setjmp(session.jump)) {
        jpeg_destroy_compress(&session.info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, output, outputSize);
    info.image_width = static_cast<JDIMENSION>(settings.width);
    info.image_height = static_cast<JDIMENSION>(settings.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.quality, TRUE);
    if (settings.grayScale)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    if (settings.progressive)
        jpeg_simple_progression(&info);
    info.write_JFIF_header = TRUE;
    info.density_unit = settings.densityUnit;
    info.X_density = settings.densityX;
    info.Y_density = settings.densityY;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        fill(context, static_cast<int>(info.next_scanline), row);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

void FillRgbRow(void *context, int y, JSAMPLE *row) noexcept
{
    auto &source = *static_cast<SourceRows *>(context);
    PackRedGreenBlue(source.Row(y), source.Width(), false, row);
}

UINT16 DensityValue(double resolution)
{
    return static_cast<UINT16>(std::clamp(std::lround(resolution), 1L, 65535L));
}

void SetDensity(const TFPCustomImage &image, JpegSettings &settings)
{
    settings.densityUnit = 0;
    settings.densityX = settings.densityY = 1;
    const auto *bitmap = dynamic_cast<const TBGRABitmap *>(&image);
    if (!bitmap)
        return;
    switch (bitmap->ResolutionUnit) {
    case TResolutionUnit::ruPixelsPerInch:
        settings.densityUnit = 1;
        break;
    case TResolutionUnit::ruPixelsPerCentimeter:
        settings.densityUnit = 2;
        break;
    case TResolutionUnit::ruNone:
        break;
    }
    settings.densityX = DensityValue(bitmap->ResolutionX);
    settings.densityY = DensityValue(bitmap->ResolutionY);
}

// Owns the buffer libjpeg's memory destination allocates with malloc.
struct MallocBuffer {
    unsigned char *data = nullptr;
    unsigned long size = 0;
    ~MallocBuffer() { std::free(data); }
};

} // namespace

void TFPWriterJPEG::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "JPEG");
    if (image.Width() > JPEG_MAX_DIMENSION || image.Height() > JPEG_MAX_DIMENSION)
        throw FPImageException("Image is too large for JPEG");
    JpegSettings settings{};
    settings.width = image.Width();
    settings.height = image.Height();
    settings.quality = std::clamp(CompressionQuality, 1, 100);
    settings.progressive = ProgressiveEncoding;
    settings.grayScale = GrayScale;
    SetDensity(image, settings);

    SourceRows source(image);
    std::vector<JSAMPLE> row(static_cast<size_t>(image.Width()) * 3);
    MallocBuffer output;
    auto session = std::make_unique<JpegSession>();
    if (!Compress(*session, settings, FillRgbRow, &source, row.data(), &output.data, &output.size))
        throw FPImageException(std::string("JPEG error: ") + session->message);
    stream.WriteBuffer(output.data, static_cast<int64_t>(output.size));
}
