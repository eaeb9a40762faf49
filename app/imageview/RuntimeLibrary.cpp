/*
 * Opens a shared library with dlopen, trying each file name in turn until one loads with all its
 * entry points resolved, and looks symbols up in it with dlsym.
 */
#include "RuntimeLibrary.h"

#include <dlfcn.h>

TRuntimeLibrary::TRuntimeLibrary(std::vector<std::string> fileNames, std::string missingMessage)
    : fileNames_(std::move(fileNames)), missingMessage_(std::move(missingMessage))
{
}

bool TRuntimeLibrary::Load(const TShowMessage &showMessage)
{
    // The count rises on every call, including failed ones; a handle that loads is never closed
    // here, so later calls skip the loop.
    ++referenceCount_;
    for (size_t i = 0; handle_ == nullptr && i < fileNames_.size(); ++i) {
        handle_ = dlopen(fileNames_[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        // A library without the calls the program needs is as good as missing.
        if (handle_ != nullptr && !ResolveEntryPoints()) {
            dlclose(handle_);
            handle_ = nullptr;
        }
    }
    if (handle_ == nullptr && showMessage)
        showMessage(missingMessage_);
    return handle_ != nullptr;
}

void *TRuntimeLibrary::Symbol(const char *name) const
{
    return dlsym(handle_, name);
}
