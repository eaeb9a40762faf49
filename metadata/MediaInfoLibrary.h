#pragma once

#include "DynamicLibrary.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The media-information library, reached through its 8-bit ("A") C entry points.
class TMediaInfoLibrary {
public:
    using NewFunction = void *();
    using DeleteFunction = void(void *handle);
    using OpenFunction = size_t(void *handle, const char *fileName);
    using CloseFunction = void(void *handle);
    using InformFunction = const char *(void *handle, size_t reserved);
    using OptionFunction = const char *(void *handle, const char *option, const char *value);

    // The first of `names` that opens and offers every entry point, or nullptr.
    static std::unique_ptr<TMediaInfoLibrary> Load(const std::vector<std::string> &names);
    // Loaded under its usual names on first success and kept for the rest of the program;
    // nullptr while it cannot be loaded.
    static const TMediaInfoLibrary *Shared();

    NewFunction *MediaInfoA_New = nullptr;
    DeleteFunction *MediaInfoA_Delete = nullptr;
    OpenFunction *MediaInfoA_Open = nullptr;
    CloseFunction *MediaInfoA_Close = nullptr;
    InformFunction *MediaInfoA_Inform = nullptr;
    OptionFunction *MediaInfoA_Option = nullptr;

private:
    explicit TMediaInfoLibrary(std::unique_ptr<DynamicLibrary> library) : library_(std::move(library)) {}
    bool Bind();
    std::unique_ptr<DynamicLibrary> library_;
};
