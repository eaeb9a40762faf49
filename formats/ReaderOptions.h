#pragma once

#include "FPReadJPEG.h"

// Decoding options that callers set on a reader between its creation and its use. The load
// layer switches them for one load through these bases, so it needs to know no reader class.

enum TBMPTransparencyOption {
    toTransparent, // the alpha byte of 32-bit pixels stays as stored
    toOpaque,      // alpha ignored, every pixel opaque
    toAuto,        // alpha kept, but a 32-bit picture whose alpha bytes are all 0 becomes opaque
};

enum TBitmapSubFormat {
    bsfWithFileHeader,
    bsfHeaderless,         // the stream starts with the information header
    bsfHeaderlessWithMask, // headerless, and a 1-bit AND mask follows the colour rows
};

// Settings of readers that decode BMP data.
class BmpReaderSettings {
public:
    virtual ~BmpReaderSettings() = default;
    TBMPTransparencyOption TransparencyMode = toTransparent;
    TBitmapSubFormat HeaderLayout = bsfWithFileHeader;
};

