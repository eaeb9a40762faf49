#include "RegisterLayeredFormats.h"

#include "BGRAReadLzp.h"
#include "BGRAWriteLzp.h"
#include "ImageFormatRegistry.h"

void RegisterLayeredFormats()
{
    RegisterImageReaderIfEmpty(ifLazPaint, ReaderFactoryOf<TBGRAReaderLazPaint>());
    if (!IsImageWriterRegistered(ifLazPaint))
        RegisterImageWriter(ifLazPaint, WriterFactoryOf<TBGRAWriterLazPaint>());
}
