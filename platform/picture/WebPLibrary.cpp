/*
 * Binds libwebp at run time: Load opens the first library of a list of names, binds the four
 * required entry points, raising with the library's name and the missing entry point, and uses
 * free when WebPFree is absent. Instance keeps one binding for the process.
 */
#include "WebPLibrary.h"

#include "Exceptions.h"

#include <cstdlib>

const std::vector<std::string> &WebPLibrary::DefaultNames()
{
    static const std::vector<std::string> names{"libwebp.so.6", "libwebp.so.7"};
    return names;
}

std::unique_ptr<WebPLibrary> WebPLibrary::Load(const std::vector<std::string> &names)
{
    auto binding = std::make_unique<WebPLibrary>();
    binding->library_ = DynamicLibrary::OpenFirst(names);
    if (!binding->library_)
        throw Exception("libwebp not found");
    const DynamicLibrary &library = *binding->library_;
    // Binds one entry point into a member pointer, or raises naming it.
    auto require = [&library](auto *&target, const char *entryPoint) {
        if (!library.Bind(target, entryPoint))
            throw Exception("libwebp (" + library.Name() + ") lacks " + entryPoint);
    };
    require(binding->GetInfo, "WebPGetInfo");
    require(binding->DecodeRGBAInto, "WebPDecodeRGBAInto");
    require(binding->EncodeRGBA, "WebPEncodeRGBA");
    require(binding->EncodeLosslessRGBA, "WebPEncodeLosslessRGBA");
    // Libraries older than WebPFree allocate with malloc.
    if (!library.Bind(binding->Free, "WebPFree"))
        binding->Free = std::free;
    return binding;
}

const WebPLibrary &WebPLibrary::Instance()
{
    // A throwing initialisation leaves the static unset, so a later call tries again.
    static const std::unique_ptr<WebPLibrary> instance = Load(DefaultNames());
    return *instance;
}
