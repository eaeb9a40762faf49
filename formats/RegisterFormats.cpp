#include "RegisterFormats.h"

#include "BGRAReadJpeg.h"
#include "BGRAReadPng.h"
#include "ImageFormatRegistry.h"

void RegisterImageFormats()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Each reader and writer adds its registration call here, in the order of the format table.
    RegisterImageReader(ifJpeg, ReaderFactoryOf<TBGRAReaderJpeg>());
    RegisterImageReader(ifPng, ReaderFactoryOf<TBGRAReaderPNG>());
}
