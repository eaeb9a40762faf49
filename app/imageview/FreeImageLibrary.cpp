/*
 * Binds, at run time, the FreeImage calls the viewer uses to function pointers in a library loaded
 * from the listed file names, and keeps one such binding for the whole process.
 */
#include "FreeImageLibrary.h"

TFreeImageLibrary::TFreeImageLibrary(std::vector<std::string> fileNames)
    : TRuntimeLibrary(std::move(fileNames), "FreeImage library not found")
{
}

bool TFreeImageLibrary::ResolveEntryPoints()
{
    // The checks run in order and stop at the first name not found; binding then fails, though any
    // earlier pointers are already filled.
    return Resolve(FreeImage_GetFileType, "FreeImage_GetFileType") && Resolve(FreeImage_Load, "FreeImage_Load") &&
           Resolve(FreeImage_FIFSupportsNoPixels, "FreeImage_FIFSupportsNoPixels") &&
           Resolve(FreeImage_Unload, "FreeImage_Unload") && Resolve(FreeImage_GetImageType, "FreeImage_GetImageType") &&
           Resolve(FreeImage_GetBPP, "FreeImage_GetBPP") && Resolve(FreeImage_GetWidth, "FreeImage_GetWidth") &&
           Resolve(FreeImage_GetHeight, "FreeImage_GetHeight") && Resolve(FreeImage_GetPitch, "FreeImage_GetPitch") &&
           Resolve(FreeImage_GetBits, "FreeImage_GetBits") &&
           Resolve(FreeImage_ConvertToStandardType, "FreeImage_ConvertToStandardType") &&
           Resolve(FreeImage_ToneMapping, "FreeImage_ToneMapping") &&
           Resolve(FreeImage_ConvertTo32Bits, "FreeImage_ConvertTo32Bits");
}

TFreeImageLibrary &FreeImageLibrary()
{
    // Made on the first call with the default file names, and shared by every later caller.
    static TFreeImageLibrary library;
    return library;
}
