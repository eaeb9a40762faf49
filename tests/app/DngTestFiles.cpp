/*
 * Writes tiny DNG files with libtiff for the camera RAW tests. WriteDng opens the file and writes
 * the camera tags. It then writes either the sensor image alone, or a preview directory whose
 * SubIFD holds the sensor image. Each image passes through WriteCommonTags and is stored as a
 * single strip. Every libtiff call goes through Require, which turns a refusal into
 * std::runtime_error, and WriteDng closes the file before letting such an error out.
 */
#include "DngTestFiles.h"

#include <stdexcept>
#include <tiffio.h>

namespace dngtest {

namespace {

constexpr uint16_t PhotometricLinearRaw = 34892;
constexpr uint32_t WhiteLevel = 4095;

// The message names the refused tag or step, for example "libtiff refused Make".
void Require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("libtiff refused ") + what);
}

// 12-bit sensor values with structure in both directions, so demosaicing has work to do.
std::vector<uint16_t> SensorRow(int y)
{
    std::vector<uint16_t> row(SensorWidth);
    for (int x = 0; x < SensorWidth; ++x)
        row[x] = static_cast<uint16_t>(64 + (x * 97 + y * 53 + (x * y) % 211) % 3800);
    return row;
}

void WriteCommonTags(TIFF *tiff, uint32_t subFileType, uint32_t width, uint32_t height)
{
    Require(TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, subFileType), "SubFileType");
    Require(TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width), "ImageWidth");
    Require(TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height), "ImageLength");
    Require(TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG), "PlanarConfig");
    // Each image is one strip of its full height, which is what lets the JPEG preview be written
    // as strip 0 in one raw write.
    Require(TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height), "RowsPerStrip");
}

void WriteCameraTags(TIFF *tiff, TSensor sensor)
{
    static const uint8_t dngVersion[4] = {1, 4, 0, 0};
    Require(TIFFSetField(tiff, TIFFTAG_DNGVERSION, dngVersion), "DNGVersion");
    Require(TIFFSetField(tiff, TIFFTAG_MAKE, "Ferolux"), "Make");
    Require(TIFFSetField(tiff, TIFFTAG_MODEL, "Test Sensor"), "Model");
    Require(TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Ferolux Test Sensor"), "UniqueCameraModel");
    if (sensor == TSensor::Colour) {
        static const float colorMatrix[9] = {0.8f, -0.2f, -0.1f, -0.4f, 1.2f, 0.2f, -0.1f, 0.2f, 0.6f};
        static const float asShotNeutral[3] = {0.5f, 1.0f, 0.7f};
        Require(TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, colorMatrix), "ColorMatrix1");
        Require(TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, asShotNeutral), "AsShotNeutral");
        Require(TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t{21}), "CalibrationIlluminant1");
    }
}

void WriteSensorImage(TIFF *tiff, TSensor sensor)
{
    WriteCommonTags(tiff, 0, SensorWidth, SensorHeight);
    Require(TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16), "BitsPerSample");
    Require(TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1), "SamplesPerPixel");
    Require(TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE), "Compression");
    if (sensor == TSensor::Colour) {
        static const uint16_t repeat[2] = {2, 2};
        // Each 2x2 cell, read row by row, holds the CFA colour numbers 0,1,1,2: red, green, green,
        // blue.
        static const uint8_t rggb[4] = {0, 1, 1, 2};
        Require(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA), "Photometric");
        Require(TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, repeat), "CFARepeatPatternDim");
        Require(TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, rggb), "CFAPattern");
    } else {
        // A monochrome sensor gets the linear-raw photometric value instead of a colour filter
        // pattern.
        Require(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PhotometricLinearRaw), "Photometric");
    }
    Require(TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, &WhiteLevel), "WhiteLevel");
    for (int y = 0; y < SensorHeight; ++y) {
        std::vector<uint16_t> row = SensorRow(y);
        // One 16-bit row per call; libtiff returns 1 on success and -1 otherwise.
        Require(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1, "sensor row");
    }
}

void WriteBitmapPreview(TIFF *tiff)
{
    // A quarter of the sensor each way: 96/4 = 24 by 64/4 = 16 pixels.
    const int width = SensorWidth / 4;
    const int height = SensorHeight / 4;
    WriteCommonTags(tiff, FILETYPE_REDUCEDIMAGE, width, height);
    Require(TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8), "BitsPerSample");
    Require(TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3), "SamplesPerPixel");
    Require(TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE), "Compression");
    Require(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB), "Photometric");
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
        for (int x = 0; x < width; ++x) {
            // Red rises 10 per column up to 230 and green 16 per row up to 240, both within a
            // byte, while blue stays 128, so no two pixels are alike.
            row[x * 3] = static_cast<uint8_t>(x * 10);
            row[x * 3 + 1] = static_cast<uint8_t>(y * 16);
            row[x * 3 + 2] = 128;
        }
        Require(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1, "preview row");
    }
}

// The JPEG file goes in unchanged as the preview's one strip.
void WriteJpegPreview(TIFF *tiff, const TJpegPreview &jpeg)
{
    WriteCommonTags(tiff, FILETYPE_REDUCEDIMAGE, jpeg.width, jpeg.height);
    Require(TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8), "BitsPerSample");
    Require(TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3), "SamplesPerPixel");
    Require(TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG), "Compression");
    Require(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR), "Photometric");
    // TIFFWriteRawStrip takes a non-const pointer, so the bytes are first copied out of the const
    // preview. A raw write stores them without libtiff encoding them again.
    std::vector<uint8_t> strip = jpeg.bytes;
    Require(TIFFWriteRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size())) >= 0, "JPEG strip");
}

} // namespace

void WriteDng(const std::string &path, TSensor sensor, TPreview preview, const TJpegPreview &jpeg)
{
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    Require(tiff != nullptr, "to create the file");
    try {
        if (preview == TPreview::None) {
            WriteCameraTags(tiff, sensor);
            WriteSensorImage(tiff, sensor);
        } else {
            // The preview is the main image; the sensor data lies in its sub-image.
            uint64_t subImageOffset = 0;
            WriteCameraTags(tiff, sensor);
            // libtiff writes the next directory as the sub-image this tag announces and fills in
            // its offset itself, so the 0 is only a placeholder.
            Require(TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, &subImageOffset), "SubIFDs");
            if (preview == TPreview::Bitmap)
                WriteBitmapPreview(tiff);
            else
                WriteJpegPreview(tiff, jpeg);
            // The preview directory must be finished first, so that the sensor directory written
            // next becomes its sub-image.
            Require(TIFFWriteDirectory(tiff) == 1, "the preview directory");
            WriteSensorImage(tiff, sensor);
        }
        // This ends the only directory when there is no preview, otherwise the sub-image.
        Require(TIFFWriteDirectory(tiff) == 1, "the sensor directory");
    } catch (...) {
        // On any failure the file is closed so the handle is not left open, and then the same
        // exception is rethrown.
        TIFFClose(tiff);
        throw;
    }
    TIFFClose(tiff);
}

} // namespace dngtest
