// decodeimg FILE [OUT.pam]: decodes FILE by content the way the viewer does and writes the
// pixels as an RGBA PAM (to standard output without OUT.pam). On failure it prints the
// reader's message and exits 1.
#include "BGRABitmap.h"
#include "Exceptions.h"
#include "RegisterFormats.h"
#include "SafeFileWriter.h"
#include "UniversalDrawer.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::string PamHeader(const TBGRABitmap &bitmap)
{
    return "P7\nWIDTH " + std::to_string(bitmap.Width()) + "\nHEIGHT " + std::to_string(bitmap.Height()) +
           "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
}

void WritePam(const TBGRABitmap &bitmap, TStream &out)
{
    const std::string header = PamHeader(bitmap);
    out.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
    out.WriteBuffer(bitmap.Data(), static_cast<int64_t>(bitmap.PixelCount() * sizeof(TBGRAPixel)));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: decodeimg FILE [OUT.pam]\n";
        return 2;
    }
    RegisterImageFormats();
    try {
        TBGRABitmap bitmap;
        TUniversalDrawer::LoadFromFile(bitmap, argv[1]);
        if (argc == 3) {
            WriteFileAtomically(argv[2], [&](TStream &out) { WritePam(bitmap, out); });
        } else {
            TMemoryStream pam;
            WritePam(bitmap, pam);
            std::fwrite(pam.Memory(), 1, pam.Bytes().size(), stdout);
        }
    } catch (const Exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
