#include "FreeImageLoader.h"
#include "Exceptions.h"
#include "FreeImageDecoding.h"
#include "PixelOracle.h"
#include "ProcessLimit.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace pixeloracle;

// `arguments` end with the output format's prefix ("PNG8:"), which the file's path completes.
std::string MakeWithImageMagick(const QTemporaryDir &dir, const QString &name, QStringList arguments)
{
    const QString path = dir.filePath(name);
    arguments.last() += path;
    QByteArray output;
    EXPECT_EQ(testsupport::RunProgram(Convert, arguments, &output), 0) << output.toStdString();
    return path.toStdString();
}

// ImageMagick writes 16-bit 565 BMP files with a version 5 header, which FreeImage 3.18 refuses;
// the same masks and pixels behind the plain 40-byte header make the file FreeImage reads.
void RewriteWithPlainInfoHeader(const std::string &path)
{
    std::vector<uint8_t> file = testsupport::ReadFileBytes(path);
    ASSERT_GT(file.size(), 138u);
    ASSERT_EQ(file[14], 124);
    const std::vector<uint8_t> pixels(file.begin() + 138, file.end());
    std::vector<uint8_t> plain(file.begin(), file.begin() + 66);
    plain[14] = 40;
    const uint32_t fileSize = static_cast<uint32_t>(66 + pixels.size());
    const uint32_t pixelOffset = 66;
    std::memcpy(&plain[2], &fileSize, 4);
    std::memcpy(&plain[10], &pixelOffset, 4);
    plain.insert(plain.end(), pixels.begin(), pixels.end());
    testsupport::WriteFileBytes(path, plain);
}

std::optional<TBGRABitmap> LoadWithoutMessages(const std::string &path)
{
    std::vector<std::string> messages;
    std::optional<TBGRABitmap> bitmap =
        LoadFreeImageBitmap(path, [&](const std::string &message) { messages.push_back(message); });
    EXPECT_TRUE(messages.empty());
    return bitmap;
}

// What loading the file raises.
std::string LoadFailure(const std::string &path)
{
    try {
        LoadWithoutMessages(path);
    } catch (const Exception &e) {
        return e.Message();
    }
    return "loaded";
}

const QStringList ColourSquare{
    "-size", "24x12", "xc:", "-sparse-color", "bilinear", "0,0 red 23,0 yellow 0,11 blue 23,11 green", "-depth", "8"};
const QStringList TransparentCorner{"-alpha", "set", "-region", "5x5+0+0", "-alpha", "transparent", "+region"};
const QStringList AlphaRamp{"-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"};
const QStringList FewColours{"-size", "20x10", "gradient:red-blue", "-depth", "8"};

} // namespace

// The program and its decoder held up together (a session frozen) for longer than the decoder may work: the
// decoder has not worked that long, and its picture is shown.
TEST(FreeImageLoader, AStopLongerThanTheDecodersLimitLeavesItsPicture)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const std::string sgi =
        MakeWithImageMagick(dir, "colours.sgi", {"-size", "64x48", "gradient:red-blue", "-depth", "8", "SGI:"});
    constexpr auto limit = 2s;
    const std::vector<pid_t> before = testsupport::ChildProcesses();
    bool stopped = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        pid_t decoder = -1;
        for (const pid_t child : testsupport::ChildProcesses())
            if (std::find(before.begin(), before.end(), child) == before.end())
                decoder = child;
        ASSERT_GT(decoder, 0);
        ::kill(decoder, SIGSTOP);
        std::this_thread::sleep_for(limit + 1s);
        ::kill(decoder, SIGCONT);
        stopped = true;
    });
    const std::optional<TBGRABitmap> picture = LoadFreeImageBitmap(
        sgi, [](const std::string &message) { ADD_FAILURE() << message; }, FreeImageLibrary(), limit);
    EXPECT_TRUE(stopped);
    ASSERT_TRUE(picture);
    ExpectSameBytes(BitmapRgba(*picture), ImageMagickRgba(QString::fromStdString(sgi)), 0);
}

// Every kind of standard picture arrives as ImageMagick's RGBA pixels, top row first.
TEST(FreeImageLoader, StandardPicturesGiveImageMagicksPixels)
{
    QTemporaryDir dir;
    struct Case {
        QString name;
        QStringList arguments;
        int tolerance = 0;
    };
    const Case cases[] = {
        {"palette1.png", FewColours + QStringList{"-colors", "2", "-define", "png:bit-depth=1", "PNG8:"}},
        {"palette1-transparent.png",
         FewColours + TransparentCorner + QStringList{"-colors", "2", "-type", "PaletteAlpha", "png:"}},
        {"palette4.png", FewColours + QStringList{"-colors", "10", "-define", "png:bit-depth=4", "PNG8:"}},
        {"palette4-transparent.png",
         FewColours + TransparentCorner + QStringList{"-colors", "9", "-type", "PaletteAlpha", "png:"}},
        {"palette1.bmp", FewColours + QStringList{"-colors", "2", "-type", "Palette", "BMP3:"}},
        {"palette4.bmp", FewColours + QStringList{"-colors", "10", "-type", "Palette", "BMP3:"}},
        {"palette8.png", ColourSquare + QStringList{"-colors", "200", "PNG8:"}},
        {"palette8-transparent.png",
         ColourSquare + TransparentCorner + QStringList{"-colors", "200", "-type", "PaletteAlpha", "png:"}},
        {"grey8.png", ColourSquare + QStringList{"-colorspace", "gray", "PNG:"}},
        // FreeImage widens 5 and 6 bits by truncating, ImageMagick by rounding.
        {"rgb565.bmp", ColourSquare + QStringList{"-define", "bmp:subtype=RGB565", "BMP:"}, 1},
        {"rgb24.bmp", ColourSquare + QStringList{"BMP3:"}},
        {"rgb24.png", ColourSquare + QStringList{"PNG24:"}},
        {"rgba32.png", ColourSquare + AlphaRamp + QStringList{"PNG32:"}},
        // 8-bit values widened to 16 bits, so both sides narrow them back to the same bytes.
        {"rgb48.png", ColourSquare + QStringList{"-depth", "16", "PNG48:"}},
        {"rgba64.png", ColourSquare + AlphaRamp + QStringList{"-depth", "8", "-depth", "16", "PNG64:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::string path = MakeWithImageMagick(dir, c.name, c.arguments);
        if (c.name == "rgb565.bmp")
            RewriteWithPlainInfoHeader(path);
        const std::optional<TBGRABitmap> bitmap = LoadWithoutMessages(path);
        ASSERT_TRUE(bitmap);
        ExpectSameBytes(BitmapRgba(*bitmap), ImageMagickRgba(QString::fromStdString(path)), c.tolerance);
    }
}

// 16-bit grey, floating point grey and floating point colour become a grey ramp of the file's size.
TEST(FreeImageLoader, WideAndFloatingPointSamplesGiveAMonotoneGreyRamp)
{
    QTemporaryDir dir;
    const QStringList ramp{"-size", "20x30", "gradient:white-black"};
    const QStringList floats{"-define", "quantum:format=floating-point", "-depth", "32", "-compress", "zip"};
    const std::pair<QString, QStringList> cases[] = {
        {"grey16.png", ramp + QStringList{"-colorspace", "gray", "-depth", "16", "PNG:"}},
        {"grey-float.tif", ramp + QStringList{"-colorspace", "gray"} + floats + QStringList{"TIFF:"}},
        {"rgb-float.tif", ramp + QStringList{"-type", "TrueColor"} + floats + QStringList{"TIFF:"}},
        {"rgb-float.pfm", ramp + QStringList{"PFM:"}},
    };
    for (const auto &[name, arguments] : cases) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<TBGRABitmap> bitmap = LoadWithoutMessages(MakeWithImageMagick(dir, name, arguments));
        ASSERT_TRUE(bitmap);
        ASSERT_EQ(bitmap->Width(), 20);
        ASSERT_EQ(bitmap->Height(), 30);
        std::vector<int> column;
        for (int y = 0; y < 30; ++y) {
            const TBGRAPixel first = bitmap->GetPixelAt(0, y);
            EXPECT_EQ(first, BGRA(first.red, first.red, first.red)) << "row " << y;
            for (int x = 1; x < 20; ++x)
                EXPECT_EQ(bitmap->GetPixelAt(x, y), first) << "row " << y;
            column.push_back(first.red);
        }
        EXPECT_NE(column.front(), column.back());
        EXPECT_TRUE(std::is_sorted(column.begin(), column.end()) || std::is_sorted(column.rbegin(), column.rend()));
    }
}

// A type the library does not know keeps the plain "cannot be displayed"; one it knows but cannot load says so.
TEST(FreeImageLoader, UnrecognisedAndUnloadableFilesAreToldApart)
{
    QTemporaryDir dir;
    std::vector<uint8_t> noise(3000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>((i * 7919 + i / 13) % 251);
    const std::string unknown = dir.filePath("x.xyz").toStdString();
    testsupport::WriteFileBytes(unknown, noise);
    // A PNG signature and header with nothing after them: recognised, but it cannot load.
    std::vector<uint8_t> png =
        testsupport::ReadFileBytes(MakeWithImageMagick(dir, "whole.png", ColourSquare + QStringList{"PNG:"}));
    png.resize(40);
    const std::string truncated = dir.filePath("truncated.png").toStdString();
    testsupport::WriteFileBytes(truncated, png);
    // A whole SGI file of 16-bit samples, a depth the library's SGI reader refuses.
    const std::string deepSgi =
        MakeWithImageMagick(dir, "deep.sgi", ColourSquare + QStringList{"-depth", "16", "SGI:"});
    const std::pair<std::string, std::string> cases[] = {
        {unknown, "The file \"" + unknown + "\" cannot be displayed because does not recognise the file type."},
        {truncated, "The file \"" + truncated + "\" cannot be displayed because FreeImage could not load it."},
        {deepSgi, "The file \"" + deepSgi + "\" cannot be displayed because FreeImage could not load it."},
    };
    for (const auto &[path, message] : cases)
        EXPECT_EQ(LoadFailure(path), message);
}

// The library cannot tell a file it cannot open from one of an unknown type; the system's reason is given.
TEST(FreeImageLoader, AFileThatCannotBeOpenedGivesTheSystemsReason)
{
    QTemporaryDir dir;
    const std::string plainFile = dir.filePath("plain").toStdString();
    testsupport::WriteFileBytes(plainFile, {1, 2, 3});
    const std::string folder = dir.filePath("folder.jp2").toStdString();
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    std::vector<std::pair<std::string, std::string>> cases = {
        {dir.filePath("missing.sgi").toStdString(), "No such file or directory"},
        {plainFile + "/np.sgi", "Not a directory"},
        {folder, "Is a directory"},
    };
    // Only a process without the power to read every file meets a file of mode 000.
    const std::string locked = MakeWithImageMagick(dir, "np.sgi", ColourSquare + QStringList{"SGI:"});
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    if (::access(locked.c_str(), R_OK) != 0)
        cases.emplace_back(locked, "Permission denied");
    for (const auto &[path, reason] : cases)
        EXPECT_EQ(LoadFailure(path), "Unable to open file \"" + path + "\": " + reason);
}

TEST(FreeImageLoader, UnrecognisedFilesFallBackToTheirExtensionsFormat)
{
    const std::pair<const char *, FREE_IMAGE_FORMAT> cases[] = {
        {"/pictures/x.targa", FIF_TARGA}, {"x.TGA", FIF_TARGA},     {"logo.Mng", FIF_MNG},
        {"disc/IMG0001.PCD", FIF_PCD},    {"phone.wbmp", FIF_WBMP}, {"halo.cut", FIF_CUT},
    };
    for (const auto &[path, format] : cases)
        EXPECT_EQ(FreeImageFormatByExtension(path), format) << path;
    for (const char *path : {"x.xyz", "tga", "/pictures.tga/x"})
        EXPECT_THROW(FreeImageFormatByExtension(path), Exception) << path;
}

// Runs again under an allocation limit: the library allocates every pixel a WBMP header declares, and
// its 32-bit copy four bytes each, before a single pixel is read, so the header is checked first.
TEST(FreeImageHostile, APictureDeclaredPastTheLimitIsRefusedFromItsHeader)
{
    QTemporaryDir dir;
    // A WBMP header (type 0, width and height 20,000 in seven-bit groups) and no pixels.
    const std::string path = dir.filePath("huge.wbmp").toStdString();
    testsupport::WriteFileBytes(path, {0x00, 0x00, 0x81, 0x9C, 0x20, 0x81, 0x9C, 0x20});
    try {
        LoadWithoutMessages(path);
        ADD_FAILURE() << "loaded";
    } catch (const Exception &e) {
        EXPECT_THAT(e.Message(), testing::StartsWith("Image too large"));
    }
}
