// Pieces shared by the benchmarks: the pictures they decode are made here, in memory, so the
// repository holds no large files.
#pragma once

#include "BGRABitmap.h"
#include "Streams.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Photo-like content: smooth shading, hard edges and sensor-like noise, so encoders choose a mix
// of filters and codes and the compressed size is realistic. `channels` is 3 (RGB) or 4 (RGBA).
Bytes MakePhotoPixels(int width, int height, int channels);

TMemoryStream MemoryStreamOf(const Bytes &file);

// Decodes once untimed, then once per iteration. A process's first decode pays for first touches that later
// ones do not (fresh pages from the allocator, tables made on first use); untimed, they no longer count against
// whichever case happens to run first.
template <class Decode> void TimeDecodes(benchmark::State &state, Decode decode)
{
    decode();
    for (auto _ : state)
        decode();
}

// One of the program's readers into a new bitmap, as the viewer's loader calls it, set up by `configure`.
template <class Reader>
void DecodeWithOurReader(benchmark::State &state, const Bytes &file,
                         const std::function<void(Reader &)> &configure = {})
{
    TMemoryStream stream = MemoryStreamOf(file);
    TimeDecodes(state, [&] {
        stream.SetPosition(0);
        TBGRABitmap bitmap;
        Reader reader;
        if (configure)
            configure(reader);
        reader.ReadImage(&stream, &bitmap);
        benchmark::DoNotOptimize(bitmap.Data());
    });
}

// The whole load of the viewer: format guessed from the content, reader, transparent pixels cleared.
void LoadThroughUniversalDrawer(benchmark::State &state, const Bytes &file);

// The application that text and widgets need, made on first use: offscreen, and with the tests' pinned
// fonts, so ours and librsvg shape the same faces (fontconfig reads its file once, so it is set before
// either renderer starts).
void StartBenchApplication();

// Benchmarks are named "picture/decoder"; decoders whose name starts with "ours" are the program's.
void RegisterPngAndJpegBenchmarks();
void RegisterGifBenchmarks();
void RegisterTiffBenchmarks();
// Whole SVG drawings, read by content through the registered reader (RegisterSvgFormat first).
void RegisterSvgDrawingBenchmarks();
