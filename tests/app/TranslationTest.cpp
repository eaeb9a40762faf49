/*
 * Tests reading gettext .po catalogues into PoCatalog, serving them through a PoTranslator
 * installed on the application, and choosing and finding the catalogue for the interface language.
 * Catalogues are built inline or taken from test data, and PoCatalog::Translate returning an empty
 * string means an entry was left out. Further cases cover damaged input, translations whose
 * placeholders or length disagree with the source, unreadable catalogue files reported on standard
 * error, and a metadata warning formatted through a mismatched catalogue. Under AddressSanitizer,
 * a heap test also measures what loading a catalogue costs.
 */
#include "ExplorerQuickPanel.h"
#include "InterfaceLanguage.h"
#include "LittleEndianBytes.h"
#include "PoCatalog.h"
#include "PoTranslator.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"
#include "fpeMetadata.h"
#include "fpestrconsts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Defined only under AddressSanitizer, whose allocator offers the malloc and free hooks used
// further down; without it the heap test is not compiled.
#define HEAP_HOOKS_AVAILABLE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The same for compilers that report the sanitizer through __has_feature rather than the macro.
#define HEAP_HOOKS_AVAILABLE 1
#endif
#endif
#ifdef HEAP_HOOKS_AVAILABLE
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Holds one of each kind of entry the reader must handle: the header with an empty msgid, a
// reference comment, a context, the same msgid without a context, strings split over lines with
// escapes, a fuzzy entry, an empty translation and a plural entry.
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

struct TranslationCase {
    const char *context, *source, *expected;
};

// Checks every case and prints the source on a failure, so one failing row does not hide the
// others.
void ExpectTranslations(const PoCatalog &catalog, std::span<const TranslationCase> cases)
{
    for (const TranslationCase &c : cases)
        EXPECT_EQ(catalog.Translate(c.context, QString::fromUtf8(c.source)), QString::fromUtf8(c.expected)) << c.source;
}

TEST(PoCatalog, ReadsEntriesAndLeavesOutFuzzyUntranslatedAndHeaderOnes)
{
    PoCatalog catalog;
    catalog.Parse(SampleCatalog);
    // An entry without msgctxt answers any context, as FileHelpers and TQRForm show, while TAppFrm
    // gets its own entry. Split strings are joined before lookup, a plural entry answers its
    // singular msgid with msgstr[0], and fuzzy, untranslated, header and msgid_plural keys give
    // empty.
    const TranslationCase cases[] = {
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
    ExpectTranslations(catalog, cases);
}

TEST(PoCatalog, DamagedEntriesDoNotSpoilTheNextOnes)
{
    // Unterminated strings, a trailing backslash, keywords without strings and a stray quote. The
    // next line adds a NUL and a 0xFF byte, and its explicit length of 5 keeps it from being cut
    // off at the NUL.
    QByteArray text = "msgid \"unterminated\nmsgstr \"\\\nmsgid\nmsgstr \"x\"\n\"\nmsgstr[0]\n";
    text += QByteArray("\0\xff\"\n\n", 5);
    text += "msgid \"Good\"\nmsgstr \"Gut\"\n";
    PoCatalog catalog;
    catalog.Parse(text);
    EXPECT_EQ(catalog.Translate("", "Good"), "Gut");
    PoCatalog empty;
    // Empty input yields an empty catalogue rather than an error.
    empty.Parse("");
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PoTranslator, TranslatesTheInterface)
{
    PoCatalog catalog;
    catalog.Parse(SampleCatalog);
    PoTranslator translator(catalog);
    // QCoreApplication::translate reaches the catalogue only while the translator is installed; it
    // is removed again so later tests see untranslated text.
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(QCoreApplication::translate("FileHelpers", "Remove File?"), "Datei entfernen?");
    // A missing entry falls back to the source text, not to an empty string.
    EXPECT_EQ(QCoreApplication::translate("FileHelpers", "Not in the catalogue"), "Not in the catalogue");
    QCoreApplication::removeTranslator(&translator);
}

// A German catalogue from the test data whose entries include the mismatches checked below.
const QString MismatchedCatalog = QString::fromStdString(testsupport::DataPath("translation/ferolux2.de.po"));

// A translation whose placeholders differ from its source's would break the formatting of the text, or put
// the arguments in the wrong places: the source is shown instead.
TEST(PoCatalog, LeavesOutTranslationsWhosePlaceholdersDifferFromTheSource)
{
    PoCatalog catalog;
    catalog.LoadFromFile(MismatchedCatalog);
    // The rows that keep their translation show the rule. Positional forms like %1:s and %0:d
    // match %s and %d, %2 and %1 may swap places, and a literal percent sign as in 100% is no
    // placeholder. Rows expected empty are left out.
    const TranslationCase cases[] = {
        {"fpestrconsts", "Data of tag $%.4x at stream position %d runs past the end; skipped.", ""},
        {"fpestrconsts", "Tag \"%s\" does not return a float value", ""},
        {"fpestrconsts", "Value %d out of range for tag \"%s\"", "Tag \"%1:s\": Wert %0:d außerhalb des Bereichs"},
        {"fpestrconsts", "Unknown value in tag \"%s\"", ""},
        {"UserPrompts", "\"%1\" could not be opened:\n%2", ""},
        {"TGuardedApplication", "An operation failed and was not completed:\n%1", ""},
        {"FileHelpers", "\"%1\" could not be removed: %2", "%2: \"%1\" wurde nicht entfernt"},
        {"UserPrompts", "\"%1\" already exists. Do you want to replace it?", "\"%1\" gibt es schon (100%). Ersetzen?"},
        {"FileHelpers", "Remove File?", "Datei entfernen?"},
    };
    ExpectTranslations(catalog, cases);

    // The plural marker counts as a placeholder too.
    PoCatalog plural;
    // The first translation drops %n, so it is left out; the second keeps it.
    plural.Parse("msgid \"%n files\"\nmsgstr \"Dateien\"\n\nmsgid \"%n pictures\"\nmsgstr \"%n Bilder\"\n");
    EXPECT_EQ(plural.Translate("", "%n files"), "");
    EXPECT_EQ(plural.Translate("", "%n pictures"), "%n Bilder");
}

// A translation far longer than its source is no translation of it and would take long to lay out; short
// sources get room for any wording.
TEST(PoCatalog, LeavesOutTranslationsFarLongerThanTheirSource)
{
    // The limits fit the larger of 4096 bytes and 64 times the source: "Name" may take 4096 but
    // not 4097, and 100 characters 6400 but not 6401.
    const struct {
        QByteArray source;
        qsizetype translationBytes;
        bool used;
    } cases[] = {
        {"Name", 4096, true},
        {"Name", 4097, false},
        {QByteArray(100, 's'), 6400, true},
        {QByteArray(100, 's'), 6401, false},
        {"Name", 16 * 1000 * 1000, false},
    };
    for (const auto &c : cases) {
        const QByteArray translation(c.translationBytes, 't');
        PoCatalog catalog;
        catalog.Parse("msgid \"" + c.source + "\"\nmsgstr \"" + translation + "\"\n");
        // Sizes, not the texts, so that a failure does not print megabytes.
        EXPECT_EQ(catalog.Translate("", QString::fromUtf8(c.source)).size(), c.used ? c.translationBytes : 0)
            << c.source.size() << " -> " << c.translationBytes;
    }
}

// A JPEG whose primary directory names the camera, points to the capture date and holds a description whose
// data lies past the end of the file.
std::vector<uint8_t> PhotoWithATagPastItsEnd()
{
    // Appends one 12-byte little-endian directory entry: tag, type, count, then the value or
    // offset.
    const auto entry = [](std::vector<uint8_t> &out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        PutU16(out, tag);
        PutU16(out, type);
        PutU32(out, count);
        PutU32(out, value);
    };
    // TIFF header in Intel byte order; the first directory starts at offset 8, right after it.
    std::vector<uint8_t> tiff{'I', 'I', 42, 0};
    PutU32(tiff, 8);
    // Three entries make the directory 2 + 3 × 12 + 4 = 42 bytes, so it ends at 50, where the EXIF
    // directory begins.
    PutU16(tiff, 3);
    entry(tiff, 0x0110, 2, 6, 68);           // Model, after both directories
    entry(tiff, 0x010E, 2, 100, 0x7FFFFFF0); // ImageDescription, past the end
    entry(tiff, 0x8769, 4, 1, 50);           // the EXIF directory
    PutU32(tiff, 0);
    // The EXIF directory at 50 holds one entry and takes 18 bytes, so the strings start at 68.
    // "Cam X" with its NUL takes 6 bytes, which puts the date at 74.
    PutU16(tiff, 1);
    entry(tiff, 0x9003, 2, 20, 74); // DateTimeOriginal
    PutU32(tiff, 0);
    // Each string goes in with its terminating NUL, matching the counts 6 and 20.
    for (const char *text : {"Cam X", "2021:03:04 10:20:30"})
        tiff.insert(tiff.end(), text, text + std::strlen(text) + 1);

    std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE1};
    // The APP1 length counts its own two bytes, the six-byte Exif header and the TIFF data.
    const size_t length = 2 + 6 + tiff.size();
    jpeg.push_back(static_cast<uint8_t>(length >> 8));
    jpeg.push_back(static_cast<uint8_t>(length));
    jpeg.insert(jpeg.end(), {'E', 'x', 'i', 'f', 0, 0});
    jpeg.insert(jpeg.end(), tiff.begin(), tiff.end());
    // A start-of-scan marker with an empty segment, then the end-of-image marker, close the file.
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
    return jpeg;
}

TEST(PoTranslator, AMismatchedMetadataMessageLeavesThePhotoReadable)
{
    // The unique_ptr owns the translator, so it is deleted at the end of the test, after it has
    // been removed from the application.
    const std::unique_ptr<PoTranslator> german(InstallCatalogTranslation(MismatchedCatalog));
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(QCoreApplication::translate("FileHelpers", "Remove File?"), "Datei entfernen?");
    TImgInfo info;
    TMemoryStream stream(PhotoWithATagPastItsEnd());
    // The warning for the description is formatted through the installed catalogue, whose
    // translation of that message is left out for its placeholders; reading must not throw.
    EXPECT_NO_THROW(info.LoadFromStream(stream));
    QCoreApplication::removeTranslator(german.get());

    ASSERT_TRUE(info.ContainsExif());
    const QuickPanelTexts texts = QuickPanelTextsOf(*info.ExifData());
    EXPECT_EQ(texts.camera, "Cam X");
    EXPECT_EQ(texts.date, CaptureDateText(EncodeDate(2021, 3, 4) + EncodeTime(10, 20, 30, 0), QLocale::system()));
    // The warning stays in English. Its position 2147483644 is the offset 0x7FFFFFF0 (2147483632)
    // plus 12, where the TIFF data starts in the file: 2 for SOI, 2 for the marker, 2 for the
    // length and 6 for the Exif header.
    EXPECT_EQ(info.Warnings(),
              std::vector<std::string>{"Data of tag $010E at stream position 2147483644 runs past the end; skipped."});
}

TEST(InterfaceLanguage, ACatalogueThatCannotBeReadIsSkippedWithAMessage)
{
    QTemporaryDir dir;
    const QString tooLarge = dir.filePath("large.po");
    {
        QFile file(tooLarge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past the limit; resize makes the file that long without writing any data.
        ASSERT_TRUE(file.resize(PoCatalog::MaxFileBytes + 1));
    }
    const QString pipe = dir.filePath("pipe.po");
    // A named pipe exists but is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString unreadable = dir.filePath("unreadable.po");
    {
        QFile file(unreadable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("msgid \"Open\"\nmsgstr \"Öffnen\"\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(unreadable).constData(), 0), 0);
    // A process running as root reads the file despite mode 0, so in that case the catalogue is
    // expected to load without a message.
    const bool rootReadsAnyway = ::access(QFile::encodeName(unreadable).constData(), R_OK) == 0;

    const std::pair<QString, std::string> cases[] = {
        {tooLarge, "The translation was skipped: Catalogue \"" + tooLarge.toStdString() + "\" is larger than 16 MiB\n"},
        {pipe, "The translation was skipped: Unable to open file \"" + pipe.toStdString() + "\": Not a regular file\n"},
        {dir.filePath("missing.po"), "The translation was skipped: Unable to open file \"" +
                                         dir.filePath("missing.po").toStdString() + "\": No such file or directory\n"},
        {unreadable, rootReadsAnyway ? ""
                                     : "The translation was skipped: Unable to open file \"" +
                                           unreadable.toStdString() + "\": Permission denied\n"},
    };
    for (const auto &[path, message] : cases) {
        testing::internal::CaptureStderr();
        const std::unique_ptr<PoTranslator> installed(InstallCatalogTranslation(path));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message) << path.toStdString();
        // A translator is returned exactly when nothing was printed.
        EXPECT_EQ(installed != nullptr, message.empty()) << path.toStdString();
        if (installed)
            QCoreApplication::removeTranslator(installed.get());
        // Whatever the case, no translation may remain installed afterwards.
        EXPECT_EQ(QCoreApplication::translate("TAppFrm", "Open"), "Open");
    }
}

#ifdef HEAP_HOOKS_AVAILABLE
// The heap a piece of work holds at its most, beyond what was in use when it began, and all it allocated on
// the way (a buffer grown by copying counts each copy), followed through the sanitizer's allocation hooks.
std::atomic<bool> heapCounting{false};
std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};
std::atomic<int64_t> heapAllocated{0};

struct HeapUse {
    int64_t peak;
    int64_t allocated;
};

// Adds each allocation to the total and to the bytes in use. It then raises the peak by
// compare-and-swap, so a concurrent allocation cannot lower it; a failed exchange reloads peak,
// and the loop stops once the peak is no lower than now.
void CountAllocation(const volatile void *, size_t size)
{
    if (!heapCounting)
        return;
    heapAllocated += static_cast<int64_t>(size);
    const int64_t now = heapInUse += static_cast<int64_t>(size);
    for (int64_t peak = heapPeak; now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
    }
}

// The free hook gets no size, so the block's size is asked of the allocator.
void CountRelease(const volatile void *pointer)
{
    if (heapCounting)
        heapInUse -= static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void *>(pointer)));
}

HeapUse HeapDuring(const std::function<void()> &work)
{
    // A function-local static, so the hooks are installed once per process, on the first call; a
    // zero result means the runtime did not take them.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountRelease);
    EXPECT_NE(installed, 0);
    // Counting restarts at zero, so the peak is measured from the heap in use when the work
    // begins.
    heapInUse = 0;
    heapPeak = 0;
    heapAllocated = 0;
    heapCounting = true;
    work();
    heapCounting = false;
    return {heapPeak, heapAllocated};
}

// Catalogues are read as they come: a file of empty lines or of one long message costs a small multiple of
// its size, not a list of its lines, and a long line is not copied again for every piece read.
TEST(PoCatalog, ReadingCostsASmallMultipleOfTheFile)
{
    constexpr int64_t size = 8 * 1024 * 1024;
    const QByteArray longMessage = "msgid \"long\"\nmsgstr \"" + QByteArray(size, 'x') + "\"\n";
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty lines", QByteArray(size, '\n')},
        {"one long message", longMessage},
    };
    QTemporaryDir dir;
    for (const auto &[name, text] : cases) {
        const QString path = dir.filePath("catalogue.po");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        PoCatalog catalog;
        const HeapUse heap = HeapDuring([&] { catalog.LoadFromFile(path); });
        // For the 8 MiB inputs this allows about 32 MiB at once and 64 MiB in all.
        EXPECT_LT(heap.peak, 4 * text.size()) << name;
        EXPECT_LT(heap.allocated, 8 * text.size()) << name;
    }
}
#endif

// One row: the command-line value and the three locale variables, where nullopt unsets a variable
// and an empty value sets it empty.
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
    // Sets or unsets the variables for this test only.
    ScopedEnvironment environment{{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
    EXPECT_EQ(InterfaceLanguage(c.commandLine), c.expected);
}

// Precedence checked: the command line, then LC_ALL, LC_MESSAGES and LANG, skipping empty values;
// with none set the result is empty. The winning value comes back unchanged, encoding suffix
// included.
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

    // Both languages/<program>.<lang>.po and locale/<lang>/LC_MESSAGES/<program>.po are searched.
    // de_DE.UTF-8 falls back to de, pt_BR keeps its full name, and it_IT@euro finds it under
    // locale. A directory given without the trailing slash works too. fr has only another
    // program's file, and C or empty find nothing.
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", "de_DE.UTF-8"), app + "languages/ferolux2.de.po");
    EXPECT_EQ(FindPoCatalog(dir.path(), "ferolux2", "pt_BR"), app + "languages/ferolux2.pt_BR.po");
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", "it_IT@euro"), app + "locale/it/LC_MESSAGES/ferolux2.po");
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", "fr"), "");
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", "C"), "");
    EXPECT_EQ(FindPoCatalog(app, "ferolux2", ""), "");
}

} // namespace
