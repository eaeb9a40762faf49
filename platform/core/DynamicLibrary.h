#pragma once

#include <memory>
#include <string>
#include <vector>

// A shared library opened at run time; closed when the object goes. Bindings keep
// theirs in a process-wide object, so function pointers taken from it never dangle.
class DynamicLibrary {
public:
    // The first of `names` that opens, or nullptr when none does.
    static std::unique_ptr<DynamicLibrary> OpenFirst(const std::vector<std::string> &names);
    static std::unique_ptr<DynamicLibrary> Open(const std::string &name);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;

    const std::string &Name() const { return name_; }
    // nullptr when the library lacks the entry point.
    void *Symbol(const char *entryPoint) const;
    template <class Function> bool Bind(Function *&target, const char *entryPoint) const
    {
        target = reinterpret_cast<Function *>(Symbol(entryPoint));
        return target != nullptr;
    }

private:
    DynamicLibrary(void *handle, std::string name) : handle_(handle), name_(std::move(name)) {}
    void *handle_;
    std::string name_;
};
