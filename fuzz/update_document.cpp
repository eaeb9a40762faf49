#include "AppUpdate.h"

#include <cstddef>
#include <cstdint>
#include <exception>

// Matches any bytes as an update document and compares the offered version with a running one. The
// reader's and the conversion's messages are valid outcomes; a crash or a sanitizer report is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const UpdateOffer offer = MatchUpdateDocument(
            QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), "0", "Linux");
        IsNewerVersion(offer.version, "2.3.2404.1043");
    } catch (const std::exception &) {
    }
    return 0;
}
