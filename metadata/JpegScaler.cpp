#include "JpegScaler.h"

#include "CheckedSize.h"
#include "Exceptions.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return; it
// jumps back to the caller, which then raises with the library's message.
struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JumpOnError(j_common_ptr info)
{
    auto *error = reinterpret_cast<JpegErrorManager *>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Damaged data the library can still read is no reason to write to the console.
void IgnoreWarning(j_common_ptr)
{
}

void InstallErrorManager(jpeg_error_mgr *&slot, JpegErrorManager &error)
{
    slot = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOnError;
    error.manager.output_message = IgnoreWarning;
}

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // 3 bytes per pixel, rows top to bottom
};

// Decodes with libjpeg's DCT scaling to the smallest size that is still at least
// `wantedLongSide` on the longer side, which saves most of the work for thumbnails.
// The output buffer is sized only after the header fixed the scaled size.
bool Decode(const std::vector<uint8_t> &jpeg, int wantedLongSide, RgbPicture &picture, std::string &message)
{
    jpeg_decompress_struct info{};
    JpegErrorManager error{};
    InstallErrorManager(info.err, error);
    if (setjmp(error.jump)) {
        message = error.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    const unsigned longSide = std::max(info.image_width, info.image_height);
    info.scale_num = 8;
    info.scale_denom = 8;
    for (unsigned denominator : {64u, 32u, 16u}) {
        if (longSide * 8 / denominator >= static_cast<unsigned>(wantedLongSide)) {
            info.scale_denom = denominator;
            break;
        }
    }
    jpeg_calc_output_dimensions(&info);
    try {
        CheckedSize::RequireImageSize(info.output_width, info.output_height);
        picture.pixels.assign(CheckedSize::Multiply(info.output_width, info.output_height, 3, UINT64_MAX / 2), 0);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.pixels.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Each target pixel averages the source pixels its area covers (at least one).
RgbPicture Stretch(const RgbPicture &source, int width, int height)
{
    RgbPicture target;
    target.width = width;
    target.height = height;
    target.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const auto span = [](int index, int targetSize, int sourceSize) {
        const int first = static_cast<int>(int64_t{index} * sourceSize / targetSize);
        const int last = static_cast<int>(int64_t{index + 1} * sourceSize / targetSize);
        return std::pair{first, std::max(first + 1, last)};
    };
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1] = span(y, height, source.height);
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1] = span(x, width, source.width);
            uint64_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += source.pixels[(static_cast<size_t>(sy) * source.width + sx) * 3 + c];
            const uint64_t count = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
            for (int c = 0; c < 3; ++c)
                target.pixels[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return target;
}

// The buffer belongs to the caller, so its value stays defined after a jump back here.
bool Compress(const RgbPicture &picture, unsigned char **buffer, unsigned long *bufferSize, std::string &message)
{
    jpeg_compress_struct info{};
    JpegErrorManager error{};
    InstallErrorManager(info.err, error);
    if (setjmp(error.jump)) {
        message = error.message;
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, bufferSize);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(picture.pixels.data() +
                                        static_cast<size_t>(info.next_scanline) * info.image_width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::vector<uint8_t> Encode(const RgbPicture &picture)
{
    unsigned char *buffer = nullptr;
    unsigned long bufferSize = 0;
    std::string message;
    const bool compressed = Compress(picture, &buffer, &bufferSize, message);
    std::vector<uint8_t> bytes;
    if (compressed)
        bytes.assign(buffer, buffer + bufferSize);
    std::free(buffer);
    if (!compressed)
        throw FPImageException(message);
    return bytes;
}

} // namespace

std::vector<uint8_t> ScaleJpegBytes(const std::vector<uint8_t> &jpeg, int size)
{
    size = std::max(size, 1);
    CheckedSize::RequireImageSize(size, size);
    RgbPicture decoded;
    std::string message;
    if (!Decode(jpeg, size, decoded, message))
        throw FPImageException(message);
    const double longSide = std::max(decoded.width, decoded.height);
    const int width = std::max(1, static_cast<int>(std::lround(decoded.width * size / longSide)));
    const int height = std::max(1, static_cast<int>(std::lround(decoded.height * size / longSide)));
    return Encode(Stretch(decoded, width, height));
}
