#include "PrintServiceAnswer.h"

#include <QPrinter>

#include <dlfcn.h>

namespace {

// IPP's first client-error status: below it a request succeeded (perhaps with a remark).
constexpr int FirstIppError = 0x0400;

} // namespace

QString PrintServiceRefusal(const QPrinter &device)
{
    if (device.outputFormat() != QPrinter::NativeFormat || !device.outputFileName().isEmpty())
        return {};
    // Only a CUPS library Qt has already loaded has an answer for us: without one the job went elsewhere.
    void *cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return {};
    using LastError = int (*)();
    using LastErrorString = const char *(*)();
    auto lastError = reinterpret_cast<LastError>(dlsym(cups, "cupsLastError"));
    auto lastErrorString = reinterpret_cast<LastErrorString>(dlsym(cups, "cupsLastErrorString"));
    QString refusal;
    if (lastError && lastError() >= FirstIppError) {
        const char *reason = lastErrorString ? lastErrorString() : nullptr;
        refusal = reason && *reason ? QString::fromUtf8(reason)
                                    : QStringLiteral("IPP status 0x%1").arg(lastError(), 4, 16, QLatin1Char('0'));
    }
    dlclose(cups);
    return refusal;
}
