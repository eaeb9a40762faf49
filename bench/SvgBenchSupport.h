// Drawing an SVG text with our reader and with librsvg, the same way for every SVG benchmark.
#pragma once

#include "BGRABitmap.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <span>
#include <string>

std::span<const uint8_t> BytesOf(const std::string &text);

// Parsed into the document and drawn stretched into a side x side picture.
TBGRABitmap DrawWithOurs(const std::string &drawing, int side);
void DrawOurs(benchmark::State &state, const std::string &drawing, int side);

// Qt's raster engine hands fills to its thread pool, and librsvg may use threads of its own: a
// drawing benchmark measures the processor time of the whole process, in milliseconds, and runs as
// many times as its wall time asks. Applied as benchmark->Apply(MeasureEveryThread).
void MeasureEveryThread(benchmark::internal::Benchmark *benchmark);

// Read only, then read and drawn at side x side; an error skips the benchmark with librsvg's message.
void ReadLibrsvg(benchmark::State &state, const std::string &drawing);
void DrawLibrsvg(benchmark::State &state, const std::string &drawing, int side);
