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

} // namespace
