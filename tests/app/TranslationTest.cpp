#include "InterfaceLanguage.h"
#include "PoCatalog.h"
#include "PoTranslator.h"
#include "ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray SampleCatalog = R"(# German texts
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: fileHelpers.removefile
msgid "Remove File?"
msgstr "Datei entfernen?"

msgctxt "TAppFrm"
msgid "Open"
msgstr "Öffnen"

msgid "Open"
msgstr "Aufmachen"

msgid "Two "
"lines"
msgstr "Zwei\n"
"Zeilen \"zitiert\""

#, fuzzy
msgid "Guessed"
msgstr "Geraten"

msgid "Untranslated"
msgstr ""

msgid "One file"
msgid_plural "%n files"
msgstr[0] "Eine Datei"
msgstr[1] "%n Dateien"
)";

TEST(PoCatalog, ReadsEntriesAndLeavesOutFuzzyUntranslatedAndHeaderOnes)
{
    struct Case {
        const char *context, *source, *expected;
    };
    const Case cases[] = {
        {"FileHelpers", "Remove File?", "Datei entfernen?"},
        {"TAppFrm", "Open", "Öffnen"},
        {"TQRForm", "Open", "Aufmachen"},
        {"", "Two lines", "Zwei\nZeilen \"zitiert\""},
        {"", "One file", "Eine Datei"},
        {"", "Guessed", ""},
        {"", "Untranslated", ""},
        {"", "", ""},
        {"", "%n files", ""},
    };
    PoCatalog catalog;
    catalog.Parse(SampleCatalog);
    for (const Case &c : cases)
        EXPECT_EQ(catalog.Translate(c.context, c.source), QString(c.expected)) << c.source;
}

TEST(PoCatalog, DamagedEntriesDoNotSpoilTheNextOnes)
{
    QByteArray text = "msgid \"unterminated\nmsgstr \"\\\nmsgid\nmsgstr \"x\"\n\"\nmsgstr[0]\n";
    text += QByteArray("\0\xff\"\n\n", 5);
    text += "msgid \"Good\"\nmsgstr \"Gut\"\n";
    PoCatalog catalog;
    catalog.Parse(text);
    EXPECT_EQ(catalog.Translate("", "Good"), "Gut");
    PoCatalog empty;
    empty.Parse("");
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PoTranslator, TranslatesTheInterface)
{
    PoCatalog catalog;
    catalog.Parse(SampleCatalog);
    PoTranslator translator(catalog);
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(QCoreApplication::translate("FileHelpers", "Remove File?"), "Datei entfernen?");
    EXPECT_EQ(QCoreApplication::translate("FileHelpers", "Not in the catalogue"), "Not in the catalogue");
    QCoreApplication::removeTranslator(&translator);
}

struct LanguageCase {
    const char *name;
    QString commandLine;
    std::optional<QByteArray> lcAll, lcMessages, lang;
    QString expected;
};

void PrintTo(const LanguageCase &c, std::ostream *os)
{
    *os << c.name;
}

class InterfaceLanguages : public testing::TestWithParam<LanguageCase> {};

TEST_P(InterfaceLanguages, CommandLineThenLocaleVariables)
{
    const LanguageCase &c = GetParam();
    ScopedEnvironment environment{{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
    EXPECT_EQ(InterfaceLanguage(c.commandLine), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterfaceLanguages,
                         testing::Values(LanguageCase{"CommandLineWins", "fr", "de_DE.UTF-8", "it", "es", "fr"},
                                         LanguageCase{"LcAll", "", "de_DE.UTF-8", "it", "es", "de_DE.UTF-8"},
                                         LanguageCase{"LcMessages", "", std::nullopt, "it", "es", "it"},
                                         LanguageCase{"EmptySkipped", "", "", "", "es", "es"},
                                         LanguageCase{"None", "", std::nullopt, std::nullopt, std::nullopt, ""}),
                         [](const testing::TestParamInfo<LanguageCase> &info) { return info.param.name; });

TEST(InterfaceLanguage, FindsTheCatalogueNamedAfterTheProgram)
{
    QTemporaryDir dir;
    const QString app = dir.path() + "/";
    ASSERT_TRUE(QDir().mkpath(app + "languages"));
    ASSERT_TRUE(QDir().mkpath(app + "locale/it/LC_MESSAGES"));
    for (const QString &file : {app + "languages/ferolux2.de.po", app + "languages/ferolux2.pt_BR.po",
                                app + "locale/it/LC_MESSAGES/ferolux2.po", app + "languages/other.fr.po"}) {
        QFile created(file);
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    }

    EXPECT_EQ(FindPoCatalog(app, "ferolux2", "de_DE.UTF-8"), app + "languages/ferolux2.de.po");
    EXPECT_EQ(FindPoCatalog(dir.path(), "ferolux2", "pt_BR"), app + "languages/ferolux2.pt_BR.po");
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", "it_IT@euro"), app + "locale/it/LC_MESSAGES/ferolux2.po");
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", "fr"), "");
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", "C"), "");
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", ""), "");
}

} // namespace
