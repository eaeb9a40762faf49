#pragma once

#include "FPImageHandlers.h"

#include <cstdint>
#include <string>
#include <vector>

// Truevision TGA: header, ID, colour map and the order of the rows. Readers built on it
// decode each stored row through FillRowBuffer and StoreRowPixels.
class TFPReaderTarga : public TFPCustomImageReader {
public:
    static constexpr int HeaderSize = 18;

    struct TargaHeader {
        uint8_t IdLength = 0;
        uint8_t ColorMapType = 0;
        uint8_t ImageType = 0;
        // The index of the colour map's first entry: pixels name entries by index, counted from 0.
        uint16_t ColorMapOrigin = 0;
        uint16_t ColorMapLength = 0;
        uint8_t ColorMapEntrySize = 0;
        uint16_t Width = 0;
        uint16_t Height = 0;
        uint8_t PixelSize = 0;
        uint8_t Descriptor = 0;
    };

protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;

    virtual void FillRowBuffer(int row, TStream &stream) = 0;
    virtual void StoreRowPixels(int row, TFPCustomImage &image) = 0;

    TargaHeader header_;
    int imageType_ = 0; // without the run-length offset of 8
    bool compressed_ = false;
    int alphaBits_ = 0;
    bool topDown_ = false;
    int pixelBytes_ = 0;
    std::vector<uint8_t> rowBuffer_;
    std::vector<TFPColor> palette_;

private:
    static TargaHeader ReadHeader(TStream &stream);
    std::string ReadId(TStream &stream) const;
    void ReadColorMap(TStream &stream);
    void RequireRowData(TStream &stream) const;
};
