#pragma once

#include "FPReadXPM.h"

// X PixMap pictures of version 3 and of the older plain-text XPM2 form, which is rewritten
// as version 3 text before decoding.
class TBGRAReaderXPM : public TFPReaderXPM {
public:
    // Copies the rest of `source` into `destination`, turned into version 3 text when it is XPM2.
    static void RewriteXpm2AsXpm3(TStream &source, TStream &destination);

protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};
