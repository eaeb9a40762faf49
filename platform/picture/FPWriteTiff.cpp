/*
 * Encodes a picture as TIFF through libtiff, with libtiff's reads, writes and seeks sent to a
 * TStream by C callbacks that turn every C++ exception into libtiff's error values. All callbacks
 * share one TiffTarget, which keeps the first libtiff error message and the first exception a
 * stream write threw. InternalWrite opens libtiff on that target and writes one directory of 8-bit
 * RGB or RGBA scanlines. It closes the handle and only then rethrows the stored write exception or
 * raises an FPImageException carrying libtiff's message.
 */
#include "FPWriteTiff.h"

#include "Exceptions.h"
#include "ImageRows.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <tiffio.h>
#include <vector>

namespace {

// libtiff talks to the stream and reports errors through these callbacks; none lets a
// C++ exception cross libtiff's C frames.
struct TiffTarget {
    TStream *stream;
    std::string error;
    // A failed write is raised as the stream raised it, naming the file and the system's reason, once libtiff
    // has returned: libtiff's own report of it names neither.
    std::exception_ptr writeFailure;
};

TiffTarget &TargetOf(thandle_t handle)
{
    return *static_cast<TiffTarget *>(handle);
}

// A stream exception becomes -1, which libtiff takes as a failed read.
tmsize_t ReadProc(thandle_t handle, void *buffer, tmsize_t size)
{
    try {
        return static_cast<tmsize_t>(TargetOf(handle).stream->Read(buffer, size));
    } catch (const std::exception &) {
        return -1;
    }
}

tmsize_t WriteProc(thandle_t handle, void *buffer, tmsize_t size)
{
    TiffTarget &target = TargetOf(handle);
    try {
        target.stream->WriteBuffer(buffer, size);
        return size;
    } catch (const std::exception &) {
        // Only the first exception is kept, so the one rethrown later is the earliest write
        // failure.
        if (!target.writeFailure)
            target.writeFailure = std::current_exception();
        return -1;
    }
}

// Converts the C whence codes to an absolute stream position and returns the new position. For
// example, SEEK_CUR with offset 8 at position 100 moves to 108 and returns 108. An unknown whence
// or a stream exception gives (toff_t)-1, libtiff's seek failure.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    TStream &stream = *TargetOf(handle).stream;
    try {
        const auto signedOffset = static_cast<int64_t>(offset);
        switch (whence) {
        case SEEK_SET:
            stream.SetPosition(signedOffset);
            break;
        case SEEK_CUR:
            stream.SetPosition(stream.Position() + signedOffset);
            break;
        case SEEK_END:
            stream.SetPosition(stream.Size() + signedOffset);
            break;
        default:
            return static_cast<toff_t>(-1);
        }
        return static_cast<toff_t>(stream.Position());
    } catch (const std::exception &) {
        return static_cast<toff_t>(-1);
    }
}

// Closing the TIFF leaves the stream open; the caller owns it.
int CloseProc(thandle_t)
{
    return 0;
}

// A failing Size reports 0 instead of throwing into libtiff.
toff_t SizeProc(thandle_t handle)
{
    try {
        return static_cast<toff_t>(TargetOf(handle).stream->Size());
    } catch (const std::exception &) {
        return 0;
    }
}

// Returning 0 tells libtiff the file cannot be memory-mapped, so it works through the read and
// seek callbacks.
int MapProc(thandle_t, void **, toff_t *)
{
    return 0;
}
void UnmapProc(thandle_t, void *, toff_t)
{
}

// Keeps only the first error, prefixed with the module name or "TIFF"; vsnprintf cuts the text at
// 511 characters. Returning 1 marks the error as handled by this handler.
int OnTiffError(TIFF *, void *userData, const char *module, const char *format, va_list args)
{
    auto &target = *static_cast<TiffTarget *>(userData);
    if (target.error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        target.error = std::string(module ? module : "TIFF") + ": " + text;
    }
    return 1;
}

// Warnings are dropped and do not make the write fail.
int IgnoreTiffWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// Frees the open options on every path out of InternalWrite, exceptions included.
struct TiffOptions {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    ~TiffOptions() { TIFFOpenOptionsFree(options); }
};

// Closes the TIFF if an exception leaves InternalWrite before its explicit close.
struct TiffHandle {
    TIFF *tiff;
    ~TiffHandle()
    {
        if (tiff)
            TIFFClose(tiff);
    }
};

// Sets the tags, then writes each row as one scanline and finishes the directory; false when a
// scanline or the directory fails. TIFFDefaultStripSize with 0 lets libtiff choose the rows per
// strip. A width of 100 with alpha gives a 400-byte line.
bool WriteStrips(TIFF *tiff, SourceRows &rows, bool alpha)
{
    const int width = rows.Width();
    const uint16_t samples = alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(rows.Height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Marks the fourth sample as alpha that is not premultiplied into the colour samples.
    if (alpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));

    std::vector<uint8_t> line(static_cast<size_t>(width) * samples);
    // Rows go in increasing order, as libtiff needs for scanline writing with compression.
    for (int y = 0; y < rows.Height(); ++y) {
        PackRedGreenBlue(rows.Row(y), width, alpha, line.data());
        if (TIFFWriteScanline(tiff, line.data(), static_cast<uint32_t>(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tiff) != 0;
}

} // namespace

void TFPWriterTiff::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "TIFF");
    SourceRows rows(image);
    const bool alpha = rows.HasTransparentPixels();

    // The target is declared before the handle, so it outlives every callback made while the
    // handle closes.
    TiffTarget target{&stream, {}, {}};
    TiffOptions options;
    TIFFOpenOptionsSetErrorHandlerExtR(options.options, OnTiffError, &target);
    TIFFOpenOptionsSetWarningHandlerExtR(options.options, IgnoreTiffWarning, nullptr);
    TiffHandle handle{TIFFClientOpenExt("stream", "w", &target, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                        MapProc, UnmapProc, options.options)};
    // A null handle means the open failed; the error handler has then normally recorded why.
    bool written = handle.tiff && WriteStrips(handle.tiff, rows, alpha);
    // The explicit close comes before the checks because TIFFClose flushes the last data through
    // WriteProc, which can still fail. Clearing the pointer keeps the destructor from closing it a
    // second time.
    if (handle.tiff) {
        TIFFClose(handle.tiff);
        handle.tiff = nullptr;
    }
    // A stream failure is raised ahead of libtiff's message because it carries the stream's own
    // exception.
    if (target.writeFailure)
        std::rethrow_exception(target.writeFailure);
    if (!written || !target.error.empty())
        throw FPImageException("TIFF error: " + (target.error.empty() ? std::string("cannot write") : target.error));
}
