#pragma once

#include "FPWritePNM.h"

#include <QString>
#include <memory>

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

std::unique_ptr<TFPCustomImageWriter> MakeJpegWriter(const TWriterOptions &options);
std::unique_ptr<TFPCustomImageWriter> MakePortableMapWriter(TPNMColorDepth depth, const TWriterOptions &options);
std::unique_ptr<TFPCustomImageWriter> MakeWebPWriter(const TWriterOptions &options);
