#pragma once

// A tiny picture format for exercising the registry and the load and save layer without
// any real codec: a LazPaint header that detection accepts ("LazPaint" and 40 zero bytes),
// width and height as one byte each, then red, green, blue, alpha per pixel. It lives in the
// ifLazPaint entries, which only the layered formats fill, so it disturbs no reader test that
// shares this process.

#include "BGRABitmap.h"
#include "Exceptions.h"
#include "FPImageHandlers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testpictures {

inline const std::vector<uint8_t> Signature = [] {
    std::vector<uint8_t> header{'L', 'a', 'z', 'P', 'a', 'i', 'n', 't'};
    header.resize(48, 0);
    return header;
}();

inline std::vector<uint8_t> Encode(int width, int height, const std::vector<TBGRAPixel> &pixels)
{
    std::vector<uint8_t> bytes = Signature;
    bytes.push_back(static_cast<uint8_t>(width));
    bytes.push_back(static_cast<uint8_t>(height));
    for (const TBGRAPixel &p : pixels)
        bytes.insert(bytes.end(), {p.red, p.green, p.blue, p.alpha});
    return bytes;
}

// Decodes the tiny format, reports start and end of progress, sets a resolution of 300 and
// the extra value "ID". A truncated stream fails midway with "Stream read error", after the
// size and the first pixels are stored.
class TestPictureReader : public TFPCustomImageReader {
protected:
    bool ProbeImageData(TStream &stream) override { return stream.ReadAll(48) == Signature; }
    void ReadImageData(TStream &stream, TFPCustomImage &image) override
    {
        bool continueFlag = true;
        ReportProgress(TFPImgProgressStage::psStarting, 0, false, {}, "", continueFlag);
        const int width = stream.ReadByte();
        const int height = stream.ReadByte();
        image.SetSize(width, height);
        image.SetExtra("ID", "test");
        if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image))
            bitmap->ResolutionX = bitmap->ResolutionY = 300;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t rgba[4];
                stream.ReadBuffer(rgba, 4);
                image.SetColor(x, y, FPColor8(rgba[0], rgba[1], rgba[2], rgba[3]));
            }
        ReportProgress(TFPImgProgressStage::psEnding, 100, false, {}, "", continueFlag);
    }
};

class TestPictureWriter : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override
    {
        std::vector<TBGRAPixel> pixels;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                pixels.push_back(FPColorToBGRA(image.GetColor(x, y)));
        const auto bytes = Encode(image.Width(), image.Height(), pixels);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
};

// Writes the signature, then gives up as a full disk would.
class FailingWriter : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &) override
    {
        stream.WriteBuffer(Signature.data(), static_cast<int64_t>(Signature.size()));
        throw Exception("No space left on device");
    }
};

} // namespace testpictures
