#pragma once

#include "BGRAImageFormat.h"
#include "FPImageHandlers.h"

#include <functional>
#include <memory>

using ImageReaderFactory = std::function<std::unique_ptr<TFPCustomImageReader>()>;
using ImageWriterFactory = std::function<std::unique_ptr<TFPCustomImageWriter>()>;

// Two tables of reader and writer factories indexed by format. A later registration
// of the same format replaces the earlier one; entries are never cleared.
void RegisterImageReader(TBGRAImageFormat format, ImageReaderFactory factory);
void RegisterImageWriter(TBGRAImageFormat format, ImageWriterFactory factory);
// Stores the reader only while the format has none yet.
void RegisterImageReaderIfEmpty(TBGRAImageFormat format, ImageReaderFactory factory);
bool IsImageReaderRegistered(TBGRAImageFormat format);
bool IsImageWriterRegistered(TBGRAImageFormat format);

// A new reader of the registered class; raises the registry's message when none is registered.
std::unique_ptr<TFPCustomImageReader> CreateImageFormatReader(TBGRAImageFormat format);
// A new writer prepared for a picture with or without transparent pixels.
std::unique_ptr<TFPCustomImageWriter> CreateImageFormatWriter(TBGRAImageFormat format, bool hasTransparentPixels);

template <class T> ImageReaderFactory ReaderFactoryOf()
{
    return [] { return std::unique_ptr<TFPCustomImageReader>(std::make_unique<T>()); };
}
template <class T> ImageWriterFactory WriterFactoryOf()
{
    return [] { return std::unique_ptr<TFPCustomImageWriter>(std::make_unique<T>()); };
}
