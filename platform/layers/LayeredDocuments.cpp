/*
 * Keeps two process-wide registries behind one mutex. One holds the load listeners as the caller's
 * raw pointers. The other holds the reader and writer factories, keyed by normalised extension and
 * role. The scope classes report a load or save: their static factories tell listeners the start,
 * Progress relays percentages, and the shared destructor tells the end. Every notification copies
 * the listener list under the lock and calls the listeners after releasing it.
 */
#include "LayeredDocuments.h"

#include "AsciiCase.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Readers may run on batch worker threads while the viewer loads on the GUI thread.
std::mutex registryMutex;

// A function-local static, built on first use, so registration from other static initialisers
// finds it ready.
std::vector<TLayeredLoadListener *> &Listeners()
{
    static std::vector<TLayeredLoadListener *> listeners;
    return listeners;
}

template <class Call> void TellListeners(Call call)
{
    // Calling outside the lock lets a listener add or remove listeners from within its call
    // without deadlocking on the non-recursive mutex. It also keeps a slow listener from blocking
    // registration on other threads.
    std::vector<TLayeredLoadListener *> listeners;
    {
        const std::lock_guard lock(registryMutex);
        listeners = Listeners();
    }
    for (TLayeredLoadListener *listener : listeners)
        call(*listener);
}

std::string NormalisedExtension(std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    // Example: ".PDN" and "pdn" both give "pdn"; only one leading dot is dropped.
    return AsciiLowerCase(extension);
}

// A reader and a writer for one extension are separate entries, so registering one never replaces
// the other.
enum class Role { Reader, Writer };

struct DocumentClass {
    std::string extension;
    Role role;
    LayeredDocumentFactory factory;
};

std::vector<DocumentClass> &DocumentClasses()
{
    static std::vector<DocumentClass> classes;
    return classes;
}

void Register(const std::string &extension, Role role, LayeredDocumentFactory factory)
{
    const std::lock_guard lock(registryMutex);
    auto &classes = DocumentClasses();
    const std::string key = NormalisedExtension(extension);
    const auto found = std::find_if(classes.begin(), classes.end(),
                                    [&](const DocumentClass &c) { return c.extension == key && c.role == role; });
    if (found != classes.end())
        found->factory = std::move(factory);
    else
        classes.push_back({key, role, std::move(factory)});
}

LayeredDocumentFactory Find(std::string_view extension, Role role)
{
    const std::lock_guard lock(registryMutex);
    const std::string key = NormalisedExtension(extension);
    for (const DocumentClass &c : DocumentClasses())
        if (c.extension == key && c.role == role)
            return c.factory;
    // The factory is returned by copy, so the caller runs it after the lock is released.
    return {};
}

} // namespace

void AddLayeredLoadListener(TLayeredLoadListener *listener)
{
    const std::lock_guard lock(registryMutex);
    Listeners().push_back(listener);
}

void RemoveLayeredLoadListener(TLayeredLoadListener *listener)
{
    const std::lock_guard lock(registryMutex);
    // std::erase removes every entry equal to the pointer, so a listener added twice goes with one
    // call.
    std::erase(Listeners(), listener);
}

TLayeredLoadScope TLayeredLoadScope::ForFile(const std::string &fileName)
{
    TellListeners([&](TLayeredLoadListener &l) { l.LoadStartedFromFile(fileName); });
    // Returning a prvalue builds the scope directly in the caller, which is required because
    // copying is deleted. The end is therefore told once, when that object is destroyed.
    return {};
}

TLayeredLoadScope TLayeredLoadScope::ForStream()
{
    TellListeners([](TLayeredLoadListener &l) { l.LoadStartedFromStream(); });
    return {};
}

TLayeredSaveScope TLayeredSaveScope::ToStream()
{
    TellListeners([](TLayeredLoadListener &l) { l.LoadStartedFromStream(); });
    return {};
}

TLayeredProgressScope::~TLayeredProgressScope()
{
    TellListeners([](TLayeredLoadListener &l) { l.LoadEnded(); });
}

void TLayeredProgressScope::Progress(int percent) const
{
    TellListeners([percent](TLayeredLoadListener &l) { l.LoadProgress(percent); });
}

void RegisterLayeredDocumentReader(const std::string &extension, LayeredDocumentFactory factory)
{
    Register(extension, Role::Reader, std::move(factory));
}

void RegisterLayeredDocumentWriter(const std::string &extension, LayeredDocumentFactory factory)
{
    Register(extension, Role::Writer, std::move(factory));
}

LayeredDocumentFactory FindLayeredDocumentReader(std::string_view extension)
{
    return Find(extension, Role::Reader);
}

LayeredDocumentFactory FindLayeredDocumentWriter(std::string_view extension)
{
    return Find(extension, Role::Writer);
}
