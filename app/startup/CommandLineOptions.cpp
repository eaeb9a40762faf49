/*
 * Reads options left to right after the program's name, so a repeated option keeps its last value.
 */
#include "CommandLineOptions.h"

CommandLineOptions CommandLineOptions::Parse(const QStringList &arguments)
{
    CommandLineOptions options;
    const qsizetype count = arguments.size();
    for (qsizetype i = 1; i < count; ++i) {
        const QString &argument = arguments[i];
        const bool hasValue = i + 1 < count;
        // An option whose value would lie past the end is ignored, and the next argument is taken
        // even if it starts with "-".
        if (argument == "-d" || argument == "--debug")
            options.debug = true;
        else if (argument == "-f" && hasValue)
            options.fileName = arguments[++i];
        else if ((argument == "-l" || argument == "--lang") && hasValue)
            options.language = arguments[++i];
        else if (argument.startsWith("--lang="))
            options.language = argument.mid(7);
    }
    return options;
}
