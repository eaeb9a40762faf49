/*
 * Tests the batch converter, first through its pure helpers that size outputs, name them and place
 * watermarks, then through whole runs of TBatchConversion over pictures written to a temporary
 * folder. BatchRunFixture fills a TBatchConversionSettings, and its Run calls Prepare once and
 * then ConvertFile for every planned file. Each log line is collected twice: once with the isolate
 * marks around names removed, and once as shown. Outputs are checked with outside tools
 * (ImageMagick's identify and composite, webpinfo, dwebp, avifdec, pamfile). Log lines are
 * compared as exact strings, so any change of wording in the converter fails these tests.
 */
#include "BatchConversion.h"
#include "BGRABitmap.h"
#include "FPWritePNG.h"
#include "FoldingCard.h"
#include "ImageOracle.h"
#include "IniFile.h"
#include "RegisterFormats.h"
#include "TemporaryConfig.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::RunProgram;

TEST(BatchResize, FollowsTheTableOfModesAndProportions)
{
    using M = TResizeMode;
    // Each case pairs a source size and a request with the size ResizedSize must return. As the
    // cases show, each mode reads its own slots of the request: width and height, then long side,
    // then short side, then two percentages, and the last flag keeps proportions. With WidthHeight
    // and proportions kept, 4000 x 3000 fits the 1000 x 1000 box at a quarter and becomes 1000 x
    // 750; without proportions the box is taken as it is.
    struct Case {
        QSize source;
        TResizeRequest request;
        QSize expected;
    } cases[] = {
        {{4000, 3000}, {M::WidthHeight, 1000, 1000, 0, 0, 0, 0, true}, {1000, 750}},
        {{4000, 3000}, {M::WidthHeight, 1000, 1000, 0, 0, 0, 0, false}, {1000, 1000}},
        {{3000, 4000}, {M::LongSide, 0, 0, 1000, 0, 0, 0, true}, {750, 1000}},
        {{3000, 4000}, {M::LongSide, 0, 0, 1000, 0, 0, 0, false}, {3000, 1000}},
        {{2000, 2000}, {M::LongSide, 0, 0, 500, 0, 0, 0, false}, {500, 2000}},
        {{4000, 3000}, {M::LongSide, 0, 0, 1600, 0, 0, 0, true}, {1600, 1200}},
        {{3000, 4000}, {M::ShortSide, 0, 0, 0, 600, 0, 0, true}, {600, 800}},
        {{4000, 3000}, {M::ShortSide, 0, 0, 0, 600, 0, 0, true}, {800, 600}},
        {{3000, 4000}, {M::ShortSide, 0, 0, 0, 600, 0, 0, false}, {600, 4000}},
        {{4000, 3000}, {M::ShortSide, 0, 0, 0, 600, 0, 0, false}, {4000, 600}},
        {{1001, 601}, {M::Percent, 0, 0, 0, 0, 50, 25, false}, {500, 150}},
        // 500.5 rounds to the even 500, then 500 x 601 / 1001 = 300.2.
        {{1001, 601}, {M::Percent, 0, 0, 0, 0, 50, 25, true}, {500, 300}},
        {{30, 20}, {M::None, 1, 1, 1, 1, 1, 1, true}, {30, 20}},
    };
    // Without proportions, LongSide and ShortSide change only the side they name: 3000 x 4000 with
    // long side 1000 keeps its width and becomes 3000 x 1000. A square 2000 x 2000 takes its width
    // as the long side. Percent scales each side by its own percentage, so 601 at 25% is 150.25,
    // giving 150. None returns the source whatever the other slots hold.
    for (const Case &c : cases)
        EXPECT_EQ(ResizedSize(c.source, c.request), c.expected)
            << c.source.width() << "x" << c.source.height() << " mode " << static_cast<int>(c.request.mode);
}

TEST(BatchOutputs, NamesTakeTheFormatsExtension)
{
    // Only the last suffix is replaced, so "photo.tar.jpg" keeps ".tar". A name with no suffix, or
    // one whose only dot leads it, gets the extension appended.
    EXPECT_EQ(BatchOutputPath("/in/photo.tar.jpg", "/out/", ".png"), "/out/photo.tar.png");
    EXPECT_EQ(BatchOutputPath("/in/noext", "/out/", ".png"), "/out/noext.png");
    EXPECT_EQ(BatchOutputPath("/in/.hidden", "/out/", ".bmp"), "/out/.hidden.bmp");
    // The extensions are listed in the order of the format index; index 11, one past the table,
    // gives an empty string.
    const char *extensions[] = {".bmp", ".jpg",  ".png",  ".pcx", ".ppm", ".tif",
                                ".tga", ".webp", ".avif", ".pbm", ".pgm"};
    for (int index = 0; index < 11; ++index)
        EXPECT_EQ(BatchOutputExtension(index), extensions[index]);
    EXPECT_TRUE(BatchOutputExtension(11).isEmpty());
}

TEST(BatchWatermark, BasePositionsTruncateHalves)
{
    const QSize picture(101, 101), mark(10, 10);
    // The positions read as 0 top left, 1 bottom left, 2 centre, 3 top right and 4 bottom right.
    // The far edges sit at 101 - 10 = 91, and the centre (101 - 10) / 2 = 45.5 truncates to 45. A
    // position outside 0 to 4, such as 7, falls back to (0, 0).
    const std::pair<int, QPoint> cases[] = {{0, {0, 0}},  {1, {0, 91}},  {2, {45, 45}},
                                            {3, {91, 0}}, {4, {91, 91}}, {7, {0, 0}}};
    for (const auto &[position, expected] : cases)
        EXPECT_EQ(WatermarkBasePosition(position, picture, mark), expected) << position;
    // Centre with offsets (5, 5) on 101 x 101 lands at (50, 50).
    EXPECT_EQ(WatermarkBasePosition(2, picture, mark) + QPoint(5, 5), QPoint(50, 50));
}

// A run over files of a temporary folder, its log kept.
class BatchRunFixture : public testing::Test {
protected:
    // Runs before each test: formats are registered so pictures can be read and written, the "out"
    // folder exists, and format index 2 makes PNG outputs unless a test picks another.
    BatchRunFixture()
    {
        RegisterImageFormats();
        EXPECT_TRUE(QDir().mkpath(Path("out")));
        settings_.outputFolder = Path("out/");
        settings_.formatIndex = 2;
    }

    // Every path lies in the oracle's temporary folder, so nothing a run writes lands outside it.
    QString Path(const QString &name) const { return QString::fromStdString(oracle_.Path(name.toStdString())); }
    // By default this makes a 16 x 12 gradient, optionally with transparency. Parent folders are
    // made first, so names like "other/x.png" work.
    QString MakePicture(const QString &name, int width = 16, int height = 12, bool transparency = false)
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        TBGRABitmap picture = GradientPicture(width, height, transparency);
        TFPWriterPNG writer;
        TUniversalDrawer::SaveToFile(picture, Path(name).toStdString(), writer);
        // Written as PNG whatever the name says: the run loads by content.
        return Path(name);
    }
    // Prepare makes the plan. When it fails, for instance on an unreadable watermark picture, no
    // file is converted and the log holds only what Prepare wrote. ConvertFile runs in plan order,
    // so log lines follow the order of the entries.
    QStringList Run(const QStringList &entries)
    {
        settings_.entries = entries;
        log_.clear();
        shownLog_.clear();
        // The marks that set each name apart from the words around it are the subject of a test of their own.
        TBatchConversion run(settings_, [this](const QString &line) {
            // The stripping works on a copy, since line is const and shownLog_ keeps it exactly as
            // sent.
            log_ << QString(line).remove(QChar(0x2068)).remove(QChar(0x2069));
            shownLog_ << line;
        });
        if (run.Prepare())
            for (size_t file = 0; file < run.Count(); ++file)
                run.ConvertFile(file);
        return log_;
    }
    std::string Identify(const QString &path, const std::string &format) const
    {
        return oracle_.Identify(path.toStdString(), format);
    }

    // Owns the temporary folder behind Path and runs the outside tools used to check outputs.
    OracleDir oracle_;
    TemporaryConfig config_;
    TBatchConversionSettings settings_;
    QStringList log_;
    QStringList shownLog_;
};

class BatchFormatTableTest : public BatchRunFixture {};

TEST_F(BatchFormatTableTest, EveryFormatIsReadBackByOutsideTools)
{
    const QString input = MakePicture("in/picture.png", 16, 12, true);
    struct Case {
        int index;
        QString program;
        QStringList arguments;
        std::string expected;
    } cases[] = {
        {0, "identify", {"-format", "%wx%h %m"}, "16x12 BMP"},
        {2, "identify", {"-format", "%wx%h %m"}, "16x12 PNG"},
        {3, "identify", {"-format", "%wx%h %m"}, "16x12 PCX"},
        {5, "identify", {"-format", "%wx%h %m"}, "16x12 TIFF"},
        {6, "identify", {"-format", "%wx%h %m", "tga:"}, "16x12 TGA"},
        {7, "webpinfo", {}, "Format: Lossy"},
        {8, "avifdec", {"--info"}, "Resolution     : 16x12"},
        {4, "pamfile", {}, "16 by 12"},
        {9, "pamfile", {}, "16 by 12"},
        {10, "pamfile", {}, "16 by 12"},
    };
    // Each case reconverts the same input into another format. Index 1, JPEG, is checked in the
    // next test.
    for (const Case &c : cases) {
        settings_.formatIndex = c.index;
        ASSERT_EQ(Run({input}), QStringList({"Conversion File: picture.png - OK"})) << c.index;
        const QString output = Path("out/picture") + BatchOutputExtension(c.index);
        QStringList arguments = c.arguments;
        // identify is told the TGA format by a "tga:" prefix: an argument ending in ":" gets the
        // output path joined to it, giving "tga:" followed by the path of "out/picture.tga". Any
        // other argument list gets the path as a new argument.
        if (!arguments.isEmpty() && arguments.last().endsWith(':'))
            arguments.last() += output;
        else
            arguments << output;
        QByteArray report;
        // A nonzero exit fails the case, showing the tool's report.
        ASSERT_EQ(RunProgram(c.program, arguments, &report), 0) << c.index << report.toStdString();
        // Each report is searched for a fragment rather than compared whole, since the tools print
        // more than the checked line.
        EXPECT_NE(report.toStdString().find(c.expected), std::string::npos) << c.index << ": " << report.toStdString();
    }
}

TEST_F(BatchFormatTableTest, WriterOptionsComeFromTheSettings)
{
    const QString input = MakePicture("in/picture.png");
    const QString jpeg = Path("out/picture.jpg");
    settings_.formatIndex = 1;
    Run({input});
    // Without writer settings, JPEG comes out at quality 100, not interlaced, in sRGB colour.
    EXPECT_EQ(Identify(jpeg, "%Q %[interlace] %[colorspace]"), "100 None sRGB");
    settings_.writer.jpegQuality = 60;
    settings_.writer.jpegProgressive = true;
    settings_.writer.jpegGrayScale = true;
    Run({input});
    EXPECT_EQ(Identify(jpeg, "%Q %[interlace] %[colorspace]"), "60 JPEG Gray");

    // Lossless WebP is checked by webpinfo, and dwebp must then be able to decode the file.
    settings_.formatIndex = 7;
    settings_.writer.webpLossless = true;
    Run({input});
    QByteArray report;
    ASSERT_EQ(RunProgram("webpinfo", {Path("out/picture.webp")}, &report), 0);
    EXPECT_TRUE(report.contains("Format: Lossless")) << report.toStdString();
    ASSERT_EQ(RunProgram("dwebp", {Path("out/picture.webp"), "-o", Path("out/decoded.png")}, &report), 0);

    // These are the binary magic numbers of PPM, PBM and PGM; each ASCII form is the same digit
    // minus 3.
    const std::pair<int, QByteArray> maps[] = {{4, "P6"}, {9, "P4"}, {10, "P5"}};
    for (bool binary : {true, false})
        for (const auto &[index, magic] : maps) {
            settings_.formatIndex = index;
            settings_.writer.pnmBinary = binary;
            Run({input});
            QFile file(Path("out/picture") + BatchOutputExtension(index));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray expected = magic;
            // Worked example: for ASCII output, "P6" becomes "P3", "P4" becomes "P1" and "P5"
            // becomes "P2".
            if (!binary)
                expected[1] = static_cast<char>(expected[1] - 3);
            EXPECT_EQ(file.read(2), expected) << index << " binary " << binary;
            // pamfile must also parse the whole file, in both encodings.
            EXPECT_EQ(RunProgram("pamfile", {file.fileName()}), 0) << index;
        }
}

TEST_F(BatchFormatTableTest, ResizedOutputsHaveTheirSizes)
{
    // Long side 40 with proportions kept: 100 x 50 scales by 0.4 to 40 x 20, and 30 x 60 scales by
    // 2/3 to 20 x 40.
    settings_.resize = {TResizeMode::LongSide, 0, 0, 40, 0, 0, 0, true};
    Run({MakePicture("in/wide.png", 100, 50), MakePicture("in/tall.png", 30, 60)});
    EXPECT_EQ(Identify(Path("out/wide.png"), "%wx%h"), "40x20");
    EXPECT_EQ(Identify(Path("out/tall.png"), "%wx%h"), "20x40");
    // Percent 50/25 without proportions: 101 x 0.5 = 50.5 rounds to the even 50, and 61 x 0.25 =
    // 15.25 gives 15.
    settings_.resize = {TResizeMode::Percent, 0, 0, 0, 0, 50, 25, false};
    Run({MakePicture("in/odd.png", 101, 61)});
    EXPECT_EQ(Identify(Path("out/odd.png"), "%wx%h"), "50x15");
}

class BatchLogTest : public BatchRunFixture {};

TEST_F(BatchLogTest, InputsAreNeverReplacedAndOutputsNeverShared)
{
    const QString x = MakePicture("in/x.png");
    QFile original(x);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes are kept to prove that the skipped run left the input untouched.
    const QByteArray bytes = original.readAll();
    original.close();

    // With outputs in the input folder, x.png written as PNG would land on itself.
    settings_.outputFolder = Path("in/");
    EXPECT_EQ(Run({x}), QStringList({"Conversion File: x.png - Skipped: the output would replace an input file"}));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), bytes);
    original.close();

    settings_.outputFolder = Path("out/");
    // other/x.png, x again and x.jpg all map to out/x.png. Only the first entry writes it, and
    // each later one is skipped with the output named.
    const QString other = MakePicture("other/x.png");
    const QString jpegNamed = MakePicture("in/x.jpg");
    const QString output = Path("out/x.png");
    EXPECT_EQ(
        Run({x, other, x, jpegNamed}),
        QStringList({"Conversion File: x.png - OK",
                     "Conversion File: x.png - Skipped: " + output + " is written from another file of this run",
                     "Conversion File: x.png - Skipped: " + output + " is written from another file of this run",
                     "Conversion File: x.jpg - Skipped: " + output + " is written from another file of this run"}));
    // An output that is not an input is replaced, and the log says so.
    EXPECT_EQ(Run({x}), QStringList({"Conversion File: x.png - OK, replaced " + output}));
    // A link in the output folder that leads to an input counts as that input.
    QFile::remove(output);
    ASSERT_TRUE(QFile::link(x, output));
    EXPECT_EQ(Run({x}), QStringList({"Conversion File: x.png - Skipped: the output would replace an input file"}));
}

// A camera card folds the case of names, and through FUSE each spelling of a name has an inode number of its own:
// "IMG_0001.jpg" is the photo "IMG_0001.JPG" there, and two outputs spelled apart are one file.
TEST_F(BatchLogTest, OnACardThatFoldsCaseInputsAreNeverReplacedAndOutputsNeverShared)
{
    // WhyUnavailable returns a reason when the card cannot be set up here, and the test is skipped
    // with that reason.
    if (const auto why = testsupport::TFoldingCard::WhyUnavailable())
        GTEST_SKIP() << *why;
    testsupport::TFoldingCard card;
    ASSERT_FALSE(card.Failure()) << *card.Failure();
    ASSERT_TRUE(QDir().mkpath(card.FilePath("DCIM/100CANON")));
    QStringList photos;
    for (const QString name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
        photos << card.FilePath("DCIM/100CANON/" + name);
        // The photos hold PNG content under JPG names; a run loads them by content.
        ASSERT_TRUE(QFile::copy(MakePicture("in/" + name), photos.back()));
    }
    const auto bytes = [](const QString &path) { return testsupport::ReadFileBytes(path.toStdString()); };
    const auto original = bytes(photos[0]);

    settings_.formatIndex = 1;
    // Both spellings reach the photos' own folder. With format 1 the output "IMG_0001.jpg" folds
    // onto the input "IMG_0001.JPG", so every file must be skipped.
    for (const char *folder : {"DCIM/100CANON/", "dcim/100canon/"}) {
        settings_.outputFolder = card.FilePath(folder);
        EXPECT_EQ(Run(photos),
                  QStringList({"Conversion File: IMG_0001.JPG - Skipped: the output would replace an input file",
                               "Conversion File: IMG_0002.JPG - Skipped: the output would replace an input file"}))
            << folder;
    }
    // The input is byte for byte unchanged, and the folder gained no file under any spelling.
    EXPECT_EQ(bytes(photos[0]), original);
    EXPECT_EQ(QDir(card.FilePath("DCIM/100CANON")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"IMG_0001.JPG", "IMG_0002.JPG"}));

    // Two pictures from elsewhere whose names differ only in case: the second output reaches the first one's
    // file, which this run wrote.
    const QString upper = MakePicture("in/IMG_0009.JPG", 16, 12);
    // The lower-case picture is 8 x 6, so the size of the surviving output tells which input wrote
    // it.
    const QString lower = MakePicture("in/img_0009.jpg", 8, 6);
    settings_.formatIndex = 2;
    settings_.outputFolder = card.FilePath("DCIM/");
    const QString second = card.FilePath("DCIM/img_0009.png");
    const QString sharedOutput = second + " is written from another file of this run";
    EXPECT_EQ(Run({upper, lower}), QStringList({"Conversion File: IMG_0009.JPG - OK",
                                                "Conversion File: img_0009.jpg - Skipped: " + sharedOutput}));
    // The output written first keeps its 16 x 12 size; the second input did not overwrite it.
    EXPECT_EQ(Identify(card.FilePath("DCIM/IMG_0009.png"), "%wx%h"), "16x12");
    // Once it is there, the plan itself finds both outputs reaching it.
    const std::vector<TPlannedFile> plan = PlanBatchOutputs({upper, lower}, settings_.outputFolder, ".png");
    // Plan entries follow the input order. The first now only replaces an existing file, while the
    // second still carries the shared-output reason.
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_TRUE(plan[0].skipReason.isEmpty());
    EXPECT_TRUE(plan[0].replacesExisting);
    EXPECT_EQ(QString(plan[1].skipReason).remove(QChar(0x2068)).remove(QChar(0x2069)), sharedOutput);
}

TEST_F(BatchLogTest, TheWatermarkPictureIsProtectedLikeAnInput)
{
    // The output folder holds the logo, and the photo "logo.jpg" would be written over it as PNG.
    const QString logo = MakePicture("out/logo.png", 4, 4, true);
    // The logo's bytes are kept to show the skipped photo never touched it.
    const std::vector<uint8_t> logoBytes = testsupport::ReadFileBytes(logo.toStdString());
    const QString photo = MakePicture("in/logo.jpg");
    const QString other = MakePicture("in/other.jpg");
    settings_.pictureWatermarkOn = true;
    settings_.picturePath = logo;
    // "logo.jpg" would be written as out/logo.png, which is the watermark picture itself, so it is
    // skipped while other.jpg converts.
    EXPECT_EQ(Run({photo, other}),
              QStringList({"Conversion File: logo.jpg - Skipped: the output would replace the watermark picture",
                           "Conversion File: other.jpg - OK"}));
    EXPECT_EQ(testsupport::ReadFileBytes(logo.toStdString()), logoBytes);

    // Off, the picture is no input of the run, and an output may replace it as before.
    settings_.pictureWatermarkOn = false;
    EXPECT_EQ(Run({photo}), QStringList({"Conversion File: logo.jpg - OK, replaced " + logo}));
}

TEST_F(BatchLogTest, BadFilesAreLoggedAndTheRunGoesOn)
{
    const QString good1 = MakePicture("in/a.png");
    const QString truncated = MakePicture("in/b.png", 64, 64);
    // Cut to 60 bytes, the 64 x 64 PNG is no longer a whole picture.
    QFile::resize(truncated, 60);
    const QString text = Path("in/c.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all\n");
    file.close();
    const QString good2 = MakePicture("in/d.png");
    const QString blocked = MakePicture("in/e.png");
    // A folder at out/e.png blocks the write, so this error comes from saving rather than loading.
    ASSERT_TRUE(QDir().mkpath(Path("out/e.png")));
    const QString good3 = MakePicture("in/f.png");

    // Bad entries sit between good ones, so a success after each error shows that the run goes on.
    const QStringList log = Run({good1, truncated, text, good2, blocked, good3});
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], "Conversion File: a.png - OK");
    // Error texts come from the reader or the system, so only their opening is checked.
    EXPECT_TRUE(log[1].startsWith("Conversion File: b.png - Error: ")) << log[1].toStdString();
    EXPECT_TRUE(log[2].startsWith("Conversion File: c.png - Error: ")) << log[2].toStdString();
    EXPECT_EQ(log[3], "Conversion File: d.png - OK");
    EXPECT_TRUE(log[4].startsWith("Conversion File: e.png - Error: ")) << log[4].toStdString();
    EXPECT_EQ(log[5], "Conversion File: f.png - OK");
    for (const char *name : {"a.png", "d.png", "f.png"})
        EXPECT_EQ(Identify(Path("out/") + name, "%m"), "PNG") << name;
    EXPECT_FALSE(QFile::exists(Path("out/b.png")));
    EXPECT_FALSE(QFile::exists(Path("out/c.png")));
    // Nothing partial is left beside the outputs.
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.png", "d.png", "f.png"}));
}

// A right-to-left override in a name turned the rest of its line around ("Conversion File: badtamrof egami gnorW
// :rorrE - gnp."): the control shows as a mark and each name is set apart from the words of the line.
TEST_F(BatchLogTest, NamesInTheLogShowTheirControlsAndLeaveTheLineInPlace)
{
    const QString hebrew = MakePicture(QStringLiteral("in/\u05e9\u05dc\u05d5\u05dd.png"));
    // The name carries U+202E RIGHT-TO-LEFT OVERRIDE, and the file is no picture, so it lands in
    // an error line.
    const QString text = Path(QStringLiteral("in/bad\u202e.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all\n");
    file.close();

    Run({text, hebrew});
    ASSERT_EQ(shownLog_.size(), 2);
    // The override shows as U+FFFD. The name sits between U+2068 FIRST STRONG ISOLATE and U+2069
    // POP DIRECTIONAL ISOLATE, which shownLog_ keeps and log_ drops.
    const QString opening = QStringLiteral("Conversion File: \u2068bad\ufffd.png\u2069 - Error: ");
    EXPECT_TRUE(shownLog_[0].startsWith(opening)) << shownLog_[0].toStdString();
    EXPECT_FALSE(shownLog_[0].contains(QChar(0x202e))) << shownLog_[0].toStdString();
    // A right-to-left name without controls keeps its letters and still gets the isolates.
    EXPECT_EQ(shownLog_[1], QStringLiteral("Conversion File: \u2068\u05e9\u05dc\u05d5\u05dd.png\u2069 - OK"));
}

TEST_F(BatchLogTest, AnUnknownFormatWritesNothingAndSaysSo)
{
    // Index 11 is one past the last of the eleven formats.
    settings_.formatIndex = 11;
    EXPECT_EQ(Run({MakePicture("in/a.png")}),
              QStringList({"Conversion File: a.png - Error: Unknown output format 11"}));
    // Nothing at all is written to "out", not even a partial file.
    EXPECT_TRUE(QDir(Path("out")).isEmpty());
}

TEST_F(BatchLogTest, WatermarkPictureIsDecodedOnceOrStopsTheRun)
{
    settings_.pictureWatermarkOn = true;
    // A missing picture is only a warning: its line comes first, and the file still converts.
    settings_.picturePath = Path("missing.png");
    const QString a = MakePicture("in/a.png");
    QStringList log = Run({a});
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith("Watermark picture: ")) << log[0].toStdString();
    EXPECT_EQ(log[1], "Conversion File: a.png - OK");

    QFile bad(Path("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // This file starts with the PNG signature but holds nothing decodable after it. That is an
    // error rather than a warning: Prepare fails, and its line is all the log holds.
    bad.write("\x89PNG\r\n\x1a\n broken");
    bad.close();
    settings_.picturePath = bad.fileName();
    // The earlier output is removed, so the check below shows whether this run wrote one.
    QFile::remove(Path("out/a.png"));
    log = Run({a});
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Watermark picture: ")) << log[0].toStdString();
    EXPECT_FALSE(QFile::exists(Path("out/a.png")));
}

// The watermark line names the picture and says what became of the run: no picture drawn where none is,
// nothing converted where one cannot be read, with the system's or the reader's reason.
TEST_F(BatchLogTest, TheWatermarkLineNamesThePictureAndTheCause)
{
    const QString a = MakePicture("in/a.png");
    ASSERT_TRUE(QDir().mkpath(Path("logos")));
    QFile text(Path("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all\n");
    text.close();
    // A link to itself makes opening fail with the system's symbolic-link loop message.
    ASSERT_TRUE(QFile::link(Path("loop.png"), Path("loop.png")));
    // A named pipe exists but is no regular file; it is made with owner-only access.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.png")).constData(), 0600), 0);
    const struct {
        QString picture;
        QString line;
        bool converts;
    } cases[] = {
        {Path("missing.png"), " does not exist; no picture is drawn", true},
        {Path("logos"), " is a folder, not a picture; no picture is drawn", true},
        {Path("text.png"), " could not be read, no file was converted: Wrong image format", false},
        {Path("loop.png"), " could not be read, no file was converted: Too many levels of symbolic links", false},
        {Path("pipe.png"), " could not be read, no file was converted: Not a regular file", false},
    };
    settings_.pictureWatermarkOn = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture.toStdString());
        // Each case starts without an output, so the existence check below belongs to that case
        // alone.
        QFile::remove(Path("out/a.png"));
        settings_.picturePath = c.picture;
        QStringList expected{"Watermark picture: " + c.picture + c.line};
        // Only the missing and the folder cases let the file convert, without a mark.
        if (c.converts)
            expected << "Conversion File: a.png - OK";
        EXPECT_EQ(Run({a}), expected);
        EXPECT_EQ(QFile::exists(Path("out/a.png")), c.converts);
    }
}

// Another run (another window) writes the same output name after this run was planned: the other file
// stays, and this run's log says so instead of "OK".
TEST_F(BatchLogTest, AnOutputThatAppearsAfterThePlanIsKeptAndLogged)
{
    const QString a = MakePicture("in/a.png");
    const QString b = MakePicture("in/b.png");
    const QString output = Path("out/a.png");
    // The run is driven by hand rather than through Run, so a file can be written between Prepare
    // and ConvertFile.
    settings_.entries = {a, b};
    QStringList log;
    // The raw lines keep their isolate marks, hence the U+2068 and U+2069 in the expected strings.
    TBatchConversion run(settings_, [&log](const QString &line) { log << line; });
    ASSERT_TRUE(run.Prepare());
    // After the plan is made, out/a.png appears as a foreign file.
    QFile other(output);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("the other run's");
    other.close();
    run.ConvertFile(0);
    run.ConvertFile(1);
    EXPECT_EQ(log, QStringList({QStringLiteral("Conversion File: \u2068a.png\u2069 - Not written: \u2068") + output +
                                    QStringLiteral("\u2069 appeared meanwhile and was kept"),
                                QStringLiteral("Conversion File: \u2068b.png\u2069 - OK")}));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "the other run's");
    // Besides the kept foreign file and b's output, no temporary file is left behind.
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"a.png", "b.png"}));
}

class BatchWatermarkTest : public BatchRunFixture {
protected:
    // An opaque picture of gradients.
    QString Background(int width, int height)
    {
        // Always written to in/back.png, so each call replaces the picture before it.
        TBGRABitmap picture = GradientPicture(width, height, false);
        TFPWriterPNG writer;
        const QString path = Path("in/back.png");
        QDir().mkpath(Path("in"));
        TUniversalDrawer::SaveToFile(picture, path.toStdString(), writer);
        return path;
    }
};

TEST_F(BatchWatermarkTest, PictureWatermarkBlendsLikeComposite)
{
    const QString back = Background(40, 30);
    TBGRABitmap mark(10, 10);
    // The mark is a half-transparent gradient (alpha 128), so every one of its pixels tests the
    // blend with the background rather than a plain copy.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            mark.ScanLine(y)[x] = TBGRAPixel{static_cast<uint8_t>(25 * x), 200, static_cast<uint8_t>(25 * y), 128};
    // One opaque white corner makes a mirrored or misplaced mark differ from the reference.
    mark.ScanLine(0)[0] = TBGRAPixel{255, 255, 255, 255};
    TFPWriterPNG writer;
    TUniversalDrawer::SaveToFile(mark, Path("mark.png").toStdString(), writer);
    settings_.pictureWatermarkOn = true;
    settings_.picturePath = Path("mark.png");
    // Each position gets its own offset, some of them negative.
    const QPoint offsets[] = {{3, 2}, {2, -4}, {-1, 1}, {-3, 4}, {-2, -2}};
    for (int position = 0; position < 5; ++position) {
        settings_.basePosition = position;
        settings_.pictureOffset = offsets[position];
        QFile::remove(Path("out/back.png"));
        ASSERT_EQ(Run({back}), QStringList({"Conversion File: back.png - OK"})) << position;
        // Worked example: position 2 on 40 x 30 with a 10 x 10 mark starts at (15, 10), and offset
        // (-1, 1) moves it to (14, 11), giving geometry "+14+11". A negative coordinate brings its
        // own minus sign.
        const QPoint at = WatermarkBasePosition(position, {40, 30}, {10, 10}) + offsets[position];
        const std::string reference = oracle_.Path("reference.png");
        oracle_.Run("composite",
                    {"-geometry",
                     QString("%1%2%3%4").arg(at.x() < 0 ? "" : "+").arg(at.x()).arg(at.y() < 0 ? "" : "+").arg(at.y()),
                     Path("mark.png"), back, QString::fromStdString(reference)});
        const OraclePicture expected = oracle_.DecodeWithImageMagick(reference);
        TBGRABitmap actual;
        TUniversalDrawer::LoadFromFile(actual, Path("out/back.png").toStdString());
        // One level of difference per channel is allowed for rounding.
        EXPECT_LE(MaxColorDifference(actual, expected), 1) << position;
    }
}

TEST_F(BatchWatermarkTest, AMissingPictureLeavesThePlainConversion)
{
    const QString back = Background(20, 20);
    Run({back});
    TBGRABitmap plain;
    TUniversalDrawer::LoadFromFile(plain, Path("out/back.png").toStdString());
    settings_.pictureWatermarkOn = true;
    settings_.picturePath = Path("nothing-here.png");
    Run({back});
    TBGRABitmap marked;
    TUniversalDrawer::LoadFromFile(marked, Path("out/back.png").toStdString());
    ASSERT_EQ(plain.Width(), marked.Width());
    // All 4 bytes of every pixel must match: a missing mark picture leaves the output identical to
    // the plain conversion.
    EXPECT_EQ(0, std::memcmp(plain.Data(), marked.Data(), static_cast<size_t>(plain.Width() * plain.Height()) * 4));
}

// The box the text's line takes: from the position, the text's advance wide and the font's height high.
QRect TextBox(const QFont &font, const QString &text, QPoint at)
{
    // The height is the font's line height, not the ink of these letters, so the box is an upper
    // bound on where the text may draw.
    const QFontMetrics metrics(font);
    return QRect(at, QSize(metrics.horizontalAdvance(text), metrics.height()));
}

// Pixels that differ from white, as a bounding rectangle and the colour farthest from white.
struct Ink {
    QRect box;
    TBGRAPixel darkest{255, 255, 255, 255};
};

Ink InkOn(const TBGRABitmap &picture)
{
    // The box starts empty; its union with the first non-white pixel's 1 x 1 rectangle sets it.
    Ink ink;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const TBGRAPixel p = picture.ScanLine(y)[x];
            if (p.red == 255 && p.green == 255 && p.blue == 255)
                continue;
            ink.box |= QRect(x, y, 1, 1);
            // The darkest pixel is the one with the smallest sum of red, green and blue, starting
            // from white, so a lighter antialiased edge never replaces a fully inked pixel.
            if (p.red + p.green + p.blue < ink.darkest.red + ink.darkest.green + ink.darkest.blue)
                ink.darkest = p;
        }
    return ink;
}

TEST_F(BatchWatermarkTest, TextIsDrawnInsideItsFontBoxInItsColour)
{
    const QString white = Path("in/white.png");
    QDir().mkpath(Path("in"));
    // The picture is pure white, so every pixel that is not white is ink from the text.
    TBGRABitmap blank(300, 80, TBGRAPixel{255, 255, 255, 255});
    TFPWriterPNG writer;
    TUniversalDrawer::SaveToFile(blank, white.toStdString(), writer);
    settings_.textWatermarkOn = true;

    struct Case {
        TTextWatermark text;
        QFont font;
        TBGRAPixel colour;
    };
    QFont dejaVu("DejaVu Sans");
    dejaVu.setPixelSize(24);
    dejaVu.setBold(true);
    TTextWatermark styled{"DejaVu Sans", true, false, 24, 0x0000C0, "Ferolux test", {20, 30}};
    // Without the keys: black, 18 pixels, at (12, 12), the application's font.
    TBatchConversionSettings defaults;
    // Reading a configuration without the watermark keys yields the defaults asserted below.
    ReadConversionSettings(TIniFile(CFGFile), defaults);
    QFont application = QGuiApplication::font();
    application.setPixelSize(18);
    ASSERT_EQ(defaults.text.pixelSize, 18);
    ASSERT_EQ(defaults.text.position, QPoint(12, 12));
    const Case cases[] = {{styled, dejaVu, {0xC0, 0, 0, 255}}, {defaults.text, application, {0, 0, 0, 255}}};
    for (const Case &c : cases) {
        settings_.text = c.text;
        QFile::remove(Path("out/white.png"));
        ASSERT_EQ(Run({white}), QStringList({"Conversion File: white.png - OK"}));
        TBGRABitmap result;
        TUniversalDrawer::LoadFromFile(result, Path("out/white.png").toStdString());
        const Ink ink = InkOn(result);
        // One pixel of margin on each side allows for antialiasing spilling past the metrics box.
        const QRect box = TextBox(c.font, c.text.text, c.text.position).adjusted(-1, -1, 1, 1);
        EXPECT_FALSE(ink.box.isEmpty()) << c.text.fontName.toStdString();
        EXPECT_TRUE(box.contains(ink.box)) << c.text.fontName.toStdString();
        // The darkest pixel, at the core of a stroke, must carry the configured colour exactly.
        EXPECT_EQ(ink.darkest.red, c.colour.red);
        EXPECT_EQ(ink.darkest.green, c.colour.green);
        EXPECT_EQ(ink.darkest.blue, c.colour.blue);
    }
}

} // namespace
