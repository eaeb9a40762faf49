#pragma once

#include "FPImageHandlers.h"
#include "LayeredBitmap.h"

#include <cstdint>
#include <string>

// A PhoXo document (.oxo): a little-endian block file with the canvas size and a stack of layers
// stored like Windows device-independent bitmaps (rows bottom first).
class TBGRAPhoxoDocument : public TBGRALayeredBitmap {
public:
    TBGRAPhoxoDocument();
    // CreateWithSize.
    TBGRAPhoxoDocument(int width, int height);

    std::string MimeType() const { return "image/phoxo"; }
    void LoadFromFile(const std::string &fileName) override;
    void LoadFromStream(TStream &stream) override;
    void SaveToStream(TStream &stream) override;

    // The two values of block 4, kept and written back; they play no part in drawing.
    int32_t PairFirst = 0;
    int32_t PairSecond = 0;

    // Pixel rows taken from the file's layers so far: the reading's work, for tests.
    int64_t RowsRead() const { return rowsRead_; }

private:
    void Load(TStream &stream);
    void ReadLayer(const std::vector<uint8_t> &data);

    int64_t rowsRead_ = 0;
};

// Reads a PhoXo document and yields its flattened picture.
class TBGRAReaderOXO : public TFPCustomImageReader {
public:
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t LayerCount() const { return layerCount_; }
    int32_t PairFirst() const { return pairFirst_; }
    int32_t PairSecond() const { return pairSecond_; }

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    bool ProbeImageData(TStream &stream) override;

private:
    int32_t width_ = 0, height_ = 0, layerCount_ = 0, pairFirst_ = 0, pairSecond_ = 0;
};

// Writes a picture as a one-layer PhoXo document.
class TBGRAWriterOXO : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};

// Once per process: the image-handler list ("PhoXo", "oXo"), the layered-document classes ("oXo") and
// the format registry's reader and writer for ifPhoxo.
void RegisterPhoxoFormat();
