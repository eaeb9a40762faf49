// GLib's headers name a field "signals", which Qt defines as a word of its own: they come first.
#include <librsvg/rsvg.h>

#include "SvgBenchSupport.h"

#include "BGRASVG.h"

namespace {

// Reports librsvg's message when there is a GError, else the given text, and frees the error,
// which the caller hands over here; callers return from their loop right after it.
void SkipWithLibrsvgError(benchmark::State &state, GError *error, const char *otherwise)
{
    state.SkipWithError(error ? error->message : otherwise);
    if (error)
        g_error_free(error);
}

// Without libxml2's limits, which refuse drawings of many megabytes of picture data: our reader
// has no such limit on a drawing either.
RsvgHandle *LibrsvgHandle(benchmark::State &state, const std::string &drawing)
{
    // The memory stream reads the string's bytes without copying them and with no destroy
    // callback, so the string must stay alive until the synchronous read below has finished.
    GInputStream *stream = g_memory_input_stream_new_from_data(drawing.data(), gssize(drawing.size()), nullptr);
    GError *error = nullptr;
    RsvgHandle *handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAG_UNLIMITED, nullptr, &error);
    g_object_unref(stream);
    // On failure the benchmark is already skipped, and the null handle tells callers to leave
    // their timing loop.
    if (!handle)
        SkipWithLibrsvgError(state, error, "librsvg could not read the drawing");
    return handle;
}

} // namespace

void MeasureEveryThread(benchmark::internal::Benchmark *benchmark)
{
    benchmark->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

std::span<const uint8_t> BytesOf(const std::string &text)
{
    // The span borrows the string's buffer, so it is valid only while that string lives unchanged.
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

TBGRABitmap DrawWithOurs(const std::string &drawing, int side)
{
    TBGRASVG svg;
    svg.ParseBytes(BytesOf(drawing), "stream:");
    TBGRABitmap picture(side, side);
    Canvas2D canvas(picture);
    svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, side, side);
    return picture;
}

void DrawOurs(benchmark::State &state, const std::string &drawing, int side)
{
    for (auto _ : state) {
        // Each round parses and draws again from the text, so the time covers reading as well as
        // drawing.
        TBGRABitmap picture = DrawWithOurs(drawing, side);
        benchmark::DoNotOptimize(picture.Data());
    }
}

void ReadLibrsvg(benchmark::State &state, const std::string &drawing)
{
    for (auto _ : state) {
        // The handle is made inside every round, so each round times a full read.
        RsvgHandle *handle = LibrsvgHandle(state, drawing);
        if (!handle)
            return;
        g_object_unref(handle);
    }
}

void DrawLibrsvg(benchmark::State &state, const std::string &drawing, int side)
{
    for (auto _ : state) {
        RsvgHandle *handle = LibrsvgHandle(state, drawing);
        if (!handle)
            return;
        // A new surface is made each round, as ours makes a new picture per call, so both times
        // include allocating the target.
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t *cr = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, double(side), double(side)};
        GError *error = nullptr;
        const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
        // The surface, context and handle are released before returning, on success and on failure
        // alike.
        if (!drawn)
            SkipWithLibrsvgError(state, error, "librsvg could not draw the drawing");
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        g_object_unref(handle);
        if (!drawn)
            return;
    }
}
