#include "RegisterLayeredFormats.h"

#include "BGRAOpenRaster.h"
#include "BGRAPaintNet.h"
#include "BGRAPhoxo.h"
#include "BGRAReadLzp.h"
#include "BGRAWriteLzp.h"
#include "ImageFormatRegistry.h"

void RegisterLayeredFormats()
{
    RegisterImageReaderIfEmpty(ifLazPaint, ReaderFactoryOf<TBGRAReaderLazPaint>());
    if (!IsImageWriterRegistered(ifLazPaint))
        RegisterImageWriter(ifLazPaint, WriterFactoryOf<TBGRAWriterLazPaint>());
    // At start-up rather than with the first document, so that load by content finds these files
    // whatever was opened before; detection scores every ZIP through the OpenRaster check.
    RegisterOpenRasterFormat();
    RegisterPaintNetFormat();
    RegisterPhoxoFormat();
}
