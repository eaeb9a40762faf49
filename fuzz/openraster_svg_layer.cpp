// SVG layers of OpenRaster documents on any text: the fuzzer's bytes become one member as they are
// and the content of another wrapped as our writer wraps layers (a group carrying a matrix and the
// original viewBox), in an archive zipped here, so that mutations reach the SVG parser, the unwrapping
// and the layer drawing instead of failing the archive's checksums.
#include "BGRAOpenRaster.h"
#include "FuzzReader.h"
#include "ZipArchive.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string wrapped =
        R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:bgra="https://ferolux.invalid/ns/openraster-layer" )x"
        R"x(width="24" height="20" viewBox="-2 -1 24 20"><g transform="matrix(0.8 0.3 -0.3 0.8 4 -2)" )x"
        R"x(bgra:originalViewBox="5 7 30 20">)x" +
        text + "</g></svg>";
    const std::string stack =
        R"x(<image w="32" h="24"><stack>)x"
        R"x(<layer src="data/plain.svg" x="2" y="-1" opacity="0.7" composite-op="svg:multiply"/>)x"
        R"x(<layer src="data/wrapped.svg" x="3" y="1"/><layer src="data/plain.svg"/>)x"
        R"x(</stack></image>)x";
    const auto bytes = [](const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::vector<uint8_t> archive = WriteStoredZipArchive({
        {"mimetype", bytes("image/openraster")},
        {"stack.xml", bytes(stack)},
        {"data/plain.svg", bytes(text)},
        {"data/wrapped.svg", bytes(wrapped)},
    });
    return FuzzReader<TFPReaderOpenRaster>(archive.data(), archive.size());
}
