/*
 * Tests saving a picture in each of the twelve entries of the save dialog, and the command around
 * it. Saved files are checked with outside tools run through RunProgram and decoded with
 * ImageMagick through OracleDir, then compared with what each format can keep. Options come from
 * the config file, set with SetIniInt and SetIniString before a save. The command tests queue
 * file, filter, question and dialog answers in FakePrompts, which one SaveAsWithPrompts call
 * consumes. A final test drives the main window's buttons.
 */
#include "SaveAs.h"
#include "BGRABitmap.h"
#include "FakePrompts.h"
#include "Format_JPEG.h"
#include "ImageOracle.h"
#include "IniHelpers.h"
#include "MainForm.h"
#include "MappedMemoryCap.h"
#include "ProgramFormats.h"
#include "Qor.Button.h"
#include "SaveAsCommand.h"
#include "SpeedButton.h"
#include "TemporaryConfig.h"
#include "TestSupport.h"
#include "format_pnm.h"
#include "format_webp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// At 16 by 12, x * 16 reaches at most 240 and y * 22 at most 220 on the coloured rows, so no
// channel wraps.
constexpr int PictureWidth = 16;
constexpr int PictureHeight = 12;

// At most 255 colours, so the GIF writer's exact table keeps them; the last row is fully transparent.
TBGRABitmap TestPicture()
{
    TBGRABitmap picture(PictureWidth, PictureHeight);
    // There are 16 x 11 = 176 distinct opaque colours plus the transparent row, which stays under
    // the 255 that the GIF table keeps.
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            picture.SetPixelAt(x, y,
                               y == PictureHeight - 1
                                   ? BGRAPixelTransparent
                                   : BGRA(static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 22), 160, 255));
    return picture;
}

uint8_t Luma(TBGRAPixel p)
{
    // Computes integer luma with weights of 299, 587 and 114 per thousand; the +500 rounds to
    // nearest. White gives (255000 + 500) / 1000 = 255.
    return static_cast<uint8_t>((299 * p.red + 587 * p.green + 114 * p.blue + 500) / 1000);
}

// What a format that keeps no alpha shows: the colours as stored, opaque.
TBGRABitmap Opaque(const TBGRABitmap &picture, const std::function<TBGRAPixel(TBGRAPixel)> &convert = {})
{
    TBGRABitmap result(picture);
    for (size_t i = 0; i < result.PixelCount(); ++i) {
        TBGRAPixel p = result.Data()[i];
        p.alpha = 255;
        // The converter sees the pixel already made opaque. With no converter, the colour channels
        // are kept as stored.
        result.Data()[i] = convert ? convert(p) : p;
    }
    return result;
}

TBGRAPixel Grey(TBGRAPixel p)
{
    const uint8_t luma = Luma(p);
    return BGRA(luma, luma, luma, 255);
}

TBGRAPixel BlackOrWhite(TBGRAPixel p)
{
    // The threshold sits at 128: luma 127 gives black and luma 128 gives white.
    const uint8_t level = Luma(p) < 128 ? 0 : 255;
    return BGRA(level, level, level, 255);
}

// Every test here saves through the registry's writers, as the program does after its start-up.
class RegisteredConfig : public TemporaryConfig {
public:
    // As a fixture member it registers the formats before each test body runs.
    RegisteredConfig() { RegisterFormatsAsTheProgramDoes(); }
};

// The mean colour difference over the pixels the expected picture shows opaque.
double MeanOpaqueDifference(const TBGRABitmap &expected, const OraclePicture &actual)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x) {
            const TBGRAPixel e = expected.GetPixelAt(x, y);
            const TBGRAPixel a = actual.Pixel8(x, y);
            // Pixels not fully opaque in the expected picture are skipped, so the transparent last
            // row does not count.
            if (e.alpha != 255)
                continue;
            sum += std::abs(e.red - a.red) + std::abs(e.green - a.green) + std::abs(e.blue - a.blue);
            // Three channels are counted per pixel, so the result is a mean per channel. It
            // returns 0 when no pixel is opaque, which avoids dividing by zero.
            count += 3;
        }
    return count ? sum / count : 0;
}

struct EntryCase {
    int entry;
    const char *name;
    // The outside program that names the file's format, its arguments before the file, and what its
    // output holds.
    QString program;
    QStringList arguments;
    std::string report;
    // The extension under which ImageMagick reads the bytes in that format.
    std::string decodeAs;
    // Maps the saved picture to what the format can show: unchanged, opaque, grey, or black and
    // white.
    std::function<TBGRABitmap(const TBGRABitmap &)> expected;
    bool keepsAlpha;
    // Lossless entries match exactly; lossy ones within this mean difference per colour channel.
    double meanTolerance;
    // A decoder that turns the file into a PNG first, where ImageMagick's own reader loses alpha.
    QString decoder = {};
};

// Lets gtest name a failing case by its format name instead of printing its bytes.
void PrintTo(const EntryCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<EntryCase> EntryCases()
{
    const auto same = [](const TBGRABitmap &p) { return p; };
    const auto opaque = [](const TBGRABitmap &p) { return Opaque(p); };
    // Entry numbers follow the dialog's filter order from 1 to 12. Only AVIF, JPEG and WebP are
    // compared by mean difference, at 3, 6 and 3; the rest must match exactly.
    return {
        {1, "avif", "avifdec", {"--info"}, "Resolution     : 16x12", "png", same, true, 3, "avifdec"},
        {2, "bmp", "identify", {"-format", "%m"}, "BMP", "bmp", same, true, 0},
        {3, "jpeg", "identify", {"-format", "%m"}, "JPEG", "jpg", opaque, false, 6},
        {4,
         "pbm",
         "pnmfile",
         {},
         "PBM raw",
         "pbm",
         [](const TBGRABitmap &p) { return Opaque(p, BlackOrWhite); },
         false,
         0},
        {5, "pcx", "identify", {"-format", "%m"}, "PCX", "pcx", opaque, false, 0},
        {6, "pgm", "pnmfile", {}, "PGM raw", "pgm", [](const TBGRABitmap &p) { return Opaque(p, Grey); }, false, 0},
        {7, "png", "identify", {"-format", "%m"}, "PNG", "png", same, true, 0},
        {8, "ppm", "pnmfile", {}, "PPM raw", "ppm", opaque, false, 0},
        {9, "tga", "identify", {"-format", "%m", "tga:"}, "TGA", "tga", same, true, 0},
        {10, "tiff", "tiffinfo", {}, "Image Width: 16", "tif", same, true, 0},
        {11, "webp", "webpinfo", {}, "Format: Lossy", "webp", same, true, 3},
        {12, "gif", "identify", {"-format", "%m"}, "GIF", "gif", same, true, 0},
    };
}

class SaveAsEntryTest : public testing::TestWithParam<EntryCase> {
protected:
    RegisteredConfig config_;
    OracleDir oracle_;
};

// Every entry writes its own format under a name ending in ".png".
TEST_P(SaveAsEntryTest, WritesTheEntrysFormatWhateverTheName)
{
    const EntryCase &c = GetParam();
    const TBGRABitmap picture = TestPicture();
    // The name ends in .png whatever the entry, so only the entry can choose the format.
    const std::string path = oracle_.Path("picture.png");
    SaveAsEntry(picture, QString::fromStdString(path), c.entry, CFGFile);
    // The writer is handed the picture on display itself and leaves it as it was.
    EXPECT_EQ(std::memcmp(picture.Data(), TestPicture().Data(), picture.PixelCount() * sizeof(TBGRAPixel)), 0);

    QByteArray report;
    QStringList arguments = c.arguments;
    // An argument ending in ':' is a format prefix, so the path is joined to it, e.g. "tga:"
    // becomes "tga:/…/picture.png". identify then reads the bytes as TGA instead of guessing from
    // the name.
    if (!arguments.isEmpty() && arguments.last().endsWith(':'))
        arguments.last() += QString::fromStdString(path);
    else
        arguments.append(QString::fromStdString(path));
    // The tool must succeed, and its output must hold the case's report, such as "PBM raw" from
    // pnmfile for entry 4.
    ASSERT_EQ(RunProgram(c.program, arguments, &report), 0) << report.toStdString();
    EXPECT_NE(report.toStdString().find(c.report), std::string::npos) << report.toStdString();

    // The file is copied under the case's extension so ImageMagick decodes it as that format. A
    // case with a decoder converts it to PNG instead.
    const std::string named = oracle_.Path("decoded." + c.decodeAs);
    if (c.decoder.isEmpty())
        ASSERT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(named)));
    else
        oracle_.Run(c.decoder, {QString::fromStdString(path), QString::fromStdString(named)});
    const OraclePicture decoded = oracle_.DecodeWithImageMagick(named);
    ASSERT_EQ(decoded.width, PictureWidth);
    ASSERT_EQ(decoded.height, PictureHeight);
    const TBGRABitmap expected = c.expected(picture);
    // A tolerance of zero demands that the largest channel difference be 0. Otherwise only the
    // mean over opaque pixels is bounded.
    if (c.meanTolerance == 0)
        EXPECT_EQ(MaxColorDifference(expected, decoded), 0);
    else
        EXPECT_LE(MeanOpaqueDifference(expected, decoded), c.meanTolerance);
    // Formats that keep alpha must show the last row clear and the first row opaque.
    if (c.keepsAlpha) {
        for (int x = 0; x < PictureWidth; ++x) {
            EXPECT_EQ(decoded.Pixel8(x, PictureHeight - 1).alpha, 0) << x;
            EXPECT_EQ(decoded.Pixel8(x, 0).alpha, 255) << x;
        }
    }
}

// Each instance is named by its case, e.g.
// Entries/SaveAsEntryTest.WritesTheEntrysFormatWhateverTheName/jpeg.
INSTANTIATE_TEST_SUITE_P(Entries, SaveAsEntryTest, testing::ValuesIn(EntryCases()),
                         [](const testing::TestParamInfo<EntryCase> &info) { return info.param.name; });

class SaveAsOptionsTest : public testing::Test {
protected:
    std::string Save(int entry, const TBGRABitmap &picture = TestPicture())
    {
        // Each save gets a fresh name (saved-1, saved-2, …), so no save lands on an earlier file.
        const std::string path = oracle_.Path("saved-" + std::to_string(++saves_));
        SaveAsEntry(picture, QString::fromStdString(path), entry, CFGFile);
        return path;
    }
    static std::string Report(const QString &program, const std::string &path)
    {
        QByteArray output;
        EXPECT_EQ(RunProgram(program, {QString::fromStdString(path)}, &output), 0);
        return output.toStdString();
    }
    static std::string Magic(const std::string &path)
    {
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        // Returns the first two bytes, e.g. "P4" for a binary black-and-white portable map, or an
        // empty string when the file holds fewer than two.
        return bytes.size() < 2 ? std::string() : std::string(bytes.begin(), bytes.begin() + 2);
    }

    RegisteredConfig config_;
    OracleDir oracle_;
    int saves_ = 0;
};

TEST_F(SaveAsOptionsTest, JpegOptionsAreReadAtEverySave)
{
    // The options are changed between the two saves and the second file shows the new values. This
    // proves the writer reads the config at each save.
    SetIniInt("Format_JPEG", "Compression_Level", 55, CFGFile);
    SetIniString("Format_JPEG", "GrayScale", "1", CFGFile);
    SetIniString("Format_JPEG", "Progressive", "1", CFGFile);
    // identify's %Q gives the JPEG quality, followed by the colour space and interlace.
    EXPECT_EQ(oracle_.Identify(Save(3), "%Q %[colorspace] %[interlace]"), "55 Gray JPEG");

    SetIniInt("Format_JPEG", "Compression_Level", 80, CFGFile);
    SetIniString("Format_JPEG", "GrayScale", "0", CFGFile);
    SetIniString("Format_JPEG", "Progressive", "0", CFGFile);
    EXPECT_EQ(oracle_.Identify(Save(3), "%Q %[colorspace] %[interlace]"), "80 sRGB None");
}

TEST_F(SaveAsOptionsTest, WebPLosslessDecidesTheKindOfFile)
{
    // Lossless 1 must give a lossless file and 0 a lossy one, in either order of runs.
    for (const auto &[lossless, kind] : {std::pair{"1", "Format: Lossless"}, {"0", "Format: Lossy"}}) {
        SetIniString("Format_WEBP", "Lossless", lossless, CFGFile);
        EXPECT_NE(Report("webpinfo", Save(11)).find(kind), std::string::npos) << lossless;
    }
}

TEST_F(SaveAsOptionsTest, PortableMapsFollowTheEntryAndBinary)
{
    // Only white and black pixels, so the last case below saves it as ppm and expects P4.
    TBGRABitmap blackAndWhite(4, 2, BGRA(255, 255, 255, 255));
    blackAndWhite.SetPixelAt(1, 1, BGRA(0, 0, 0, 255));
    const struct {
        int entry;
        const char *binary;
        bool blackAndWhitePicture;
        const char *magic;
    } cases[] = {
        {4, "1", false, "P4"}, {4, "0", false, "P1"}, {6, "1", false, "P5"}, {6, "0", false, "P2"},
        {8, "1", false, "P6"}, {8, "0", false, "P3"}, {8, "1", true, "P4"},
    };
    // Binary 1 picks the raw magic (P4, P5, P6) and 0 the plain one (P1, P2, P3). A ppm save of a
    // black-and-white picture with Binary 1 gives P4.
    for (const auto &c : cases) {
        SetIniString("Format_PNM", "Binary", c.binary, CFGFile);
        EXPECT_EQ(Magic(Save(c.entry, c.blackAndWhitePicture ? blackAndWhite : TestPicture())), c.magic)
            << c.entry << " " << c.binary;
    }
}

// Saving needs the picture and little more: no copy of it, and the GIF writer keeps no index or colour per pixel.
TEST_F(SaveAsOptionsTest, SavingKeepsNoCopyOfThePicture)
{
    // At 4096 x 2048 pixels of 4 bytes each, the picture takes 32 MiB.
    TBGRABitmap picture(4096, 2048);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.ScanLine(y)[x] =
                BGRA(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y));
    // These are the BMP, PCX, TGA and GIF entries.
    for (const int entry : {2, 5, 9, 12}) {
        SCOPED_TRACE(entry);
        std::string path;
        {
            // The picture takes 32 MiB; a copy of it would take as much again.
            testsupport::MappedMemoryCap cap(16 << 20);
            EXPECT_NO_THROW(path = Save(entry, picture));
        }
        EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 0);
    }
}

TEST_F(SaveAsOptionsTest, AnEntryOutsideTheTableWritesNothing)
{
    // 0 and 13 lie just outside 1..12 and -1 below it. No writer is made and no file appears.
    for (int entry : {0, 13, -1}) {
        EXPECT_EQ(CreateSaveAsWriter(entry, TestPicture(), CFGFile), nullptr);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Save(entry)))) << entry;
    }
}

// The save button's questions, answered by the fake user.
class SaveAsCommandTest : public testing::Test {
protected:
    SaveAsCommandTest()
    {
        // The option dialogs are members of this fixture, so these pointers stay valid for the
        // whole test.
        dialogs_.jpeg = &jpeg_;
        dialogs_.portableMap = &pnm_;
        dialogs_.webP = &webp_;
    }
    QString Path(const QString &name) const { return QString::fromStdString(oracle_.Path(name.toStdString())); }
    // One save: the dialog answers `name` with `entry`, the option dialog (when one shows) `options`.
    void SaveAs(const QString &name, int entry, const TBGRABitmap &picture = TestPicture(),
                FakePrompts::DialogAnswer options = FakePrompts::Press("QorButton1"))
    {
        prompts_.fileAnswers.push_back({name});
        prompts_.filterAnswers.push_back(entry);
        prompts_.dialogAnswers.push_back(options);
        SaveAsWithPrompts(picture, saveDialog_, dialogs_, {});
        // Unused dialog answers are dropped so an entry without options cannot leave one queued
        // for the next save.
        prompts_.dialogAnswers.clear();
    }
    static QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        // Returns empty when the file cannot be opened, so a missing file never compares equal to
        // "old".
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    RegisteredConfig config_;
    OracleDir oracle_;
    FakePrompts prompts_;
    TFrm_JPEG jpeg_;
    TFrm_PNM pnm_;
    TFrm_WEBP webp_;
    SaveAsOptionDialogs dialogs_;
    SaveDialogState saveDialog_;
};

TEST_F(SaveAsCommandTest, OnlyJpegPortableMapsAndWebPAskForOptions)
{
    // The array is indexed by entry - 1: only entries 3, 4, 6, 8 and 11 show an option dialog.
    const char *dialogOfEntry[] = {nullptr, nullptr,   "Frm_JPEG", "Frm_PNM", nullptr,    "Frm_PNM",
                                   nullptr, "Frm_PNM", nullptr,    nullptr,   "Frm_WEBP", nullptr};
    for (int entry = 1; entry <= 12; ++entry) {
        prompts_.dialogs.clear();
        SaveAs(Path(QString("entry-%1").arg(entry)), entry);
        const std::vector<QString> expected =
            dialogOfEntry[entry - 1] ? std::vector<QString>{dialogOfEntry[entry - 1]} : std::vector<QString>{};
        EXPECT_EQ(prompts_.dialogs, expected) << entry;
        EXPECT_TRUE(QFile::exists(Path(QString("entry-%1").arg(entry)))) << entry;
    }
    EXPECT_EQ(prompts_.messages, std::vector<QString>{});
}

TEST_F(SaveAsCommandTest, TheDialogOffersJpegFirstThenTheEntryLastChosen)
{
    SaveAs(Path("a"), 7);
    SaveAs(Path("b"), 9);
    ASSERT_EQ(prompts_.fileRequests.size(), 2u);
    EXPECT_EQ(prompts_.fileKinds[0], FileDialogKind::SaveFile);
    // The first dialog preselects entry 3, JPEG; the second preselects 7, the entry chosen in the
    // first save.
    EXPECT_EQ(prompts_.fileRequests[0].filterIndex, 3);
    EXPECT_EQ(prompts_.fileRequests[1].filterIndex, 7);
    EXPECT_TRUE(prompts_.fileRequests[0].defaultSuffix.isEmpty());
    // The twelve entries are joined by ";;", the form Qt's file dialogs take.
    const QStringList entries = prompts_.fileRequests[0].filter.split(";;");
    ASSERT_EQ(entries.size(), 12);
    EXPECT_EQ(entries[0], "AVif (*.Avif)");
    EXPECT_EQ(entries[2], "JPEG (*.jpg)");
    EXPECT_EQ(entries[11], "GIF (*.gif)");
    // A cancelled dialog keeps the entry.
    SaveAsWithPrompts(TestPicture(), saveDialog_, dialogs_, {});
    // 9 was chosen by the second save and survives the cancelled dialog.
    EXPECT_EQ(saveDialog_.filterIndex, 9);
}

TEST_F(SaveAsCommandTest, CancellingTheOptionsWritesNothingAndKeepsThem)
{
    SetIniInt("Format_JPEG", "Compression_Level", 70, CFGFile);
    // Saves the config's bytes beforehand, to show that cancelling writes no option back.
    const QByteArray config = Bytes(CFGFile);
    const struct {
        const char *name;
        FakePrompts::DialogAnswer answer;
    } cases[] = {
        {"Cancel", FakePrompts::Press("QorButton2")},
        {"close", {[](QDialog &dialog) { dialog.close(); }, std::nullopt}},
    };
    for (const auto &c : cases) {
        SaveAs(Path("cancelled.jpg"), 3, TestPicture(), c.answer);
        EXPECT_FALSE(QFile::exists(Path("cancelled.jpg"))) << c.name;
        EXPECT_EQ(Bytes(CFGFile), config) << c.name;
    }
}

TEST_F(SaveAsCommandTest, AnExistingFileIsReplacedOnlyOnYes)
{
    const QString target = Path("existing.png");
    // No and Cancel keep the old bytes; only Yes lets the save write.
    for (const auto &[answer, replaced] :
         {std::pair{QMessageBox::No, false}, {QMessageBox::Cancel, false}, {QMessageBox::Yes, true}}) {
        // The old bytes are rewritten each round, since the Yes round replaces them.
        WriteFileBytes(target.toStdString(), {'o', 'l', 'd'});
        prompts_.questions.clear();
        prompts_.dialogs.clear();
        prompts_.answers.push_back(answer);
        SaveAs(target, 3);
        ASSERT_EQ(prompts_.questions.size(), 1u);
        EXPECT_EQ(prompts_.questions[0].text, "\"" + QStringLiteral("\u2068") + target + QStringLiteral("\u2069") +
                                                  "\" already exists. Do you want to replace it?");
        // Only Yes and No are offered, though the fake answers Cancel in one round.
        EXPECT_EQ(prompts_.questions[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // The question comes before the options.
        EXPECT_EQ(prompts_.dialogs.size(), replaced ? 1u : 0u);
        EXPECT_EQ(Bytes(target) == "old", !replaced) << answer;
    }
    prompts_.questions.clear();
    // A name with no file behind it asks no question.
    SaveAs(Path("new.png"), 7);
    EXPECT_TRUE(prompts_.questions.empty());
}

TEST_F(SaveAsCommandTest, WriterErrorsAreShownAndLeaveTheFolderAsItWas)
{
    const QString target = Path("kept.png");
    WriteFileBytes(target.toStdString(), {'o', 'l', 'd'});
    // Lists the files beforehand, to show that a failed write leaves no new file.
    const QStringList before = QDir(Path("")).entryList(QDir::Files);
    const struct {
        const char *name;
        QString file;
        TBGRABitmap picture;
        std::string message;
    } cases[] = {
        {"empty picture", target, TBGRABitmap(), "Cannot write an empty image as"},
        {"missing folder", Path("missing/x.png"), TestPicture(), ""},
    };
    // The missing-folder case expects an empty text, which any message contains, so there only the
    // count of one message is checked.
    for (const auto &c : cases) {
        prompts_.messages.clear();
        // Yes answers the replace question for kept.png; the missing-folder case asks none.
        prompts_.answers.push_back(QMessageBox::Yes);
        SaveAs(c.file, 7, c.picture);
        ASSERT_EQ(prompts_.messages.size(), 1u) << c.name;
        EXPECT_NE(prompts_.messages[0].toStdString().find(c.message), std::string::npos)
            << c.name << ": " << prompts_.messages[0].toStdString();
        EXPECT_EQ(QDir(Path("")).entryList(QDir::Files), before) << c.name;
        EXPECT_EQ(Bytes(target), "old") << c.name;
    }
}

TEST(SaveAsMainWindowTest, TheSaveButtonWritesThePictureOnDisplay)
{
    RegisteredConfig config;
    OracleDir oracle;
    FakePrompts prompts;
    TBGRABitmap source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.SetPixelAt(x, y, BGRA(static_cast<uint8_t>(40 * x), static_cast<uint8_t>(100 * y), 7, 255));
    const QString shown = QString::fromStdString(oracle.Path("shown.png"));
    // The file the window opens, written as PNG by the same writer.
    SaveAsEntry(source, shown, 7, CFGFile);
    // The format table the loader reads from the working folder.
    WriteFileBytes(oracle.Path("flformats.ini"),
                   {'[', 'F', 'o', 'r', 'm', 'a', 't', 's', ']', '\n', '.', 'P', 'N', 'G', '=', '0', '\n'});
    const QString savedFolder = QDir::currentPath();
    // The window reads flformats.ini from the current folder, so the folder is switched here. The
    // unique_ptr's deleter switches it back when the test ends, even after a failed assertion.
    QDir::setCurrent(QString::fromStdString(oracle.Path("")));
    const std::unique_ptr<void, std::function<void(void *)>> restoreFolder(
        &oracle, [savedFolder](void *) { QDir::setCurrent(savedFolder); });

    TAppFrm window;
    window.show();
    window.ShowFile(shown, ShowInImageView);
    // This button is clicked before saving, so the saved file must hold the picture as the window
    // shows it, not shown.png as stored.
    window.findChild<TSpeedButton *>("SpeedButton21")->click();
    const QString saved = QString::fromStdString(oracle.Path("saved.png"));
    prompts.fileAnswers.push_back({saved});
    prompts.filterAnswers.push_back(7);
    // The save button consumes the queued file and filter answers.
    window.findChild<TSpeedButton *>("SpeedButton18")->click();

    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].toStdString();
    const OraclePicture decoded = oracle.DecodeWithImageMagick(saved.toStdString());
    ASSERT_EQ(decoded.width, 2);
    // The 3 x 2 source comes out 2 wide and 3 high.
    ASSERT_EQ(decoded.height, 3);
    // Turned counter-clockwise: (x, y) went to (y, width - 1 - x).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(decoded.Pixel8(y, 2 - x), source.GetPixelAt(x, y)) << x << "," << y;
}

} // namespace
