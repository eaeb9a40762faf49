#pragma once

#include "FPReadPCX.h"
#include "ReadAheadBuffer.h"

#include <memory>

// PCX pictures of 1, 4, 8, 24 and 32 bits (red, green, blue and alpha planes), raw or run-length encoded.
class TBGRAReaderPCX : public TFPReaderPCX {
protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    void FillRowBuffer(int row, TStream &stream) override;
    void StoreRowPixels(int row, TFPCustomImage &image) override;

private:
    void ApplyResolution(TFPCustomImage &image) const;

    std::unique_ptr<ReadAheadBuffer> input_;
};
