#pragma once

#include "FPImageHandlers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFPReaderPSD;

// Lets a caller put another image in place of the target before the picture is sized.
using TPSDCreateCompatibleImgEvent = std::function<void(TFPReaderPSD &sender, TFPCustomImage *&image)>;

// Photoshop documents: the file header, the reader's derived sizes, the palette and the
// two palettes of the bitmap and grey colour modes. Readers built on it do the decoding.
class TFPReaderPSD : public TFPCustomImageReader {
public:
    static constexpr int HeaderSize = 26;

    enum PsdColorMode : uint16_t {
        pcmBitmap = 0,
        pcmGrayscale = 1,
        pcmIndexed = 2,
        pcmRGB = 3,
        pcmCMYK = 4,
        pcmMultichannel = 7,
        pcmDuotone = 8,
        pcmLab = 9,
    };

    // The 26-byte header, numbers in host order.
    struct PsdHeader {
        std::array<uint8_t, 4> Signature{};
        uint16_t Version = 0;
        uint16_t Channels = 0;
        uint32_t Rows = 0;
        uint32_t Columns = 0;
        uint16_t Depth = 0;
        uint16_t Mode = 0;
    };

    static PsdHeader ParseHeader(const std::array<uint8_t, HeaderSize> &bytes);

    TPSDCreateCompatibleImgEvent OnCreateImage;

protected:
    // Entry 0 opaque black, entry 1 opaque white.
    void CreateBlackAndWhitePalette();
    // 256 opaque greys; entry i holds i x 257, so 8-bit levels come back unchanged.
    void CreateGrayPalette();

    PsdHeader header_;
    // depth x channels for up to 4 channels, depth x 4 above.
    uint8_t bytesPerPixel_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint16_t channelCount_ = 0;
    // Bytes of one channel row.
    uint64_t lineSize_ = 0;
    std::unique_ptr<TFPPalette> palette_;
    std::vector<uint16_t> lengthTable_;
};
