#include "FileSizeLimitSignal.h"

#include <csignal>

namespace {

void IgnoreFileSizeLimitSignal(int)
{
}

} // namespace

// A handler rather than ignoring the signal: outside programs started from here get the default action back
// when they start, as they would from a shell, where an ignored signal would stay ignored.
void KeepRunningAtFileSizeLimit()
{
    struct sigaction action {};
    action.sa_handler = IgnoreFileSizeLimitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
}
