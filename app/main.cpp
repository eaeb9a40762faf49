#include "AppConfig.h"
#include "AppStartup.h"
#include "CommandLineOptions.h"
#include "FileHelpers.h"
#include "FileSizeLimitSignal.h"
#include "GuardedApplication.h"
#include "InterfaceLanguage.h"
#include "MainForm.h"
#include "RegisterFormats.h"
#include "RegisterImagingFormats.h"
#include "RegisterLayeredFormats.h"
#include "StandardStreams.h"
#include "SvgImageReader.h"

int main(int argc, char **argv)
{
    // The format registries are filled first, by explicit calls in their fixed order; the imaging
    // kit's picture entries come before the program's own, which take over "gif".
    RegisterImagingFormats();
    RegisterImageFormats();
    RegisterSvgFormat();
    RegisterLayeredFormats();

    // Read before the application object takes its own options out of argv.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(FileNameFromBytes(QByteArray(argv[i])));
    const CommandLineOptions options = CommandLineOptions::Parse(arguments);

    OpenStandardStreams();
    KeepRunningAtFileSizeLimit();
    TGuardedApplication application(argc, argv);
    InstallInterfaceTranslation(options.language);
    DebugMode = options.debug;
    InitConfigPaths();

    StartupWindowFactories factories;
    factories.mainWindow = [fileToShow = options.fileName] { return new TAppFrm(fileToShow); };
    AppStartup startup(std::move(factories));
    startup.CreateWindows();
    return startup.Exec();
}
