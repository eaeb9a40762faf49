// Large PNG and JPEG pictures decoded by the program's readers, by libpng, libspng and libjpeg-turbo.
// Every decoder produces 8-bit RGBA into a freshly allocated picture, as the viewer needs it.
#include "BGRAReadJpeg.h"
#include "BGRAReadPng.h"
#include "BenchSupport.h"
#include "Exceptions.h"

#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <spng.h>
#include <stdexcept>

namespace {

// 4000 x 3000 is 12 million pixels, 48,000,000 bytes once decoded to RGBA.
constexpr int Width = 4000;
constexpr int Height = 3000;

Bytes MakePixels(int channels)
{
    return MakePhotoPixels(Width, Height, channels);
}

// Encodes the generated pixels with libpng into an in-memory file.
Bytes EncodePng(int channels, bool interlaced)
{
    const Bytes pixels = MakePixels(channels);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on an error, which is turned into an exception.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("libpng failed");
    // The write callback appends each block libpng emits to the Bytes vector passed as the io
    // pointer; no flush function is given.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto *target = static_cast<Bytes *>(png_get_io_ptr(p));
            target->insert(target->end(), data, data + size);
        },
        nullptr);
    // 8-bit samples, RGB or RGBA by channel count, and Adam7 interlacing only when asked for,
    // which is the third picture.
    png_set_IHDR(png, info, Width, Height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Row pointers into the pixel buffer; the cast is needed because libpng's row type is
    // non-const.
    std::vector<png_bytep> rows(Height);
    for (int y = 0; y < Height; ++y)
        rows[y] = const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * Width * channels);
    png_set_rows(png, info, rows.data());
    // With the rows already attached, png_write_png writes the whole image in one call,
    // untransformed.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Encodes the 3-channel pixels as a JPEG at quality 90 with libjpeg's defaults.
Bytes EncodeJpeg()
{
    const Bytes pixels = MakePixels(3);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the output buffer itself, which is why it is copied out and
    // released with std::free below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = Width;
    info.image_height = Height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One scanline per call; next_scanline advances until all 3000 rows are written.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(info.next_scanline) * Width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

// A 1024 x 1024 grey progressive picture of 10,000 DC scans with a byte of coded data each: every scan
// walks all the blocks. Ours refuses it once past its scan limit; libjpeg-turbo reads every scan.
Bytes EncodeManyScanJpeg()
{
    constexpr int Side = 1024;
    Bytes out{0xFF, 0xD8};
    // Writes a marker with its big-endian length, which counts the body plus the two length bytes;
    // a 6-byte body gives length 8, stored as 0, 8.
    const auto marker = [&](uint8_t code, Bytes body) {
        const size_t length = body.size() + 2;
        out.insert(out.end(), {0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        out.insert(out.end(), body.begin(), body.end());
    };
    Bytes quantization(65, 1);
    quantization[0] = 0;
    marker(0xDB, quantization);
    // Side >> 8 and Side & 255 split 1024 into its two bytes, 4 and 0, for both height and width.
    marker(0xC2, {8, Side >> 8, Side & 255, Side >> 8, Side & 255, 1, 1, 0x11, 0});
    Bytes huffman(18, 0);
    huffman[1] = 1;
    marker(0xC4, huffman);
    for (int scan = 0; scan < 10000; ++scan) {
        marker(0xDA, {1, 1, 0x00, 0, 0, 0x00});
        out.push_back(0);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

const Bytes &Picture(int index)
{
    // Index 0 is RGB PNG, 1 RGBA PNG, 2 interlaced RGB PNG, 3 JPEG and 4 the many-scan JPEG; all
    // five are encoded together on the first call.
    static const Bytes pictures[] = {EncodePng(3, false), EncodePng(4, false), EncodePng(3, true), EncodeJpeg(),
                                     EncodeManyScanJpeg()};
    return pictures[index];
}

const char *PictureName(int index)
{
    // Names cover indices 0 to 3, and registration asks only for 0 to 2.
    static const char *names[] = {"png_rgb", "png_rgba", "png_rgb_interlaced", "jpeg"};
    return names[index];
}

// A read cursor over a Bytes vector, handed to libpng as its io pointer.
struct MemoryReader {
    const Bytes *bytes;
    size_t position;
};

void DecodeWithLibpng(benchmark::State &state, int picture)
{
    const Bytes &file = Picture(picture);
    TimeDecodes(state, [&] {
        MemoryReader source{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
            throw std::runtime_error("libpng failed");
        // Copies the requested bytes from the cursor and advances it; libpng asks for the file in
        // order.
        png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t size) {
            auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(p));
            std::memcpy(data, reader->bytes->data() + reader->position, size);
            reader->position += size;
        });
        png_read_info(png, info);
        // Expansion turns palette, low-depth grey and transparency chunks into 8-bit samples, the
        // filler adds an opaque alpha after RGB, and interlace handling lets png_read_image undo
        // Adam7; update_info applies these before the rows are read.
        png_set_expand(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // Sized for 4 bytes a pixel whatever the file holds, since the transforms above always
        // yield RGBA.
        Bytes pixels(static_cast<size_t>(Width) * Height * 4);
        std::vector<png_bytep> rows(Height);
        for (int y = 0; y < Height; ++y)
            rows[y] = pixels.data() + static_cast<size_t>(y) * Width * 4;
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    });
}

void DecodeWithSpng(benchmark::State &state, int picture)
{
    const Bytes &file = Picture(picture);
    TimeDecodes(state, [&] {
        spng_ctx *context = spng_ctx_new(0);
        spng_set_png_buffer(context, file.data(), file.size());
        size_t size = 0;
        // Asks spng for the RGBA8 size, 48,000,000 bytes here, before allocating the output.
        spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size);
        Bytes pixels(size);
        if (spng_decode_image(context, pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0)
            throw std::runtime_error("spng failed");
        spng_ctx_free(context);
        benchmark::DoNotOptimize(pixels.data());
    });
}

// The whole picture, or with `scaleDenominator` above 1 the reduced decode an explorer preview makes.
void DecodeWithLibjpegTurbo(benchmark::State &state, int picture, unsigned scaleDenominator)
{
    const Bytes &file = Picture(picture);
    TimeDecodes(state, [&] {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        // Warnings and trace messages are dropped instead of printed, so no output reaches the
        // timed loop.
        error.emit_message = [](j_common_ptr, int) {};
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        // JCS_EXT_RGBA is libjpeg-turbo's extension that writes 4 bytes a pixel, matching the
        // other decoders.
        info.out_color_space = JCS_EXT_RGBA;
        // A denominator of 8 makes libjpeg decode at 1/8 scale, 500 x 375 for this picture; 1
        // decodes it whole.
        info.scale_denom = scaleDenominator;
        jpeg_start_decompress(&info);
        // Sized from output_width and output_height after start_decompress, which already reflect
        // the scale.
        Bytes pixels(static_cast<size_t>(info.output_width) * info.output_height * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    });
}

} // namespace

void RegisterPngAndJpegBenchmarks()
{
    // The first three pictures are the PNGs; each gets four benchmarks, two through our code and
    // two through the libraries.
    for (int picture = 0; picture < 3; ++picture) {
        const std::string name = PictureName(picture);
        benchmark::RegisterBenchmark((name + "/ours").c_str(), [picture](benchmark::State &state) {
            DecodeWithOurReader<TBGRAReaderPNG>(state, Picture(picture));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/ours-loader").c_str(), [picture](benchmark::State &state) {
            LoadThroughUniversalDrawer(state, Picture(picture));
        })->Unit(benchmark::kMillisecond);
        // The trailing argument is forwarded to the function, so the same decoder runs on each
        // picture index.
        benchmark::RegisterBenchmark((name + "/libpng").c_str(), DecodeWithLibpng, picture)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/libspng").c_str(), DecodeWithSpng, picture)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("jpeg/ours", [](benchmark::State &state) {
        DecodeWithOurReader<TBGRAReaderJpeg>(state, Picture(3));
    })->Unit(benchmark::kMillisecond);
    // Index 3 at full scale, the counterpart of jpeg/ours.
    benchmark::RegisterBenchmark("jpeg/libjpeg-turbo", DecodeWithLibjpegTurbo, 3, 1u)->Unit(benchmark::kMillisecond);
    // The explorer's preview box: the reader picks libjpeg's 1/8 scale, the smallest that covers it.
    benchmark::RegisterBenchmark("jpeg_preview/ours", [](benchmark::State &state) {
        DecodeWithOurReader<TBGRAReaderJpeg>(state, Picture(3), [](TBGRAReaderJpeg &reader) {
            // A 400 x 300 box; 1/8 scale gives 500 x 375, which still covers it.
            reader.CoverBoxWidth = 400;
            reader.CoverBoxHeight = 300;
        });
    })->Unit(benchmark::kMillisecond);
    // The same 1/8 scale decoded directly by libjpeg-turbo, for comparison with our preview read.
    benchmark::RegisterBenchmark("jpeg_preview/libjpeg-turbo", DecodeWithLibjpegTurbo, 3, 8u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_10000_scans/ours", [](benchmark::State &state) {
        // The stream is built once; each decode rewinds it to the start.
        TMemoryStream stream = MemoryStreamOf(Picture(4));
        TimeDecodes(state, [&] {
            stream.SetPosition(0);
            TBGRABitmap bitmap;
            // Only FPImageException is caught, so any other error still ends the benchmark.
            try {
                TBGRAReaderJpeg().ReadImage(&stream, &bitmap);
            } catch (const FPImageException &) {
                // Refused past the scan limit, after the scans below it were read.
            }
        });
    })->Unit(benchmark::kMillisecond);
    // The many-scan picture at full scale, where libjpeg-turbo reads every scan.
    benchmark::RegisterBenchmark("jpeg_10000_scans/libjpeg-turbo", DecodeWithLibjpegTurbo, 4, 1u)
        ->Unit(benchmark::kMillisecond);
}
