/*
 * Checks LoadRAW, which turns a camera RAW file into a BGRA bitmap, against pictures from separate
 * programs: dcraw_emu for fully developed files and ImageMagick for embedded JPEG previews. Each
 * test writes DNG files with a chosen sensor and preview kind into its own temporary folder.
 * TCountingLibRaw wraps the real library so a test can count handles and pictures, refuse to read
 * sensor data or hand back pictures of its own. Several tests then check that every handle was
 * closed and every picture given back. The debug text from LoadRAW is compared line by line, and
 * failures are read through the Exception message.
 */
#include "DngTestFiles.h"
#include "Exceptions.h"
#include "PixelOracle.h"
#include "ProgramFormats.h"
#include "TestSupport.h"
#include "parser_libraw.h"

#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace pixeloracle;

// What libraw's own developer program makes of the file with its default settings.
QByteArray DcrawEmuRgba(const QTemporaryDir &dir, const std::string &dng)
{
    // The picture is developed into a PNM in the same temporary folder, so each call overwrites
    // the last one; the program's output goes into the failure message when it does not return 0.
    const QString developed = dir.filePath("developed.pnm");
    QByteArray output;
    EXPECT_EQ(testsupport::RunProgram("dcraw_emu", {"-Z", developed, QString::fromStdString(dng)}, &output), 0)
        << output.toStdString();
    return ImageMagickRgba(developed);
}

// A 4:4:4 JPEG, so that any decoder's pixels stay within rounding of ImageMagick's.
std::vector<uint8_t> MakePreviewJpeg(const QTemporaryDir &dir)
{
    // The 40 x 30 size matches the preview size the tests declare in TJpegPreview; other tests
    // reuse this fixed preview.jpg path as a reference picture and as a non-RAW input.
    const QString path = dir.filePath("preview.jpg");
    EXPECT_EQ(testsupport::RunProgram(Convert, {"-size", "40x30", "gradient:orange-purple", "-sampling-factor", "1x1",
                                                "-quality", "92", path}),
              0);
    return testsupport::ReadFileBytes(path.toStdString());
}

// Returns the full path as a std::string, the form LoadRAW takes; the JPEG defaults to empty for
// files written with a bitmap preview or with none.
std::string WriteDng(const QTemporaryDir &dir, const QString &name, dngtest::TSensor sensor, dngtest::TPreview preview,
                     const dngtest::TJpegPreview &jpeg = {})
{
    const std::string path = dir.filePath(name).toStdString();
    dngtest::WriteDng(path, sensor, preview, jpeg);
    return path;
}

// Any message shown to the user fails the test, since these loads report only through their
// result, exceptions or the debug stream.
const TShowMessage NoMessageExpected = [](const std::string &message) { ADD_FAILURE() << message; };

// The real library with every handle and picture counted, and faults that the tests switch on.
class TCountingLibRaw : public TLibRaw {
public:
    TCountingLibRaw() : TLibRaw({"libraw.so.23", "libraw.so.20"})
    {
        // real_ keeps the library's own entry points; the overrides below are assigned only after
        // both loads, so loading into *this does not put the library's entry points back over
        // them.
        EXPECT_TRUE(LoadLibRaw(NoMessageExpected, real_));
        EXPECT_TRUE(LoadLibRaw(NoMessageExpected, *this));
        // The lambdas capture nothing, so they reach the instance through the static active_; only
        // the most recently constructed counter is served, and each test or case makes one at a
        // time.
        active_ = this;
        // handlesMade counts every handle ever opened and openHandles those not yet closed;
        // openHandles ending at 0 shows that each libraw_init was matched by a libraw_close.
        libraw_init = [](unsigned flags) {
            ++active_->handlesMade;
            ++active_->openHandles;
            return active_->real_.libraw_init(flags);
        };
        libraw_close = [](libraw_data_t *handle) {
            --active_->openHandles;
            active_->real_.libraw_close(handle);
        };
        // When a test sets madeThumb, its picture replaces the library's and is recorded as
        // fabricated, so the clear routine frees it itself.
        libraw_dcraw_make_mem_thumb = [](libraw_data_t *handle, int *error) {
            if (active_->madeThumb)
                return active_->Fabricated(active_->madeThumb(handle, error));
            return active_->Counted(active_->real_.libraw_dcraw_make_mem_thumb(handle, error));
        };
        libraw_dcraw_make_mem_image = [](libraw_data_t *handle, int *error) {
            if (active_->madeImage)
                return active_->Fabricated(active_->madeImage(handle, error));
            return active_->Counted(active_->real_.libraw_dcraw_make_mem_image(handle, error));
        };
        // openPictures drops for every picture given back; erase returns 1 only for a fabricated
        // picture, which came from calloc and so goes to std::free, while the library's own
        // pictures go back to the library.
        libraw_dcraw_clear_mem = [](libraw_processed_image_t *picture) {
            --active_->openPictures;
            if (active_->fabricated_.erase(picture) == 1)
                std::free(picture);
            else
                active_->real_.libraw_dcraw_clear_mem(picture);
        };
    }
    // Clears active_ so that the static pointer does not outlive the instance.
    ~TCountingLibRaw() override { active_ = nullptr; }

    // Stand-ins for the preview and the developed picture, made with malloc.
    libraw_processed_image_t *(*madeThumb)(libraw_data_t *handle, int *error) = nullptr;
    libraw_processed_image_t *(*madeImage)(libraw_data_t *handle, int *error) = nullptr;
    int handlesMade = 0;
    int openHandles = 0;
    int openPictures = 0;

private:
    // Counts only non-null pictures, since a null result leaves LoadRAW nothing to give back.
    libraw_processed_image_t *Counted(libraw_processed_image_t *picture)
    {
        if (picture != nullptr)
            ++openPictures;
        return picture;
    }
    // The pointer is recorded before it is counted, so the clear routine can tell it apart from
    // the library's pictures.
    libraw_processed_image_t *Fabricated(libraw_processed_image_t *picture)
    {
        if (picture != nullptr)
            fabricated_.insert(picture);
        return Counted(picture);
    }

    TLibRaw real_;
    std::set<void *> fabricated_;
    static inline TCountingLibRaw *active_ = nullptr;
};

// A 3 x 2 picture with zeroed data.
libraw_processed_image_t *MadePicture(LibRaw_image_formats type, uint16_t colours, uint16_t bits, uint32_t dataSize)
{
    // calloc zeroes the header and the data; the extra dataSize bytes run past the struct's own
    // trailing data array, so data_size bytes can be read from picture->data.
    auto *picture =
        static_cast<libraw_processed_image_t *>(std::calloc(1, sizeof(libraw_processed_image_t) + dataSize));
    *picture = {type, 2, 3, colours, bits, dataSize, {0}};
    return picture;
}

// The message of the Exception `load` raises; empty when it raises none.
std::string RaisedMessage(const std::function<void()> &load)
{
    // Only Exception is caught: any other exception escapes to gtest, and a load that returns
    // normally gives an empty string.
    try {
        load();
    } catch (const Exception &error) {
        return error.what();
    }
    return {};
}

class LoadRaw : public ::testing::Test {
protected:
    // Formats are registered as in the running program, so these loads see the same format setup.
    void SetUp() override { RegisterFormatsAsTheProgramDoes(); }
    // Each test gets its own temporary folder, removed together with the fixture, so file names
    // may repeat across tests.
    QTemporaryDir dir;
};

} // namespace

// Files without a usable JPEG preview are developed in full, colour and monochrome alike, as
// dcraw_emu does it.
TEST_F(LoadRaw, FilesWithoutAUsableJpegPreviewAreDevelopedLikeDcrawEmu)
{
    using namespace dngtest;
    // Too short for the library to read; and a JPEG without a frame, which it reads but cannot make.
    const std::vector<uint8_t> unreadable{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x02, 0x03};
    // Only the first two and last two bytes are set; everything between them stays zero.
    std::vector<uint8_t> frameless(404, 0);
    frameless[0] = 0xFF, frameless[1] = 0xD8, frameless[402] = 0xFF, frameless[403] = 0xD9;
    struct Case {
        QString name;
        TSensor sensor;
        TPreview preview;
        TJpegPreview jpeg;
        std::string debugAfterOpening;
    };
    // Every case must give dcraw_emu's picture, so a preview that is a bitmap, missing, unreadable
    // or frameless leads to full development rather than an error; only the frameless one leaves a
    // debug line about the failed image.
    const Case cases[] = {
        {"bitmap-preview.dng", TSensor::Colour, TPreview::Bitmap, {}, ""},
        {"no-preview.dng", TSensor::Colour, TPreview::None, {}, ""},
        {"monochrome.dng", TSensor::Monochrome, TPreview::None, {}, ""},
        {"monochrome-bitmap-preview.dng", TSensor::Monochrome, TPreview::Bitmap, {}, ""},
        {"unreadable-preview.dng", TSensor::Colour, TPreview::Jpeg, {unreadable, 40, 30}, ""},
        {"frameless-preview.dng", TSensor::Colour, TPreview::Jpeg, {frameless, 40, 30}, "Make memory image: -6\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::string path = WriteDng(dir, c.name, c.sensor, c.preview, c.jpeg);
        std::ostringstream debug;
        // The debug stream is passed so that the lines written during the load can be compared
        // exactly.
        const std::optional<TBGRABitmap> bitmap = LoadRAW(path, NoMessageExpected, &debug);
        ASSERT_TRUE(bitmap);
        // The developed picture has the sensor's size, not the 40 x 30 declared for the preview.
        EXPECT_EQ(bitmap->Width(), SensorWidth);
        EXPECT_EQ(bitmap->Height(), SensorHeight);
        EXPECT_EQ(BitmapRgba(*bitmap), DcrawEmuRgba(dir, path));
        // The first line always names the file; anything after it is only the case's expected
        // failure note.
        EXPECT_EQ(debug.str(), "Load RAW file: " + path + "\n" + c.debugAfterOpening);
    }
}

// The preview road reads no sensor data; the handle and the preview are given back as on every road.
TEST_F(LoadRaw, AJpegPreviewIsShownAtItsOwnSize)
{
    // This also writes dir/preview.jpg, the reference the pixels are compared with below.
    const std::vector<uint8_t> jpeg = MakePreviewJpeg(dir);
    const std::string path =
        WriteDng(dir, "jpeg-preview.dng", dngtest::TSensor::Colour, dngtest::TPreview::Jpeg, {jpeg, 40, 30});
    TCountingLibRaw library;
    // Fails the test if called, because showing a JPEG preview must not read sensor data.
    library.libraw_unpack = [](libraw_data_t *) {
        ADD_FAILURE() << "sensor data read";
        return -1;
    };
    const std::optional<TBGRABitmap> bitmap = LoadRAW(path, NoMessageExpected, nullptr, library);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->Width(), 40);
    ASSERT_EQ(bitmap->Height(), 30);
    // Bytes may differ by up to 3, allowing for rounding between two JPEG decoders.
    ExpectSameBytes(BitmapRgba(*bitmap), ImageMagickRgba(dir.filePath("preview.jpg")), 3);
    // One handle was opened and closed, and the preview picture was given back.
    EXPECT_EQ(library.handlesMade, 1);
    EXPECT_EQ(library.openHandles, 0);
    EXPECT_EQ(library.openPictures, 0);
}

// Neither a picture of another type nor bytes that are no picture at all stand for a RAW file: the load
// fails with the library's reason, which the debug lines carry too.
TEST_F(LoadRaw, AFileTheLibraryCannotOpenRaisesTheLibrarysReason)
{
    const std::string jpeg = dir.filePath("photo.jpg").toStdString();
    testsupport::WriteFileBytes(jpeg, MakePreviewJpeg(dir));
    // Random bytes under a RAW-style .cr2 name, so the extension alone does not decide; the fixed
    // seed gives the same bytes on every run.
    const std::string noise = dir.filePath("b.cr2").toStdString();
    std::mt19937 generator(5000);
    std::vector<uint8_t> bytes(5000);
    for (uint8_t &byte : bytes)
        byte = static_cast<uint8_t>(generator());
    testsupport::WriteFileBytes(noise, bytes);
    for (const std::string &path : {jpeg, noise}) {
        SCOPED_TRACE(path);
        std::ostringstream debug;
        EXPECT_EQ(RaisedMessage([&] { LoadRAW(path, NoMessageExpected, &debug); }),
                  "The camera RAW data could not be decoded: Unsupported file format or not RAW file");
        // The library's reason appears after the "could not be decoded" prefix in the exception
        // and alone as the second debug line.
        EXPECT_EQ(debug.str(), "Load RAW file: " + path + "\nUnsupported file format or not RAW file\n");
        // Without a debug stream the load still raises.
        EXPECT_THROW(LoadRAW(path, NoMessageExpected, nullptr), Exception);
    }
}

// Every other road closes its handles and gives back every picture the library made, also when the
// preview's JPEG data does not decode. A preview that could not be read costs a second handle, on
// which the file is developed.
TEST_F(LoadRaw, EveryRoadReleasesTheHandlesAndThePictures)
{
    using namespace dngtest;
    // MakePreviewJpeg also leaves dir/preview.jpg behind, which the fourth case loads as a non-RAW
    // file.
    const std::string withJpeg =
        WriteDng(dir, "jpeg.dng", TSensor::Colour, TPreview::Jpeg, {MakePreviewJpeg(dir), 40, 30});
    const std::string withBitmap = WriteDng(dir, "bitmap.dng", TSensor::Colour, TPreview::Bitmap);
    const std::string withoutPreview = WriteDng(dir, "none.dng", TSensor::Monochrome, TPreview::None);
    // Six zero bytes labelled as a JPEG: the library hands over a preview whose data does not
    // decode, and the load must raise.
    const auto undecodableJpeg = [](libraw_data_t *, int *) { return MadePicture(LIBRAW_IMAGE_JPEG, 3, 8, 6); };
    struct Case {
        std::string path;
        libraw_processed_image_t *(*madeThumb)(libraw_data_t *, int *);
        bool raises;
        int handles;
    };
    // Each case uses one handle except the file without a preview, where the preview read fails
    // and the file is developed on a second handle; the missing file still counts the handle made
    // before opening failed.
    const Case cases[] = {
        {withJpeg, undecodableJpeg, true, 1},
        {withBitmap, nullptr, false, 1},
        {withoutPreview, nullptr, false, 2},
        {dir.filePath("preview.jpg").toStdString(), nullptr, true, 1},
        {dir.filePath("missing.dng").toStdString(), nullptr, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh counter for each case, so the counts start at zero and active_ points at this
        // case's instance.
        TCountingLibRaw library;
        library.madeThumb = c.madeThumb;
        if (c.raises)
            EXPECT_THROW(LoadRAW(c.path, NoMessageExpected, nullptr, library), Exception);
        else
            EXPECT_NO_THROW(LoadRAW(c.path, NoMessageExpected, nullptr, library));
        // Zero open handles and pictures show that every road, failing ones included, closed its
        // handle and gave back the fabricated JPEG.
        EXPECT_EQ(library.handlesMade, c.handles);
        EXPECT_EQ(library.openHandles, 0);
        EXPECT_EQ(library.openPictures, 0);
    }
}

// The library's failures while developing end the load with their reason, never with a picture
// read past its data.
TEST_F(LoadRaw, FailuresWhileDevelopingEndTheLoadWithTheirReason)
{
    using namespace dngtest;
    // A colour file without a preview, so every load goes straight to full development, where the
    // breaks below take effect.
    const std::string path = WriteDng(dir, "no-preview.dng", TSensor::Colour, TPreview::None);
    const std::string opened = "Load RAW file: " + path + "\n";
    struct Case {
        const char *name;
        void (*breakLibrary)(TCountingLibRaw &);
        std::string debug;
        std::string reason;
    };
    // Each case breaks one step; the reason is the library's text for its error code, the system's
    // text for an errno value, or LoadRAW's own check of the picture it was handed.
    const Case cases[] = {
        {"unpack", [](TCountingLibRaw &l) { l.libraw_unpack = [](libraw_data_t *) { return -1; }; },
         opened + "Unspecified error\n", "Unspecified error"},
        {"process", [](TCountingLibRaw &l) { l.libraw_dcraw_process = [](libraw_data_t *) { return -4; }; },
         opened + "Out of order call of libraw function\n", "Out of order call of libraw function"},
        {"make image",
         [](TCountingLibRaw &l) {
             // The debug line keeps the raw error number, while the raised message gives its text.
             l.madeImage = [](libraw_data_t *, int *error) -> libraw_processed_image_t * {
                 *error = -100007;
                 return nullptr;
             };
         },
         opened + "Make memory image: -100007\n", "Unsufficient memory"},
        {"make image, system error",
         [](TCountingLibRaw &l) {
             // ENOMEM shows as its number, 12, in the debug line, and the reason is the C
             // library's text for it.
             l.madeImage = [](libraw_data_t *, int *error) -> libraw_processed_image_t * {
                 *error = ENOMEM;
                 return nullptr;
             };
         },
         opened + "Make memory image: 12\n", "Cannot allocate memory"},
        {"short data",
         [](TCountingLibRaw &l) {
             // One byte short of the 18 that a 3 x 2 picture of 3 colours at 8 bits needs, so the
             // check must stop before reading past the data.
             l.madeImage = [](libraw_data_t *, int *) { return MadePicture(LIBRAW_IMAGE_BITMAP, 3, 8, 17); };
         },
         opened + "Developed picture holds 17 bytes of 18\n", "Developed picture holds 17 bytes of 18"},
        {"four colours",
         [](TCountingLibRaw &l) {
             // 24 bytes is exactly 3 x 2 x 4, so only the colour count can be refused.
             l.madeImage = [](libraw_data_t *, int *) { return MadePicture(LIBRAW_IMAGE_BITMAP, 4, 8, 24); };
         },
         opened + "Developed picture with 4 colours of 8 bits is not supported\n",
         "Developed picture with 4 colours of 8 bits is not supported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCountingLibRaw library;
        // The break is applied after construction and replaces the counter's own override for that
        // step.
        c.breakLibrary(library);
        std::ostringstream debug;
        EXPECT_EQ(RaisedMessage([&] { LoadRAW(path, NoMessageExpected, &debug, library); }),
                  "The camera RAW data could not be decoded: " + c.reason);
        EXPECT_EQ(debug.str(), c.debug);
        // Even when developing fails, the handle is closed and any picture that was made is given
        // back.
        EXPECT_EQ(library.openHandles, 0);
        EXPECT_EQ(library.openPictures, 0);
    }
}

// 16-bit developed samples are narrowed like every other 16-bit colour of the program.
TEST_F(LoadRaw, SixteenBitDevelopedSamplesAreNarrowed)
{
    // The picture below replaces the developed one, so the bitmap takes its 3 x 2 size.
    const std::string path = WriteDng(dir, "no-preview.dng", dngtest::TSensor::Colour, dngtest::TPreview::None);
    TCountingLibRaw library;
    library.madeImage = [](libraw_data_t *, int *) {
        libraw_processed_image_t *picture = MadePicture(LIBRAW_IMAGE_BITMAP, 1, 16, 12);
        // Six 2-byte samples fill the 12 bytes exactly and are read row by row.
        const uint16_t samples[6] = {0, 257, 0x80FF, 0xFFFF, 0x1234, 0x00FF};
        std::memcpy(picture->data, samples, sizeof samples);
        return picture;
    };
    const std::optional<TBGRABitmap> bitmap = LoadRAW(path, NoMessageExpected, nullptr, library);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->Width(), 3);
    ASSERT_EQ(bitmap->Height(), 2);
    // Each value is the sample divided by 257 and rounded: 257 gives 1, 0x00FF (255) gives 1
    // rather than 0, 0x80FF gives 0x80 and 0xFFFF gives 0xFF.
    const uint8_t expected[6] = {0, 1, 0x80, 0xFF, 0x12, 0x01};
    // Sample i sits at column i % 3 and row i / 3, and a grey sample gives equal blue, green and
    // red.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bitmap->GetPixelAt(i % 3, i / 3), BGRA(expected[i], expected[i], expected[i])) << i;
}
