/*
 * Decodes JPEG data through libjpeg into any TFPCustomImage, and works out libjpeg's reduced
 * output scale for a cover box. ReadImageData reads the header, records the JFIF density, asks for
 * CMYK output from CMYK and YCCK sources and RGBA otherwise, applies the quality setting and
 * scale, sizes the image, then decodes the rows. A TBGRABitmap target with non-CMYK data gets the
 * rows written straight into its scan lines; every other case goes through a small row buffer with
 * per-pixel conversion. The probe and PeekImageSize keep the stream position.
 */
#include "FPReadJPEG.h"

#include "BGRABitmap.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "JpegDecompressor.h"

#include <vector>

namespace {

bool IsCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// libjpeg hands CMYK out as Adobe writes it, inverted; red = C x K / 255 and likewise for green and blue.
uint8_t InvertedCmykChannel(unsigned c, unsigned k)
{
    // Adding 127 rounds to nearest: c = 200 and k = 128 give (25600 + 127) / 255 = 100.
    return static_cast<uint8_t>((c * k + 127) / 255);
}

void CmykRowToBitmapPixels(const JSAMPLE *cmyk, TBGRAPixel *out, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4)
        out[x] = {InvertedCmykChannel(cmyk[0], cmyk[3]), InvertedCmykChannel(cmyk[1], cmyk[3]),
                  InvertedCmykChannel(cmyk[2], cmyk[3]), 255};
}

void StoreRow(TFPCustomImage &image, int y, const TBGRAPixel *pixels, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x)
        image.SetColor(static_cast<int>(x), y, BGRAToFPColor(pixels[x]));
}

// Decodes straight into the bitmap's rows: libjpeg writes red, green, blue, alpha in the bitmap's order.
void ReadRowsIntoBitmap(JpegDecompressor &jpeg, TBGRABitmap &bitmap)
{
    const JDIMENSION height = jpeg.Info().output_height;
    std::vector<JSAMPROW> rows(height);
    for (JDIMENSION y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<JSAMPROW>(bitmap.ScanLine(static_cast<int>(y)));
    jpeg.ReadScanlines(rows.data(), height);
}

// Decodes a few rows at a time into a buffer and converts them into the target.
void ReadRowsThroughBuffer(JpegDecompressor &jpeg, TFPCustomImage &image, TBGRABitmap *bitmap, bool cmyk)
{
    const jpeg_decompress_struct &info = jpeg.Info();
    const JDIMENSION width = info.output_width;
    // rec_outbuf_height is libjpeg's suggested row count per call; each buffered row holds four
    // samples per pixel, which fits both RGBA and CMYK output.
    const JDIMENSION batch = static_cast<JDIMENSION>(info.rec_outbuf_height);
    std::vector<JSAMPLE> samples(static_cast<size_t>(width) * 4 * batch);
    std::vector<JSAMPROW> rows(batch);
    for (JDIMENSION r = 0; r < batch; ++r)
        rows[r] = samples.data() + static_cast<size_t>(r) * width * 4;
    // The conversion row is only needed when CMYK data goes to an image that is not a bitmap.
    std::vector<TBGRAPixel> converted(cmyk ? width : 0);
    while (info.output_scanline < info.output_height) {
        // output_scanline before the call is the image row of the first line the call returns.
        const int firstRow = static_cast<int>(info.output_scanline);
        const JDIMENSION count = jpeg.ReadScanlines(rows.data(), batch);
        // A call that returns no lines ends the loop instead of repeating forever.
        if (count == 0)
            break;
        for (JDIMENSION r = 0; r < count; ++r) {
            const int y = firstRow + static_cast<int>(r);
            if (!cmyk) {
                StoreRow(image, y, reinterpret_cast<const TBGRAPixel *>(rows[r]), width);
            } else if (bitmap) {
                CmykRowToBitmapPixels(rows[r], bitmap->ScanLine(y), width);
            } else {
                CmykRowToBitmapPixels(rows[r], converted.data(), width);
                StoreRow(image, y, converted.data(), width);
            }
        }
    }
}

} // namespace

void TFPReaderJPEG::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    JpegDecompressor jpeg(stream);
    jpeg_decompress_struct &info = jpeg.Info();
    jpeg.ReadHeader();
    // Saved before decoding, so HeaderDensity describes the picture read last.
    headerDensity_ = {info.density_unit, info.X_density, info.Y_density};
    const bool cmyk = IsCmyk(info.jpeg_color_space);
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    const bool quality = Performance == TJPEGReadPerformance::jpBestQuality;
    info.dct_method = quality ? JDCT_ISLOW : JDCT_IFAST;
    info.do_fancy_upsampling = quality ? TRUE : FALSE;
    info.scale_num = 1;
    // With no cover box the helper returns 1, a full-size decode; the real output size is known
    // only once CalcOutputDimensions has applied the scale.
    info.scale_denom = static_cast<unsigned>(JpegScaleDenominatorToCover(
        static_cast<int>(info.image_width), static_cast<int>(info.image_height), CoverBoxWidth, CoverBoxHeight));
    jpeg.CalcOutputDimensions();
    // The limit is checked against the reduced output size, since that is the size the image will
    // hold.
    CheckedSize::RequireImageSize(info.output_width, info.output_height);
    image.SetSize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    jpeg.Start();
    auto *bitmap = dynamic_cast<TBGRABitmap *>(&image);
    if (bitmap && !cmyk)
        ReadRowsIntoBitmap(jpeg, *bitmap);
    else
        ReadRowsThroughBuffer(jpeg, image, bitmap, cmyk);
    jpeg.Finish();
    jpeg.ReturnUnreadBytes();
}

// Example: a 4000 x 3000 picture in an 800 x 600 box fits at 800 x 600; 1/8 gives 500 x 375, too
// small, and 1/4 gives 1000 x 750, so 4 is returned.
int JpegScaleDenominatorToCover(int width, int height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return 1;
    // The fitted size, as the picture controls compute it: kept when it fits, else scaled down keeping the ratio.
    int64_t fittedWidth = width, fittedHeight = height;
    if (width > boxWidth || height > boxHeight) {
        // Compares the two scale ratios by cross-multiplying in 64 bits; the width limits the fit
        // when boxWidth/width is the smaller ratio or they are equal.
        if (int64_t{boxWidth} * height <= int64_t{boxHeight} * width) {
            fittedWidth = boxWidth;
            fittedHeight = int64_t{height} * boxWidth / width;
        } else {
            fittedHeight = boxHeight;
            fittedWidth = int64_t{width} * boxHeight / height;
        }
    }
    // Trying 8, then 4, then 2 makes the first denominator that covers the fitted size the
    // smallest possible output.
    for (int denominator = 8; denominator > 1; denominator /= 2) {
        // libjpeg rounds reduced sizes up.
        const int64_t reducedWidth = (int64_t{width} + denominator - 1) / denominator;
        const int64_t reducedHeight = (int64_t{height} + denominator - 1) / denominator;
        if (reducedWidth >= fittedWidth && reducedHeight >= fittedHeight)
            return denominator;
    }
    return 1;
}

bool TFPReaderJPEG::ProbeImageData(TStream &stream)
{
    StreamPositionGuard keep(stream);
    uint8_t marker[2] = {};
    return stream.Read(marker, 2) == 2 && marker[0] == 0xFF && marker[1] == 0xD8;
}

std::pair<int, int> TFPReaderJPEG::PeekImageSize(TStream &stream)
{
    StreamPositionGuard keep(stream);
    try {
        JpegDecompressor jpeg(stream);
        jpeg.ReadHeader();
        return {static_cast<int>(jpeg.Info().image_width), static_cast<int>(jpeg.Info().image_height)};
    } catch (const Exception &) {
        return {-1, -1};
    }
}
