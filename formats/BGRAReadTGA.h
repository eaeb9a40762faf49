#pragma once

#include "BGRABitmap.h"
#include "FPReadTarga.h"
#include "ReadAheadBuffer.h"

#include <array>
#include <vector>

// Targa pictures: colour-mapped, true-colour and grey, raw or run-length encoded; rows are
// written straight into the bitmap's memory.
class TBGRAReaderTarga : public TFPReaderTarga {
protected:
    void FillRowBuffer(int row, TStream &stream) override;
    void StoreRowPixels(int row, TFPCustomImage &image) override;

private:
    // False for combinations of image type and pixel size that store nothing.
    bool DecodeRow(TBGRAPixel *out) const;
    // The colour-map entry a colour-mapped pixel names.
    TBGRAPixel MapEntry(uint32_t index) const;
    TBGRAPixel PaletteEntry(uint32_t index) const;

    // Run-length state; packets run on from one row into the next.
    int rawLeft_ = 0;
    int repeatsLeft_ = 0;
    std::array<uint8_t, 4> currentPixel_{};
    std::vector<TBGRAPixel> scratchRow_;
};
