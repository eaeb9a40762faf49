/*
 * Reads the bytes as a PNG, then decodes up to the first four frames the reader reports, each into
 * its own bitmap. Exception is a valid outcome.
 */
#include "BGRABitmap.h"
#include "BGRAReadPng.h"
#include "Exceptions.h"
#include "RegisterFormats.h"
#include "Streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImageFormats(), true);
    (void)registered;
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    // Rewinds after the write so that the read starts at the first byte.
    stream.SetPosition(0);
    TBGRAReaderPNG reader;
    TBGRABitmap bitmap;
    try {
        reader.ReadImage(&stream, &bitmap);
        for (int i = 0; i < reader.FrameCount() && i < 4; ++i) {
            TBGRABitmap frame;
            reader.DecodeFrame(i, frame);
        }
    } catch (const Exception &) {
    }
    return 0;
}
