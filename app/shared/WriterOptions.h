#pragma once

#include <QString>
#include <memory>

class TBGRABitmap;
class TIniFile;
class TFPCustomImageWriter;

// The writer options the option dialogs keep in the configuration file, with the defaults every writer of
// the program takes when a key is missing.
struct TWriterOptions {
    int jpegQuality = 100;
    bool jpegGrayScale = false;
    bool jpegProgressive = false;
    bool pnmBinary = true;
    int webpQuality = 100;
    bool webpLossless = false;
};

TWriterOptions ReadWriterOptions(const TIniFile &config);

// The formats the program writes a picture in.
enum class TOutputFormat { Avif, Bmp, Gif, Jpeg, Pbm, Pcx, Pgm, Png, Ppm, Targa, Tiff, WebP };

// The writer of a format with the options that apply to it. BMP, PNG and TIFF keep an alpha channel only
// for a picture with transparent pixels.
std::unique_ptr<TFPCustomImageWriter> CreateOutputWriter(TOutputFormat format, const TBGRABitmap &picture,
                                                         const TWriterOptions &options);
