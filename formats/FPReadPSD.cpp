/*
 * Fills the Photoshop header from its 26 raw bytes, reading numbers big-endian, and builds the two
 * fixed palettes, each replacing whatever palette the reader held before.
 */
#include "FPReadPSD.h"

#include "ByteReader.h"

TFPReaderPSD::PsdHeader TFPReaderPSD::ParseHeader(const std::array<uint8_t, HeaderSize> &bytes)
{
    ByteReader in(bytes);
    PsdHeader h;
    const auto signature = in.readBytes(4);
    std::copy(signature.begin(), signature.end(), h.Signature.begin());
    h.Version = in.readU16BE();
    // The six bytes after the version are passed over, so Channels is read from offset 12.
    in.Skip(6);
    h.Channels = in.readU16BE();
    h.Rows = in.readU32BE();
    h.Columns = in.readU32BE();
    h.Depth = in.readU16BE();
    h.Mode = in.readU16BE();
    return h;
}

void TFPReaderPSD::CreateBlackAndWhitePalette()
{
    palette_ = std::make_unique<TFPPalette>();
    palette_->Add(colBlack);
    palette_->Add(colWhite);
}

void TFPReaderPSD::CreateGrayPalette()
{
    palette_ = std::make_unique<TFPPalette>();
    for (int level = 0; level < 256; ++level)
        palette_->Add(FPColor8(level, level, level));
}
