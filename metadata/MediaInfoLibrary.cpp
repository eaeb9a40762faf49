/*
 * Loads the media-information library at run time, trying each candidate name in turn and binding
 * its entry points. Shared keeps one instance for the rest of the program.
 */
#include "MediaInfoLibrary.h"

std::unique_ptr<TMediaInfoLibrary> TMediaInfoLibrary::Load(const std::vector<std::string> &names)
{
    for (const auto &name : names) {
        auto dynamicLibrary = DynamicLibrary::Open(name);
        if (!dynamicLibrary)
            continue;
        // A library that opens but lacks an entry point is freed when `library` leaves scope, and
        // the next name is tried.
        std::unique_ptr<TMediaInfoLibrary> library(new TMediaInfoLibrary(std::move(dynamicLibrary)));
        if (library->Bind())
            return library;
    }
    return nullptr;
}

const TMediaInfoLibrary *TMediaInfoLibrary::Shared()
{
    // Never unloaded, not even at exit. The Windows name first, then the soname Debian installs.
    static const TMediaInfoLibrary *shared = nullptr;
    // A failed load leaves shared null, so every later call tries again.
    if (!shared)
        shared = Load({"mediainfo.dll", "libmediainfo.so.0"}).release();
    return shared;
}

bool TMediaInfoLibrary::Bind()
{
    return library_->Bind(MediaInfoA_New, "MediaInfoA_New") && library_->Bind(MediaInfoA_Delete, "MediaInfoA_Delete") &&
           library_->Bind(MediaInfoA_Open, "MediaInfoA_Open") && library_->Bind(MediaInfoA_Close, "MediaInfoA_Close") &&
           library_->Bind(MediaInfoA_Inform, "MediaInfoA_Inform") &&
           library_->Bind(MediaInfoA_Option, "MediaInfoA_Option");
}
