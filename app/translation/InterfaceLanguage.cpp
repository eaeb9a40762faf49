#include "InterfaceLanguage.h"

#include "AppConfig.h"
#include "FileHelpers.h"
#include "PoTranslator.h"

#include <QCoreApplication>

namespace {

// "de_DE.UTF-8@euro" gives "de_DE" and then "de".
QStringList LanguageCandidates(const QString &language)
{
    QString code = language.section(u'@', 0, 0).section(u'.', 0, 0);
    if (code.isEmpty() || code == "C" || code == "POSIX")
        return {};
    QStringList candidates{code};
    const QString base = code.section(u'_', 0, 0);
    if (base != code && !base.isEmpty())
        candidates.append(base);
    return candidates;
}

} // namespace

QString InterfaceLanguage(const QString &commandLineLanguage)
{
    if (!commandLineLanguage.isEmpty())
        return commandLineLanguage;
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

void InstallInterfaceTranslation(const QString &commandLineLanguage)
{
    const QString path =
        FindPoCatalog(GetAppDirectory(), QCoreApplication::applicationName(), InterfaceLanguage(commandLineLanguage));
    PoCatalog catalog;
    if (path.isEmpty() || !catalog.LoadFromFile(path))
        return;
    QCoreApplication::installTranslator(new PoTranslator(std::move(catalog), QCoreApplication::instance()));
}
