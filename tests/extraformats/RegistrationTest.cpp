/*
 * Checks what RegisterImagingFormats sets up: fourteen file formats in a fixed order, each with
 * its name, masks and features, the default imaging options, and a picture-file entry for every
 * extension that creates a TImagingGraphic. The first two tests call RegisterImagingFormats
 * themselves, and both run in one test process, so their equalities only hold if a repeated call
 * adds nothing twice. The last test checks that option registrations stay with the registered JPEG
 * format object while other objects of that class are created and destroyed.
 */
#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"
#include "ImagingJpeg.h"
#include "ImagingOptions.h"
#include "KitLoading.h"
#include "PictureFormats.h"
#include "RegisterImagingFormats.h"

#include <gtest/gtest.h>

using namespace Imaging;

namespace {

// One row of the expected table; the test reads the format at index position - 1, so position 14
// is checked against registered[13].
struct RegisteredFormat {
    int position; // in the kit's list, from 1
    const char *name;
    std::vector<std::string> masks;
    TFileFormatFeatures features;
};

// The kit's classes and their places in its list.
const std::vector<RegisteredFormat> &ExpectedFormats()
{
    // A function-local static, so the table is built on first use and every test reads the same
    // vector by reference.
    static const std::vector<RegisteredFormat> formats = {
        {1, "Windows Bitmap Image", {"*.bmp", "*.dib"}, {ffLoad, ffSave}},
        {2,
         "Joint Photographic Experts Group Image",
         {"*.jpg", "*.jpeg", "*.jfif", "*.jpe", "*.jif"},
         {ffLoad, ffSave}},
        {3, "Portable Network Graphics", {"*.png"}, {ffLoad, ffSave, ffMultiImage}},
        {4, "Multiple Network Graphics", {"*.mng"}, {ffLoad, ffSave, ffMultiImage}},
        {5, "JPEG Network Graphics", {"*.jng"}, {ffLoad, ffSave}},
        {6, "Graphics Interchange Format", {"*.gif"}, {ffLoad, ffSave, ffMultiImage}},
        {7, "DirectDraw Surface", {"*.dds"}, {ffLoad, ffSave, ffMultiImage}},
        {8, "Truevision Targa Image", {"*.tga"}, {ffLoad, ffSave}},
        {9, "Portable Bit Map", {"*.pbm"}, {ffLoad}},
        {10, "Portable Gray Map", {"*.pgm"}, {ffLoad, ffSave}},
        {11, "Portable Pixel Map", {"*.ppm"}, {ffLoad, ffSave}},
        {12, "Portable Arbitrary Map", {"*.pam"}, {ffLoad, ffSave}},
        {13, "Portable Float Map", {"*.pfm"}, {ffLoad, ffSave}},
        {14, "Radiance HDR/RGBE", {"*.hdr"}, {ffLoad, ffSave}},
    };
    return formats;
}

TEST(ImagingRegistration, FormatsArePresentInTheKitsOrder)
{
    RegisterImagingFormats();
    const auto &registered = FileFormats();
    // Asserting the count first keeps the position - 1 indexing below inside the registered list.
    ASSERT_EQ(registered.size(), ExpectedFormats().size());
    for (const RegisteredFormat &expected : ExpectedFormats()) {
        SCOPED_TRACE(expected.name);
        const TImageFileFormat &format = *registered[static_cast<size_t>(expected.position - 1)];
        EXPECT_EQ(format.Name(), expected.name);
        EXPECT_EQ(format.Masks(), expected.masks);
        EXPECT_EQ(format.Features(), expected.features);
    }
}

TEST(ImagingRegistration, KitOptionsAndPictureEntriesFollowTheFormats)
{
    RegisterImagingFormats();
    // Default option values that are expected to be in place once registration has run.
    EXPECT_EQ(GetOption(ImagingColorReductionMask), 255);
    EXPECT_EQ(GetOption(ImagingMipMapFilter), 1);
    EXPECT_EQ(GetOption(ImagingBinaryTreshold), 128);
    for (const auto &format : FileFormats()) {
        for (const std::string &extension : format->Extensions()) {
            SCOPED_TRACE(extension);
            const TPictureFileFormat *entry = FindPictureFileFormat(extension);
            ASSERT_NE(entry, nullptr);
            // An extension may map either to the shared all-in-one entry or to an entry named
            // after the format itself.
            EXPECT_TRUE(entry->Description == "Imaging Graphic AllInOne" || entry->Description == format->Name());
            // Create() returns an owning pointer whose object lives only until the end of this
            // full expression, which is long enough for the type check.
            EXPECT_NE(dynamic_cast<TImagingGraphic *>(entry->Create().get()), nullptr);
        }
    }
}

// Objects of a registered class made and destroyed later take their option registrations with
// them: the options reach the registered objects again.
TEST(ImagingRegistration, OptionsStayWithTheRegisteredObjects)
{
    TJpegFileFormat &registered = testsupport::RegisteredFormat<TJpegFileFormat>();
    // The current quality is saved so it can be put back at the end; if the ASSERT below fails,
    // the test returns early and the restore is skipped.
    const int32_t quality = registered.Quality();
    // Creates a second TJpegFileFormat and destroys it at once, which must not unhook the
    // registered object's options.
    TImageFileFormat::CreateFileFormat<TJpegFileFormat>().reset();
    // Option id 10 is expected to reach the registered object's Quality, as the next check shows.
    ASSERT_TRUE(SetOption(10, 55));
    EXPECT_EQ(registered.Quality(), 55);
    SetOption(10, quality);
}

} // namespace
