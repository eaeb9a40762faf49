#pragma once

#include <functional>
#include <string>
#include <vector>

// Shows a message to the user; the window that owns the call decides how.
using TShowMessage = std::function<void(const std::string &)>;

// A shared library opened at run time by the first of its file names that loads. Every Load counts
// one more caller; the library is opened on the first need and stays loaded for the rest of the run.
class TRuntimeLibrary {
public:
    TRuntimeLibrary(std::vector<std::string> fileNames, std::string missingMessage);
    virtual ~TRuntimeLibrary() = default;
    TRuntimeLibrary(const TRuntimeLibrary &) = delete;
    TRuntimeLibrary &operator=(const TRuntimeLibrary &) = delete;

    // True when the library and all its entry points are there. Otherwise `showMessage` gets the
    // missing-library message, on every failed call.
    bool Load(const TShowMessage &showMessage);
    bool Loaded() const { return handle_ != nullptr; }
    int ReferenceCount() const { return referenceCount_; }

protected:
    // Fills the entry points; false when one of them is missing.
    virtual bool ResolveEntryPoints() = 0;

    template <typename Function> bool Resolve(Function &entry, const char *name)
    {
        entry = reinterpret_cast<Function>(Symbol(name));
        return entry != nullptr;
    }

private:
    void *Symbol(const char *name) const;

    std::vector<std::string> fileNames_;
    std::string missingMessage_;
    void *handle_ = nullptr;
    int referenceCount_ = 0;
};
