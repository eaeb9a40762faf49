/*
 * Chooses the interface language from the command line or the locale variables, reduces it to
 * candidate codes, looks for a PO catalogue named after the program in a fixed list of folders and
 * installs the first one found as a translator for the whole application.
 * InstallInterfaceTranslation runs these steps in that order. The translator is parented to the
 * application object, which deletes it.
 */
#include "InterfaceLanguage.h"

#include "AppConfig.h"
#include "FileHelpers.h"
#include "PoTranslator.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {

// "de_DE.UTF-8@euro" gives "de_DE" and then "de".
QStringList LanguageCandidates(const QString &language)
{
    QString code = language.section(u'@', 0, 0).section(u'.', 0, 0);
    // C and POSIX name the untranslated locale, so there are no candidates and FindPoCatalog tries
    // no path and returns empty.
    if (code.isEmpty() || code == "C" || code == "POSIX")
        return {};
    QStringList candidates{code};
    const QString base = code.section(u'_', 0, 0);
    // Without an underscore the base is the code itself and is not added twice; "_DE" gives an
    // empty base, which is skipped.
    if (base != code && !base.isEmpty())
        candidates.append(base);
    return candidates;
}

} // namespace

QString InterfaceLanguage(const QString &commandLineLanguage)
{
    if (!commandLineLanguage.isEmpty())
        return commandLineLanguage;
    // LC_ALL outranks LC_MESSAGES, which outranks LANG; a variable set to empty text counts as
    // unset.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString FindPoCatalog(const QString &appDirectory, const QString &programName, const QString &language)
{
    const QString folder = appDirectory.isEmpty() ? QString() : IncludeTrailingSeparator(appDirectory);
    // The full code is tried in all four places before its base, so a system "de_DE" catalogue
    // wins over a "de" one beside the program.
    for (const QString &code : LanguageCandidates(language)) {
        const QStringList paths{
            folder + "languages/" + programName + '.' + code + ".po",
            folder + "locale/" + programName + '.' + code + ".po",
            folder + "locale/" + code + "/LC_MESSAGES/" + programName + ".po",
            "/usr/share/locale/" + code + "/LC_MESSAGES/" + programName + ".po",
        };
        for (const QString &path : paths)
            if (FileExists(path))
                return path;
    }
    return {};
}

PoTranslator *InstallCatalogTranslation(const QString &path)
{
    PoCatalog catalog;
    try {
        catalog.LoadFromFile(path);
    } catch (const std::exception &error) {
        // No window can say it yet, and nothing is translated yet.
        std::fprintf(stderr, "The translation was skipped: %s\n", error.what());
        return nullptr;
    }
    auto *translator = new PoTranslator(std::move(catalog), QCoreApplication::instance());
    QCoreApplication::installTranslator(translator);
    return translator;
}

void InstallInterfaceTranslation(const QString &commandLineLanguage)
{
    const QString path =
        FindPoCatalog(GetAppDirectory(), QCoreApplication::applicationName(), InterfaceLanguage(commandLineLanguage));
    if (!path.isEmpty())
        InstallCatalogTranslation(path);
}
