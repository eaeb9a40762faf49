/*
 * Binds the libraw calls at run time: LibRaw() keeps one binding per process, and LoadLibRaw loads
 * it through the runtime-library base, whose Load calls ResolveEntryPoints on each candidate file.
 */
#include "Qor.LibRaw.h"

TLibRaw::TLibRaw(std::vector<std::string> fileNames) : TRuntimeLibrary(std::move(fileNames), "LibRaw not found")
{
}

bool TLibRaw::ResolveEntryPoints()
{
    // The && chain stops at the first missing symbol and returns false, so the base closes that
    // file and tries the next name.
    return Resolve(libraw_init, "libraw_init") && Resolve(libraw_set_no_auto_bright, "libraw_set_no_auto_bright") &&
           Resolve(libraw_open_file, "libraw_open_file") && Resolve(libraw_strerror, "libraw_strerror") &&
           Resolve(libraw_unpack_thumb, "libraw_unpack_thumb") &&
           Resolve(libraw_dcraw_make_mem_thumb, "libraw_dcraw_make_mem_thumb") &&
           Resolve(libraw_unpack, "libraw_unpack") && Resolve(libraw_dcraw_process, "libraw_dcraw_process") &&
           Resolve(libraw_dcraw_make_mem_image, "libraw_dcraw_make_mem_image") &&
           Resolve(libraw_dcraw_clear_mem, "libraw_dcraw_clear_mem") && Resolve(libraw_close, "libraw_close");
}

TLibRaw &LibRaw()
{
    static TLibRaw library;
    return library;
}

bool LoadLibRaw(const TShowMessage &showMessage, TLibRaw &library)
{
    return library.Load(showMessage);
}
