#include "ByteNamedFolder.h"
#include "TestSupport.h"

#include <QFile>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path Probe = FEROLUX_BINARY_DIR "/tests/program_folder_probe";
const fs::path Decoder = FEROLUX_BINARY_DIR "/app/ferolux2-freeimage";
const QString Picture = QStringLiteral(FEROLUX_TEST_DATA "/pngsuite/basn2c08.png");

const char *const GermanCatalog = "msgid \"\"\n"
                                  "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                  "\n"
                                  "msgctxt \"TAppFrm\"\n"
                                  "msgid \"Open\"\n"
                                  "msgstr \"Öffnen\"\n";

void WriteText(const fs::path &file, const char *text)
{
    FILE *written = std::fopen(file.c_str(), "w");
    ASSERT_NE(written, nullptr) << file;
    std::fputs(text, written);
    std::fclose(written);
}

// A copy of the program in `folder` with its format table, a plugin description and a German translation
// beside it, and its decoder when `withDecoder`.
void InstallCopy(const fs::path &folder, bool withDecoder)
{
    fs::create_directories(folder / "plugins");
    fs::create_directories(folder / "languages");
    fs::copy_file(Probe, folder / "program_folder_probe");
    fs::copy_file(FEROLUX_BINARY_DIR "/app/flformats.ini", folder / "flformats.ini");
    WriteText(folder / "plugins" / "example.ini", "[Config]\nDisplayName=Example\n");
    WriteText(folder / "languages" / "program_folder_probe.de.po", GermanCatalog);
    if (withDecoder)
        fs::copy_file(Decoder, folder / "ferolux2-freeimage");
}

} // namespace

// A copy of the program finds its own files beside itself, wherever it runs from: in a folder whose name is
// no UTF-8 too, and started through a link. Without its decoder it says so and runs none found elsewhere, not
// even the one the build made.
TEST(ProgramFolder, ACopyFindsItsOwnFilesBesideItselfAndNoDecoderElsewhere)
{
    testsupport::TByteNamedTemporaryDir scratch;
    const fs::path root = QFile::encodeName(scratch.path()).toStdString();
    const std::string found = "formats: 0\nplugins: example.ini\ntranslation: Öffnen\n";
    struct Case {
        const char *folder;
        bool withDecoder;
        std::string decoder;
    };
    const Case cases[] = {
        {"plain/app", true, "decoder: 32x32\n"},
        {"p\xFF/app", true, "decoder: 32x32\n"},
        {"without/app", false,
         "decoder: The file \"" + Picture.toStdString() +
             "\" cannot be displayed because its decoder could not be started: Failed to execute \"" +
             (root / "without/app/ferolux2-freeimage").string() + "\": No such file or directory.\n"},
    };
    int copies = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = root / c.folder;
        InstallCopy(folder, c.withDecoder);
        // Started through a link in a folder whose name is UTF-8, as the test's runner takes only such names;
        // the program still runs from the folder the link leads to. The link keeps the program's name, which
        // names its translation.
        const fs::path link = root / ("link-" + std::to_string(++copies)) / "program_folder_probe";
        fs::create_directories(link.parent_path());
        ASSERT_EQ(::symlink((folder / "program_folder_probe").c_str(), link.c_str()), 0);
        QByteArray output;
        EXPECT_EQ(testsupport::RunProgram(QFile::decodeName(link.c_str()), {Picture}, &output), 0);
        EXPECT_EQ(output.toStdString(), found + c.decoder);
    }
}
