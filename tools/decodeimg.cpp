// decodeimg [-d] [--kind N] [--preview WxH] FILE [OUT.pam]: decodes FILE the way the viewer does and
// writes the pixels as an RGBA PAM (to standard output without OUT.pam). Without --kind the file takes
// the raster loader's road for its extension (an animation gives its first frame); kind 1 goes through
// FreeImage (content of a format the program reads itself through its own reader), kind 2 draws an SVG
// file as the viewer does at the preview's designed size, and kind 4 goes through the camera RAW
// loader, whose debug lines -d writes to standard error.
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
#include "SvgImageReader.h"
#include "SvgPictures.h"
#include "parser_libraw.h"

#include <QGuiApplication>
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
            if (kind != "0" && kind != "1" && kind != "2" && kind != "4")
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
        return LoadFreeImageKindFile(arguments.file, toStandardError);
    case 2:
        return RenderSvgFile(arguments.file, SvgViewerWidth, SvgViewerHeight);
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

// Standard error carries the reader's message alone; Qt's own notices (such as the offscreen
// platform's missing runtime folder) would be read as part of it.
void KeepOnlyQtFailures(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toStdString() << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<TArguments> arguments = ParseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: decodeimg [-d] [--kind 0|1|2|4] [--preview WxH] FILE [OUT.pam]\n";
        return 2;
    }
    // Drawings with text need the font database, which needs an application object.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(KeepOnlyQtFailures);
    QGuiApplication application(argc, argv);
    RegisterImagingFormats();
    RegisterImageFormats();
    RegisterSvgFormat();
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
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
