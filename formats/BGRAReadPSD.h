#pragma once

#include "FPReadPSD.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The merged picture of Photoshop documents: bitmap, grey, duotone, indexed, RGB, CMYK and Lab
// modes in 1, 8, 16 and 32 bits per sample, raw or PackBits-compressed. Layers are skipped.
class TBGRAReaderPSD : public TFPReaderPSD {
protected:
    bool ProbeImageData(TStream &stream) override;
    // Always reads from the start of the stream.
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    // Called once per image resource block; this reader takes the resolution from block 1005.
    virtual void HandleImageResource(TFPCustomImage &image, uint16_t resourceId, const std::string &name,
                                     std::span<const uint8_t> data);

private:
    struct InputLine {
        int64_t offset = 0;
        int64_t size = 0;
    };

    bool Continue(TFPImgProgressStage stage, int percent, const TRect &rect = {});
    void DecodePsdHeader();
    void RequireSupportedLayout() const;
    // These two and ReadLengthTable answer false when the progress handler asked to stop.
    bool PrepareColorModeData(TStream &stream);
    bool ReadIndexedPalette(TStream &stream, uint32_t length);
    void RequireImageData(TStream &stream) const;
    void ReadImageResources(TStream &stream, TFPCustomImage &image);
    bool ReadLengthTable(TStream &stream);
    void BuildInputLines(TStream &stream);
    bool ReadChannelLine(TStream &stream, int64_t storedSize, int channel);
    void WritePixelRow(TFPCustomImage &image, int row);
    TFPColor PaletteColor(int index) const;
    int UsedChannels() const;

    bool compressed_ = false;
    std::vector<std::vector<uint8_t>> channelLines_;
    std::vector<InputLine> inputLines_;
};
