/*
 * Opens shared libraries through dlopen; a failed open yields nullptr, so every object holds a
 * live handle, which the destructor closes.
 */
#include "DynamicLibrary.h"

#include <dlfcn.h>

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string &name)
{
    // RTLD_NOW resolves all symbols now, so unmet references fail the open.
    void *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, name));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::OpenFirst(const std::vector<std::string> &names)
{
    for (const auto &name : names)
        if (auto library = Open(name))
            return library;
    return nullptr;
}

DynamicLibrary::~DynamicLibrary()
{
    dlclose(handle_);
}

void *DynamicLibrary::Symbol(const char *entryPoint) const
{
    return dlsym(handle_, entryPoint);
}
