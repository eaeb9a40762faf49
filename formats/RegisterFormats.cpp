/*
 * Fills the format registry once with the reader and writer classes of each format, then hands the
 * GIF writer and the animated picture formats to their own registration calls. BmpMioMap, Ico,
 * Cur, Psd and Xwd get only a reader here, so asking the registry for a writer of one of them
 * raises its error unless another call registers one.
 */
#include "RegisterFormats.h"

#include "BGRAGifReaderWriter.h"
#include "BGRAReadAvif.h"
#include "BGRAReadBMP.h"
#include "BGRAReadBmpMioMap.h"
#include "BGRAReadIco.h"
#include "BGRAReadJpeg.h"
#include "BGRAReadPCX.h"
#include "BGRAReadPSD.h"
#include "BGRAReadPng.h"
#include "BGRAReadTGA.h"
#include "BGRAReadTiff.h"
#include "BGRAReadWebP.h"
#include "BGRAReadXPM.h"
#include "BGRAWriteAvif.h"
#include "BGRAWriteWebP.h"
#include "FPReadPNM.h"
#include "FPReadXWD.h"
#include "FPWriteBMP.h"
#include "FPWriteGIF.h"
#include "FPWriteJPEG.h"
#include "FPWritePCX.h"
#include "FPWritePNG.h"
#include "FPWritePNM.h"
#include "FPWriteTarga.h"
#include "FPWriteTiff.h"
#include "FPWriteXPM.h"
#include "ImageFormatRegistry.h"

void RegisterImageFormats()
{
    // Later calls return at once. The flag is set before any registration, so a call reached
    // during registration returns instead of registering again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // In the order of the format table; a later registration of a format replaces an earlier one.
    RegisterImageReader(ifJpeg, ReaderFactoryOf<TBGRAReaderJpeg>());
    RegisterImageWriter(ifJpeg, WriterFactoryOf<TBGRAWriterJPEG>());
    RegisterImageReader(ifPng, ReaderFactoryOf<TBGRAReaderPNG>());
    RegisterImageWriter(ifPng, WriterFactoryOf<TBGRAWriterPNG>());
    RegisterImageReader(ifBmp, ReaderFactoryOf<TBGRAReaderBMP>());
    RegisterImageWriter(ifBmp, WriterFactoryOf<TBGRAWriterBMP>());
    RegisterImageReader(ifBmpMioMap, ReaderFactoryOf<TBGRAReaderBmpMioMap>());
    RegisterImageReader(ifIco, ReaderFactoryOf<TBGRAReaderIco>());
    RegisterImageReader(ifCur, ReaderFactoryOf<TBGRAReaderCur>());
    RegisterImageReader(ifPcx, ReaderFactoryOf<TBGRAReaderPCX>());
    RegisterImageWriter(ifPcx, WriterFactoryOf<TBGRAWriterPCX>());
    RegisterImageReader(ifPsd, ReaderFactoryOf<TBGRAReaderPSD>());
    RegisterImageReader(ifTarga, ReaderFactoryOf<TBGRAReaderTarga>());
    RegisterImageWriter(ifTarga, WriterFactoryOf<TFPWriterTarga>());
    RegisterImageReader(ifTiff, ReaderFactoryOf<TBGRAReaderTiff>());
    RegisterImageWriter(ifTiff, WriterFactoryOf<TBGRAWriterTiff>());
    RegisterImageReader(ifXwd, ReaderFactoryOf<TFPReaderXWD>());
    RegisterImageReader(ifXPixMap, ReaderFactoryOf<TBGRAReaderXPM>());
    RegisterImageWriter(ifXPixMap, WriterFactoryOf<TFPWriterXPM>());
    RegisterImageReader(ifPortableAnyMap, ReaderFactoryOf<TFPReaderPNM>());
    RegisterImageWriter(ifPortableAnyMap, WriterFactoryOf<TFPWriterPNM>());
    RegisterImageReader(ifWebP, ReaderFactoryOf<TBGRAReaderWebP>());
    RegisterImageWriter(ifWebP, WriterFactoryOf<TBGRAWriterWebP>());
    RegisterImageReader(ifAvif, ReaderFactoryOf<TBGRAReaderAvif>());
    RegisterImageWriter(ifAvif, WriterFactoryOf<TBGRAWriterAvif>());
    // These run last, so any entry they register for a format listed above replaces the one set
    // here.
    RegisterGifWriter();
    RegisterAnimatedPictureFormats();
}
