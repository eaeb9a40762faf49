// decodeimg [-d] [--kind N] [--preview WxH] FILE [OUT.pam]: decodes FILE the way the viewer does and
// writes the pixels as an RGBA PAM (to standard output without OUT.pam). Without --kind the file takes
// the raster loader's road for its extension (an animation gives its first frame); kind 1 goes through
// FreeImage and kind 4 through the camera RAW loader, whose debug lines -d writes to standard error.
// --preview decodes as the explorer's preview of a box of W x H pixels does (before it is fitted).
// On failure it prints the reason and exits 1; a loader that shows nothing exits 1 without a word
// of its own.
#include "BGRABitmap.h"
#include "Exceptions.h"
#include "FreeImageLoader.h"
#include "RasterLoader.h"
#include "RegisterFormats.h"
#include "RegisterImagingFormats.h"
#include "RegisterLayeredFormats.h"
#include "SafeFileWriter.h"
#include "parser_libraw.h"

#include <QSize>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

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

struct TArguments {
    bool debug = false;
    int kind = 0;
    std::optional<QSize> previewBox;
    std::string file;
    std::string output;
};

std::optional<TArguments> ParseArguments(int argc, char **argv)
{
    TArguments arguments;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-d") {
            arguments.debug = true;
        } else if (argument == "--kind" && i + 1 < argc) {
            const std::string kind = argv[++i];
            if (kind != "0" && kind != "1" && kind != "4")
                return std::nullopt;
            arguments.kind = std::stoi(kind);
        } else if (argument == "--preview" && i + 1 < argc) {
            int width = 0, height = 0;
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
                return std::nullopt;
            arguments.previewBox = QSize(width, height);
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty() || files.size() > 2)
        return std::nullopt;
    arguments.file = files[0];
    if (files.size() == 2)
        arguments.output = files[1];
    return arguments;
}

std::optional<TBGRABitmap> Decode(const TArguments &arguments)
{
    const TShowMessage toStandardError = [](const std::string &message) { std::cerr << message << "\n"; };
    switch (arguments.kind) {
    case 1:
        return LoadFreeImageBitmap(arguments.file, toStandardError);
    case 4:
        return LoadRAW(arguments.file, toStandardError, arguments.debug ? &std::cerr : nullptr);
    default: {
        const QString path = QString::fromStdString(arguments.file);
        std::optional<TRasterPicture> picture =
            arguments.previewBox ? DecodeRasterPreview(path, *arguments.previewBox) : DecodeRasterFile(path);
        if (picture)
            return std::move(*picture->still);
        return std::nullopt;
    }
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<TArguments> arguments = ParseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: decodeimg [-d] [--kind 0|1|4] [--preview WxH] FILE [OUT.pam]\n";
        return 2;
    }
    RegisterImagingFormats();
    RegisterImageFormats();
    RegisterLayeredFormats();
    try {
        const std::optional<TBGRABitmap> bitmap = Decode(*arguments);
        if (!bitmap)
            return 1;
        if (!arguments->output.empty()) {
            WriteFileAtomically(arguments->output, [&](TStream &out) { WritePam(*bitmap, out); });
        } else {
            // Straight from the picture, as other decoders write theirs: no copy of the whole file first.
            const std::string header = PamHeader(*bitmap);
            std::fwrite(header.data(), 1, header.size(), stdout);
            std::fwrite(bitmap->Data(), sizeof(TBGRAPixel), bitmap->PixelCount(), stdout);
        }
    } catch (const Exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
