// The program's own files as a copy of the program finds them beside itself, wherever it was copied to: the
// format table, the plugin descriptions, the interface translation and the FreeImage decoder. Prints a line
// for each.
//
//     program_folder_probe PICTURE

#include "FileHelpers.h"
#include "FormatTable.h"
#include "FreeImageLoader.h"
#include "InterfaceLanguage.h"
#include "fl_plugin.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: program_folder_probe PICTURE\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    InstallInterfaceTranslation(QStringLiteral("de"));
    std::printf("formats: %d\n", LoaderKindOf(QStringLiteral("picture.png")));
    QStringList plugins;
    ListIniFiles(PluginFolder(), plugins);
    std::printf("plugins: %s\n", qPrintable(plugins.join(u' ')));
    std::printf("translation: %s\n", qPrintable(QCoreApplication::translate("TAppFrm", "Open")));
    try {
        const auto showMessage = [](const std::string &message) { std::printf("message: %s\n", message.c_str()); };
        if (const std::optional<TBGRABitmap> picture = LoadFreeImageBitmap(argv[1], showMessage))
            std::printf("decoder: %dx%d\n", picture->Width(), picture->Height());
    } catch (const std::exception &error) {
        std::printf("decoder: %s\n", error.what());
    }
    return 0;
}
