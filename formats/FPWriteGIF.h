#pragma once

#include "FPImageHandlers.h"

#include <array>
#include <cstdint>

// Writes one picture as a single-frame GIF89a file with one global colour table: exact when the
// picture has at most 255 entries, else reduced by an octree. Fully transparent pixels share one
// reserved table entry that the file declares transparent.
class TFPWriterGIF : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;

private:
    // Everything before the image data: header, screen, colour table, control extension, image descriptor.
    void WriteHeaders(TStream &stream, int width, int height) const;

    // Table entries as red | green << 8 | blue << 16. Entries past the count are written as
    // they are, so an octree table rounded up keeps what an earlier write left there.
    std::array<uint32_t, 256> colorTable_{};
    int colorCount_ = 0;
    int transparentIndex_ = -1;
};

// Adds the writer to the image-handler list as "GIF Graphics" for "gif".
void RegisterGifWriter();
