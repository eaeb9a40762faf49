#include "RegisterLayeredFormats.h"

#include "BGRAPhoxo.h"
#include "BGRAReadLzp.h"
#include "BGRAWriteLzp.h"
#include "ImageFormatRegistry.h"

void RegisterLayeredFormats()
{
    RegisterImageReaderIfEmpty(ifLazPaint, ReaderFactoryOf<TBGRAReaderLazPaint>());
    if (!IsImageWriterRegistered(ifLazPaint))
        RegisterImageWriter(ifLazPaint, WriterFactoryOf<TBGRAWriterLazPaint>());
    // At start-up rather than with the first document, so load by content finds PhoXo files at once.
    RegisterPhoxoFormat();
}
