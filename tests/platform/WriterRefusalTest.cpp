#include "BGRABitmap.h"
#include "BGRAWriteAvif.h"
#include "BGRAWriteWebP.h"
#include "Exceptions.h"
#include "FPWriteBMP.h"
#include "FPWriteJPEG.h"
#include "FPWritePCX.h"
#include "FPWritePNG.h"
#include "FPWritePNM.h"
#include "FPWriteTarga.h"
#include "FPWriteTiff.h"
#include "FPWriteXPM.h"
#include "FileSizeLimit.h"
#include "SafeFileWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

template <class Writer> std::unique_ptr<TFPCustomImageWriter> Create()
{
    return std::make_unique<Writer>();
}

TEST(Writers, RefuseAPictureWithoutPixels)
{
    const std::vector<std::pair<const char *, std::function<std::unique_ptr<TFPCustomImageWriter>()>>> writers = {
        {"JPEG", Create<TFPWriterJPEG>},  {"PNG", Create<TFPWriterPNG>},     {"BMP", Create<TFPWriterBMP>},
        {"PCX", Create<TFPWriterPCX>},    {"Targa", Create<TFPWriterTarga>}, {"TIFF", Create<TFPWriterTiff>},
        {"XPM", Create<TFPWriterXPM>},    {"PNM", Create<TFPWriterPNM>},     {"WebP", Create<TBGRAWriterWebP>},
        {"AVIF", Create<TBGRAWriterAvif>}};
    for (const auto &[name, create] : writers) {
        for (const auto &[w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
            TBGRABitmap empty(w, h);
            TMemoryStream stream;
            try {
                create()->WriteImage(&stream, &empty);
                ADD_FAILURE() << name << " wrote a " << w << " x " << h << " picture";
            } catch (const FPImageException &e) {
                EXPECT_EQ(std::string(e.what()), std::string("Cannot write an empty image as ") + name);
            }
            EXPECT_EQ(stream.Size(), 0) << name;
        }
    }
}

// A PCX header counts the bytes of a plane line in 16 bits, and lines hold an even number of bytes: a picture
// 65,535 pixels wide would need 65,536 and was written with a count of 0.
TEST(Writers, PcxRefusesWidthsItsLineCountCannotHold)
{
    for (const auto &[width, written] : {std::pair{65534, true}, {65535, false}}) {
        TBGRABitmap picture(width, 1);
        TMemoryStream stream;
        if (!written) {
            try {
                TFPWriterPCX().WriteImage(&stream, &picture);
                ADD_FAILURE() << "a " << width << " pixels wide picture was written";
            } catch (const FPImageException &e) {
                EXPECT_EQ(std::string(e.what()), "Image is too large for PCX");
            }
            EXPECT_EQ(stream.Size(), 0);
            continue;
        }
        TFPWriterPCX().WriteImage(&stream, &picture);
        const std::vector<uint8_t> &bytes = stream.Bytes();
        ASSERT_GT(bytes.size(), 128u);
        EXPECT_EQ(bytes[8] | bytes[9] << 8, width - 1) << "last column";
        EXPECT_EQ(bytes[66] | bytes[67] << 8, width) << "bytes per plane line";
    }
}

// A write that falls short is told as the other writers tell it, naming the file and the system's reason, whether
// not even the header fits or the room runs out among the strips; no temporary file is left behind.
TEST(Writers, TiffThatCannotBeWrittenNamesTheFileAndTheReason)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("full.tif").toStdString();
    // Noise, which LZW cannot shrink below the room left.
    TBGRABitmap noise(100, 100);
    uint32_t seed = 1;
    for (int y = 0; y < noise.Height(); ++y)
        for (int x = 0; x < noise.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.SetPixelAt(x, y, BGRA(seed >> 24, seed >> 16, seed >> 8));
        }
    for (const rlim_t room : {rlim_t{0}, rlim_t{4096}}) {
        std::string message;
        {
            const testsupport::FileSizeLimit limit(room);
            try {
                WriteFileAtomically(path, [&](TStream &file) { TFPWriterTiff().WriteImage(&file, &noise); });
            } catch (const std::exception &e) {
                message = e.what();
            }
        }
        EXPECT_EQ(message, "Unable to write file \"" + path + "\": File too large") << room << " bytes of room";
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::Files | QDir::Hidden)) << room << " bytes of room";
    }
}

} // namespace
