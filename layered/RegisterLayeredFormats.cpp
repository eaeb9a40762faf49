#include "RegisterLayeredFormats.h"

#include "BGRAOpenRaster.h"
#include "BGRAReadLzp.h"
#include "BGRAWriteLzp.h"
#include "ImageFormatRegistry.h"

void RegisterLayeredFormats()
{
    RegisterImageReaderIfEmpty(ifLazPaint, ReaderFactoryOf<TBGRAReaderLazPaint>());
    if (!IsImageWriterRegistered(ifLazPaint))
        RegisterImageWriter(ifLazPaint, WriterFactoryOf<TBGRAWriterLazPaint>());
    // At start-up rather than with the first document: detection scores every ZIP through this
    // reader's check, so an archive must be recognised the same from the first file on.
    RegisterOpenRasterFormat();
}
