#include "JpegCompressor.h"

#include <csetjmp>
#include <cstdlib>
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

// The libjpeg session, kept free of C++ objects so that a longjmp out of libjpeg skips no destructor.
bool Compress(JpegSession &session, const JpegCompressSettings &settings, JpegRowFiller fill, void *context,
              JSAMPLE *row, unsigned char **output, unsigned long *outputSize)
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
    info.input_components = settings.inputComponents;
    info.in_color_space = settings.inputComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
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

// Owns the buffer libjpeg's memory destination allocates with malloc.
struct MallocBuffer {
    unsigned char *data = nullptr;
    unsigned long size = 0;
    ~MallocBuffer() { std::free(data); }
};

} // namespace

bool CompressJpeg(const JpegCompressSettings &settings, JpegRowFiller fill, void *context, std::vector<uint8_t> &output,
                  std::string &message)
{
    std::vector<JSAMPLE> row(static_cast<size_t>(settings.width) * static_cast<size_t>(settings.inputComponents));
    MallocBuffer buffer;
    auto session = std::make_unique<JpegSession>();
    if (!Compress(*session, settings, fill, context, row.data(), &buffer.data, &buffer.size)) {
        message = session->message;
        return false;
    }
    output.assign(buffer.data, buffer.data + buffer.size);
    return true;
}
