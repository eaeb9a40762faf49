#include "RegisterLayeredFormats.h"

#include "BGRAOpenRaster.h"
#include "BGRAPhoxo.h"
#include "BGRAReadLzp.h"
#include "BGRAWriteLzp.h"
#include "ImageFormatRegistry.h"

void RegisterLayeredFormats()
{
    RegisterImageReaderIfEmpty(ifLazPaint, ReaderFactoryOf<TBGRAReaderLazPaint>());
    if (!IsImageWriterRegistered(ifLazPaint))
        RegisterImageWriter(ifLazPaint, WriterFactoryOf<TBGRAWriterLazPaint>());
    // At start-up rather than with the first document: load by content finds these files at once, and
    // detection, which scores every ZIP through the OpenRaster check, answers the same from the first file on.
    RegisterOpenRasterFormat();
    RegisterPhoxoFormat();
}
