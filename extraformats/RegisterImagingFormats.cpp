#include "RegisterImagingFormats.h"

#include "ImagingBitmap.h"
#include "ImagingDds.h"
#include "ImagingFileFormat.h"
#include "ImagingGif.h"
#include "ImagingGraphic.h"
#include "ImagingJpeg.h"
#include "ImagingNetworkGraphics.h"
#include "ImagingOptions.h"
#include "ImagingPortableMaps.h"
#include "ImagingRadiance.h"
#include "ImagingTarga.h"

using namespace Imaging;

void RegisterImagingFormats()
{
    static const bool registered = [] {
        // The kit's order decides between formats whose probes both accept some data: BMP, JPEG,
        // PNG, MNG, JNG, GIF, DDS, Targa, PBM, PGM, PPM, PAM, PFM, Radiance HDR. Each class is
        // registered here at its place with RegisterFileFormatClass<Class>().
        RegisterFileFormatClass<TBitmapFileFormat>();
        RegisterFileFormatClass<TJpegFileFormat>();
        RegisterFileFormatClass<TPNGFileFormat>();
        RegisterFileFormatClass<TMNGFileFormat>();
        RegisterFileFormatClass<TJNGFileFormat>();
        RegisterFileFormatClass<TGIFFileFormat>();
        RegisterFileFormatClass<TDDSFileFormat>();
        RegisterFileFormatClass<TTargaFileFormat>();
        RegisterFileFormatClass<TPBMFileFormat>();
        RegisterFileFormatClass<TPGMFileFormat>();
        RegisterFileFormatClass<TPPMFileFormat>();
        RegisterFileFormatClass<TPAMFileFormat>();
        RegisterFileFormatClass<TPFMFileFormat>();
        RegisterFileFormatClass<THdrFileFormat>();

        RegisterKitOptions();

        RegisterImagingGraphicAllInOne();
        // The graphic classes of single formats, in the kit's order for them: Targa, DDS, JNG,
        // MNG, GIF, PNG, JPEG, BMP. A class whose format is not registered adds nothing.
        RegisterImagingGraphicClass("tga", [] { return std::make_unique<TImagingTarga>(); });
        RegisterImagingGraphicClass("dds", [] { return std::make_unique<TImagingDDS>(); });
        RegisterImagingGraphicClass("jng", [] { return std::make_unique<TImagingJNG>(); });
        RegisterImagingGraphicClass("mng", [] { return std::make_unique<TImagingMNG>(); });
        RegisterImagingGraphicClass("gif", [] { return std::make_unique<TImagingGIF>(); });
        RegisterImagingGraphicClass("png", [] { return std::make_unique<TImagingPNG>(); });
        RegisterImagingGraphicClass("jpg", [] { return std::make_unique<TImagingJpeg>(); });
        RegisterImagingGraphicClass("bmp", [] { return std::make_unique<TImagingBitmap>(); });
        return true;
    }();
    (void)registered;
}
