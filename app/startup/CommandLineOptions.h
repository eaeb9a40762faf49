#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for; every other argument is ignored.
struct CommandLineOptions {
    bool debug = false; // -d or --debug
    QString fileName;   // -f followed by the path
    QString language;   // -l code, --lang code or --lang=code

    // `arguments` starts with the program's own name, as argv does.
    static CommandLineOptions Parse(const QStringList &arguments);
};
