#pragma once

#include "FPImageHandlers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The class library's list of image handlers: a type name and its file extensions
// (";"-separated, without dots) with the reader and writer that serve them.
struct TImageHandlerEntry {
    std::string TypeName;
    std::string Extensions;
    std::function<std::unique_ptr<TFPCustomImageReader>()> CreateReader;
    std::function<std::unique_ptr<TFPCustomImageWriter>()> CreateWriter;
};

class ImageHandlerList {
public:
    static ImageHandlerList &Instance();

    // Adds the reader or writer to the entry of that type name, creating the entry when new.
    void RegisterReader(const std::string &typeName, const std::string &extensions,
                        std::function<std::unique_ptr<TFPCustomImageReader>()> create);
    void RegisterWriter(const std::string &typeName, const std::string &extensions,
                        std::function<std::unique_ptr<TFPCustomImageWriter>()> create);

    const TImageHandlerEntry *FindByTypeName(const std::string &typeName) const;
    // Extension with or without its dot, compared without regard to case.
    const TImageHandlerEntry *FindByExtension(const std::string &extension) const;
    const std::vector<TImageHandlerEntry> &Entries() const { return entries_; }

private:
    TImageHandlerEntry &EntryFor(const std::string &typeName, const std::string &extensions);
    std::vector<TImageHandlerEntry> entries_;
};
