#include "RegisterFormats.h"

#include "BGRAReadTiff.h"
#include "ImageFormatRegistry.h"

void RegisterImageFormats()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Each reader and writer adds its registration call here, in the order of the format table.
    RegisterImageReader(ifTiff, ReaderFactoryOf<TBGRAReaderTiff>());
}
