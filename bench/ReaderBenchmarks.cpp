// Large PNG and JPEG pictures decoded by the program's readers, by libpng, libspng and libjpeg-turbo.
// Every decoder produces 8-bit RGBA into a freshly allocated picture, as the viewer needs it.
#include "BGRABitmap.h"
#include "BGRAReadJpeg.h"
#include "BGRAReadPng.h"
#include "Streams.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <random>
#include <spng.h>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// 4000 x 3000 pixels, 48,000,000 bytes at 4 channels.
constexpr int Width = 4000;
constexpr int Height = 3000;

// Photo-like content: smooth shading, hard edges and sensor-like noise, so the encoders
// choose a mix of filters and the compressed size is realistic.
Bytes MakePixels(int channels)
{
    Bytes pixels(static_cast<size_t>(Width) * Height * channels);
    // A fixed seed, so every run and every encoder get the same noise and the compressed sizes
    // stay comparable.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t *p = pixels.data() + (static_cast<size_t>(y) * Width + x) * channels;
            // Shade stays between 0.1 and 0.9, varying slowly with both x and y.
            const double shade = 0.5 + 0.4 * std::sin(x / 170.0) * std::cos(y / 230.0);
            // Blocks of 300 x 250 pixels, one diagonal in three raised; the top-left block has (0
            // + 0) % 3 = 0 and is raised.
            const bool edge = ((x / 300) + (y / 250)) % 3 == 0;
            for (int c = 0; c < 3; ++c) {
                // Channel c is scaled by 0.6, 0.8 or 1.0; for shade 0.5, c = 2, an edge and no
                // noise: 127 + 40 = 167.
                const int v = static_cast<int>(255 * shade * (0.6 + 0.2 * c)) + (edge ? 40 : 0) + noise(random);
                p[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
            if (channels == 4)
                p[3] = static_cast<uint8_t>(x * 255 / Width);
        }
    return pixels;
}

// Encodes the generated pixels with libpng into an in-memory file, RGB or RGBA, optionally
// Adam7-interlaced.
Bytes EncodePng(int channels, bool interlaced)
{
    const Bytes pixels = MakePixels(channels);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on an error, which is turned into an exception.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("libpng failed");
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto *target = static_cast<Bytes *>(png_get_io_ptr(p));
            target->insert(target->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, Width, Height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(Height);
    for (int y = 0; y < Height; ++y)
        rows[y] = const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * Width * channels);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Encodes the 3-channel pixels as a quality-90 JPEG in a buffer libjpeg allocates and std::free
// releases.
Bytes EncodeJpeg()
{
    const Bytes pixels = MakePixels(3);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = Width;
    info.image_height = Height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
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

const Bytes &Picture(int index)
{
    // All four pictures are encoded together on the first call and kept for the rest of the run.
    static const Bytes pictures[] = {EncodePng(3, false), EncodePng(4, false), EncodePng(3, true), EncodeJpeg()};
    return pictures[index];
}

const char *PictureName(int index)
{
    static const char *names[] = {"png_rgb", "png_rgba", "png_rgb_interlaced", "jpeg"};
    return names[index];
}

// One of the program's readers into a new bitmap, as the viewer loads a file.
template <class Reader> void DecodeWithOurReader(benchmark::State &state, int pictureIndex)
{
    const Bytes &file = Picture(pictureIndex);
    TMemoryStream stream;
    // The file is copied into the stream once, outside the timed loop.
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    for (auto _ : state) {
        // Rewinds before each decode; a fresh bitmap and reader each time put their construction
        // in the timing.
        stream.SetPosition(0);
        TBGRABitmap bitmap;
        Reader reader;
        reader.ReadImage(&stream, &bitmap);
        benchmark::DoNotOptimize(bitmap.Data());
    }
    // Labels the result with the picture name, since the benchmark name alone does not tell the
    // PNG variants apart.
    state.SetLabel(PictureName(pictureIndex));
}

void DecodeWithOurPngReader(benchmark::State &state)
{
    // range(0) comes from DenseRange(0, 2) below and picks one of the three PNGs.
    DecodeWithOurReader<TBGRAReaderPNG>(state, static_cast<int>(state.range(0)));
}

struct MemoryReader {
    const Bytes *bytes;
    size_t position;
};

void DecodeWithLibpng(benchmark::State &state)
{
    const Bytes &file = Picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MemoryReader source{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
            throw std::runtime_error("libpng failed");
        // Copies the requested bytes from the cursor and advances it, reading the file in order.
        png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t size) {
            auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(p));
            std::memcpy(data, reader->bytes->data() + reader->position, size);
            reader->position += size;
        });
        png_read_info(png, info);
        // Expands palette and low-depth grey to 8 bits, adds an opaque alpha after RGB and undoes
        // Adam7, so every PNG decodes to RGBA.
        png_set_expand(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // Sized for 4 bytes a pixel whatever the file holds, matching the transforms above.
        Bytes pixels(static_cast<size_t>(Width) * Height * 4);
        std::vector<png_bytep> rows(Height);
        for (int y = 0; y < Height; ++y)
            rows[y] = pixels.data() + static_cast<size_t>(y) * Width * 4;
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(PictureName(static_cast<int>(state.range(0))));
}

void DecodeWithSpng(benchmark::State &state)
{
    const Bytes &file = Picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        spng_ctx *context = spng_ctx_new(0);
        spng_set_png_buffer(context, file.data(), file.size());
        size_t size = 0;
        // Asks spng for the RGBA8 size before allocating, 48,000,000 bytes here.
        spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size);
        Bytes pixels(size);
        if (spng_decode_image(context, pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0)
            throw std::runtime_error("spng failed");
        spng_ctx_free(context);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(PictureName(static_cast<int>(state.range(0))));
}

void DecodeWithOurJpegReader(benchmark::State &state)
{
    // Index 3 is the only JPEG.
    DecodeWithOurReader<TBGRAReaderJpeg>(state, 3);
}

void DecodeWithLibjpegTurbo(benchmark::State &state)
{
    const Bytes &file = Picture(3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        // JCS_EXT_RGBA is libjpeg-turbo's extension that writes 4 bytes a pixel; no scale is set,
        // so it decodes the whole picture.
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        Bytes pixels(static_cast<size_t>(info.output_width) * info.output_height * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// DenseRange(0, 2) runs the benchmark with arguments 0, 1 and 2, one run per PNG.
BENCHMARK(DecodeWithOurPngReader)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWithLibpng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWithSpng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWithOurJpegReader)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWithLibjpegTurbo)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main for the benchmark binary, which runs every benchmark registered above.
BENCHMARK_MAIN();
