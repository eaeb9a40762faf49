// A second running copy of the program, as far as the settings file sees one: it stores numbered keys
// "PREFIX0", "PREFIX1", ... with their numbers as values, either through one object read once ("one"),
// through a new object per key (as a choice stored at once does, "each") or in one write of all the keys (as
// the batch window's OK does, "together"); "stopped" is one write of all the keys that stops the copy
// (SIGSTOP) once its keys are set, before the file is replaced, as a user's Ctrl+Z may. It starts on the first
// byte of its standard input, so that several copies can begin together.
//
//     ini_key_writer FILE SECTION PREFIX COUNT one|each|together|stopped

#include "IniFile.h"
#include "IniHelpers.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: ini_key_writer FILE SECTION PREFIX COUNT one|each|together|stopped\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString section = QString::fromUtf8(argv[2]);
    const QString prefix = QString::fromUtf8(argv[3]);
    const int count = std::atoi(argv[4]);
    const QString objects = QString::fromUtf8(argv[5]);
    char go;
    if (::read(STDIN_FILENO, &go, 1) != 1)
        return 2;
    try {
        if (objects == "one") {
            TIniFile ini(path);
            for (int i = 0; i < count; ++i)
                ini.WriteInteger(section, prefix + QString::number(i), i);
        } else if (objects == "each") {
            for (int i = 0; i < count; ++i)
                SetIniInt(section, prefix + QString::number(i), i, path);
        } else {
            TIniFile::WriteKeys(path, [&](TIniFile &ini) {
                for (int i = 0; i < count; ++i)
                    ini.WriteInteger(section, prefix + QString::number(i), i);
                if (objects == "stopped")
                    std::raise(SIGSTOP);
            });
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
