#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"
#include "ImagingOptions.h"
#include "PictureFormats.h"
#include "RegisterImagingFormats.h"

#include <gtest/gtest.h>

using namespace Imaging;

namespace {

struct RegisteredFormat {
    int position;
    const char *name;
    std::vector<std::string> masks;
    TFileFormatFeatures features;
};

// The kit's classes in their order, as far as they are built.
const std::vector<RegisteredFormat> &ExpectedFormats()
{
    static const std::vector<RegisteredFormat> formats = {
        {1,
         "Joint Photographic Experts Group Image",
         {"*.jpg", "*.jpeg", "*.jfif", "*.jpe", "*.jif"},
         {ffLoad, ffSave}},
    };
    return formats;
}

TEST(ImagingRegistration, FormatsArePresentInTheKitsOrder)
{
    RegisterImagingFormats();
    const auto &registered = FileFormats();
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
    EXPECT_EQ(GetOption(ImagingColorReductionMask), 255);
    EXPECT_EQ(GetOption(ImagingMipMapFilter), 1);
    EXPECT_EQ(GetOption(ImagingBinaryTreshold), 128);
    for (const auto &format : FileFormats()) {
        for (const std::string &extension : format->Extensions()) {
            SCOPED_TRACE(extension);
            const TPictureFileFormat *entry = FindPictureFileFormat(extension);
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->Description == "Imaging Graphic AllInOne" || entry->Description == format->Name());
            EXPECT_NE(dynamic_cast<TImagingGraphic *>(entry->Create().get()), nullptr);
        }
    }
}

} // namespace
