// A second running copy of the program, as far as the settings file sees one: it stores numbered keys
// "PREFIX0", "PREFIX1", ... with their numbers as values, either through one object read once (as the batch
// window's OK does) or through a new object per key (as a choice stored at once does). It starts on the
// first byte of its standard input, so that several copies can begin together.
//
//     ini_key_writer FILE SECTION PREFIX COUNT one|each

#include "IniFile.h"
#include "IniHelpers.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: ini_key_writer FILE SECTION PREFIX COUNT one|each\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString section = QString::fromUtf8(argv[2]);
    const QString prefix = QString::fromUtf8(argv[3]);
    const int count = std::atoi(argv[4]);
    const bool oneObject = QString::fromUtf8(argv[5]) == "one";
    char go;
    if (::read(STDIN_FILENO, &go, 1) != 1)
        return 2;
    try {
        if (oneObject) {
            TIniFile ini(path);
            for (int i = 0; i < count; ++i)
                ini.WriteInteger(section, prefix + QString::number(i), i);
        } else {
            for (int i = 0; i < count; ++i)
                SetIniInt(section, prefix + QString::number(i), i, path);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
