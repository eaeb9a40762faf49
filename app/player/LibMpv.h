#pragma once

#include <mpv/client.h>

#include <string>
#include <vector>

// The libmpv calls the player uses, resolved by name at run time; the program never links libmpv.
// Only the types and constants come from libmpv's header.
struct TMpvEntryPoints {
    unsigned long (*client_api_version)();
    mpv_handle *(*create)();
    int (*initialize)(mpv_handle *ctx);
    void (*terminate_destroy)(mpv_handle *ctx);
    void (*free)(void *data);
    void (*free_node_contents)(mpv_node *node);
    int (*command)(mpv_handle *ctx, const char **args);
    int (*command_async)(mpv_handle *ctx, uint64_t reply_userdata, const char **args);
    int (*command_string)(mpv_handle *ctx, const char *args);
    int (*set_property)(mpv_handle *ctx, const char *name, mpv_format format, void *data);
    int (*set_property_async)(mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format,
                              void *data);
    int (*get_property)(mpv_handle *ctx, const char *name, mpv_format format, void *data);
    int (*observe_property)(mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format);
    int (*unobserve_property)(mpv_handle *ctx, uint64_t registered_reply_userdata);
    int (*request_log_messages)(mpv_handle *ctx, const char *min_level);
    mpv_event *(*wait_event)(mpv_handle *ctx, double timeout);
    void (*wakeup)(mpv_handle *ctx);
};

// The file names tried for libmpv: "libmpv.so" in `folder`, then the Debian soname.
std::vector<std::string> MpvFileNames(const std::string &folder);

// Loads the first of `fileNames` that opens with every entry point and the client API major version of
// the header the program was built with; nullptr when none does. A successful load is kept for the rest
// of the run and answered again for the same list of names; a failed one is tried again next time.
const TMpvEntryPoints *LoadMPV(const std::vector<std::string> &fileNames);
inline const TMpvEntryPoints *LoadMPV(const std::string &folder)
{
    return LoadMPV(MpvFileNames(folder));
}

// The entry points of the most recent successful load, or nullptr before any.
const TMpvEntryPoints *LoadedMPV();
