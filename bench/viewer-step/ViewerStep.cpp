// The main window showing each file given in turn in its image view, as clicks in the folder strip do, then
// ending: bench/viewer-memory.sh takes its peak memory for a step from one large picture to the next.
// viewer_step FILE...
#include "AppConfig.h"
#include "FileHelpers.h"
#include "MainForm.h"
#include "RegisterFormats.h"
#include "RegisterImagingFormats.h"
#include "RegisterLayeredFormats.h"
#include "SvgImageReader.h"

#include <QApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    RegisterImagingFormats();
    RegisterImageFormats();
    RegisterSvgFormat();
    RegisterLayeredFormats();
    QApplication application(argc, argv);
    InitConfigPaths();
    TAppFrm window;
    window.show();
    QCoreApplication::processEvents();
    for (int i = 1; i < argc; ++i) {
        try {
            window.ShowFile(FileNameFromBytes(QByteArray(argv[i])), ShowInImageView);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.what());
            return 1;
        }
        // The view draws the picture, as it does on screen before the next click.
        window.repaint();
        QCoreApplication::processEvents();
    }
    return 0;
}
