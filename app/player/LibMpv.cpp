/*
 * Loads libmpv at run time with dlopen and fills a TMpvEntryPoints table through dlsym, once for
 * each distinct list of file names. loadLock serialises the loads, and the results are cached in a
 * map that lives for the whole run. The latest success is published through an atomic pointer, so
 * LoadedMPV can read it without locking.
 */
#include "LibMpv.h"

#include <atomic>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

template <typename Function> bool Resolve(void *library, Function &entry, const char *name)
{
    // A missing symbol gives a null pointer, which the caller treats as failure.
    entry = reinterpret_cast<Function>(dlsym(library, name));
    return entry != nullptr;
}

bool ResolveAll(void *library, TMpvEntryPoints &mpv)
{
    // && stops at the first missing symbol and leaves the later entries unset; the whole table is
    // then discarded.
    return Resolve(library, mpv.client_api_version, "mpv_client_api_version") &&
           Resolve(library, mpv.create, "mpv_create") && Resolve(library, mpv.initialize, "mpv_initialize") &&
           Resolve(library, mpv.terminate_destroy, "mpv_terminate_destroy") && Resolve(library, mpv.free, "mpv_free") &&
           Resolve(library, mpv.free_node_contents, "mpv_free_node_contents") &&
           Resolve(library, mpv.command, "mpv_command") && Resolve(library, mpv.command_async, "mpv_command_async") &&
           Resolve(library, mpv.command_string, "mpv_command_string") &&
           Resolve(library, mpv.set_property, "mpv_set_property") &&
           Resolve(library, mpv.set_property_async, "mpv_set_property_async") &&
           Resolve(library, mpv.get_property, "mpv_get_property") &&
           Resolve(library, mpv.observe_property, "mpv_observe_property") &&
           Resolve(library, mpv.unobserve_property, "mpv_unobserve_property") &&
           Resolve(library, mpv.request_log_messages, "mpv_request_log_messages") &&
           Resolve(library, mpv.wait_event, "mpv_wait_event") && Resolve(library, mpv.wakeup, "mpv_wakeup");
}

// Another major version may lay out the structures differently, so it is refused rather than guessed.
bool SameMajorVersion(const TMpvEntryPoints &mpv)
{
    // The high 16 bits hold the major version: 0x20003 >> 16 = 2.
    return (mpv.client_api_version() >> 16) == (MPV_CLIENT_API_VERSION >> 16);
}

std::unique_ptr<TMpvEntryPoints> OpenFirst(const std::vector<std::string> &fileNames)
{
    for (const std::string &name : fileNames) {
        // RTLD_NOW binds every symbol at open, so an incomplete library fails here rather than at
        // a later call.
        void *library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            continue;
        auto mpv = std::make_unique<TMpvEntryPoints>();
        // A loaded library stays open: its entry points are kept, and the leak checker needs its
        // symbols at exit.
        if (ResolveAll(library, *mpv) && SameMajorVersion(*mpv))
            return mpv;
        // Only a refused library is closed; the loop then tries the next name.
        dlclose(library);
    }
    return nullptr;
}

std::mutex loadLock;
std::atomic<const TMpvEntryPoints *> lastLoaded{nullptr};

// Reachable for the whole run, so the leak checker never counts it.
std::map<std::vector<std::string>, std::unique_ptr<TMpvEntryPoints>> &LoadedByNames()
{
    static auto *loaded = new std::map<std::vector<std::string>, std::unique_ptr<TMpvEntryPoints>>;
    return *loaded;
}

} // namespace

std::vector<std::string> MpvFileNames(const std::string &folder)
{
    // The folder "/opt/app" gives "/opt/app/libmpv.so". An empty folder gives the bare name, which
    // dlopen looks up on the library search path.
    const std::string inFolder = folder.empty() ? "libmpv.so" : folder + "/libmpv.so";
    return {inFolder, "libmpv.so.2"};
}

const TMpvEntryPoints *LoadMPV(const std::vector<std::string> &fileNames)
{
    const std::lock_guard guard(loadLock);
    auto &loaded = LoadedByNames();
    // The key is the whole list, so the same names in another order load again.
    auto found = loaded.find(fileNames);
    if (found != loaded.end())
        return found->second.get();
    std::unique_ptr<TMpvEntryPoints> mpv = OpenFirst(fileNames);
    if (!mpv)
        return nullptr;
    const TMpvEntryPoints *result = mpv.get();
    loaded.emplace(fileNames, std::move(mpv));
    // Published only after the map owns the table, which is never removed, so the pointer stays
    // valid for the run.
    lastLoaded = result;
    return result;
}

const TMpvEntryPoints *LoadedMPV()
{
    return lastLoaded;
}
