#pragma once

#include <QString>
#include <QStringList>

class PoTranslator;

// The language of the interface: the one the command line names, else the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; empty text when none is.
QString InterfaceLanguage(const QString &commandLineLanguage);

// The PO catalogue named after the program for `language` ("de_DE.UTF-8" also finds "de_DE"
// and "de" catalogues): looked for under `appDirectory` in languages/, locale/ and
// locale/<language>/LC_MESSAGES/, then in the system's locale folder. Empty when none exists,
// and for the untranslated "C" and "POSIX" locales.
QString FindPoCatalog(const QString &appDirectory, const QString &programName, const QString &language);

// Installs the translation of the catalogue at `path`, owned by the application. A catalogue that cannot be
// read is skipped with a line on standard error, which leaves the interface in English; nothing then.
PoTranslator *InstallCatalogTranslation(const QString &path);

// Installs the translation of the interface language's catalogue, when there is one.
void InstallInterfaceTranslation(const QString &commandLineLanguage);
