#include "RegisterFormats.h"

#include "BGRAReadBMP.h"
#include "BGRAReadBmpMioMap.h"
#include "BGRAReadIco.h"
#include "BGRAReadPCX.h"
#include "BGRAReadPSD.h"
#include "BGRAReadTGA.h"
#include "BGRAReadXPM.h"
#include "ImageFormatRegistry.h"

void RegisterImageFormats()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Each reader and writer adds its registration call here, in the order of the format table.
    RegisterImageReader(ifBmp, ReaderFactoryOf<TBGRAReaderBMP>());
    RegisterImageReader(ifBmpMioMap, ReaderFactoryOf<TBGRAReaderBmpMioMap>());
    RegisterImageReader(ifIco, ReaderFactoryOf<TBGRAReaderIco>());
    RegisterImageReader(ifCur, ReaderFactoryOf<TBGRAReaderCur>());
    RegisterImageReader(ifPcx, ReaderFactoryOf<TBGRAReaderPCX>());
    RegisterImageReader(ifPsd, ReaderFactoryOf<TBGRAReaderPSD>());
    RegisterImageReader(ifTarga, ReaderFactoryOf<TBGRAReaderTarga>());
    RegisterImageReader(ifXPixMap, ReaderFactoryOf<TBGRAReaderXPM>());
}
