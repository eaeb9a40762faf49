#include "BGRADNetDeserial.h"
#include "Streams.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

// The dump writes a line per element; a few bytes can announce millions of null elements.
constexpr uint64_t MaxDumpedFields = 1 << 16;

void Query(TDotNetDeserialization &container)
{
    const TSerializedClass *document = container.FindClass("Document");
    for (const char *path : {"width", "layers\\_size", "layers\\_items\\[0]\\Layer+properties\\name",
                             "layers\\_items\\[1]\\surface\\scan0\\length64"})
        container.GetFieldValueText(*document, path);
    container.GetObjectField(*document, "layers\\_items");
}

} // namespace

// Loads the fuzzer's bytes, then makes the look-ups the paint program's document reader makes and
// the text dump. Reader messages are valid outcomes; a crash, sanitizer report or hang is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TDotNetDeserialization container;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        container.LoadFromStream(stream);
    } catch (const std::exception &) {
    }
    try {
        Query(container);
    } catch (const std::exception &) {
    }
    uint64_t fields = 0;
    for (const auto &object : container.Objects())
        fields += object->FieldCount();
    if (fields <= MaxDumpedFields) {
        try {
            container.ToDebugText();
        } catch (const std::exception &) {
        }
    }
    return 0;
}
