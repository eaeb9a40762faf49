/*
 * Checks the Imaging kit's core: the per-format info records, ImageDataSize, allocation with its
 * limits and per-load budgets, error chaining, duplication and release, the option table with
 * format-owned options, and metadata storage. Allocation tests run under scoped limits from
 * TestSupport, so small pictures reach the limits. Option tests register the kit's options first
 * and reset what they change, because the table is shared by all tests.
 */
#include "ImagingConversion.h"
#include "ImagingFileFormat.h"
#include "ImagingLimits.h"
#include "ImagingMetadata.h"
#include "ImagingOptions.h"
#include "ImagingTypes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Imaging;

namespace {

using testsupport::ScopedAllocationLimits;

TEST(ImagingPixelFormats, RecordsDescribeEveryFormatOfTheTable)
{
    struct Case {
        TImageFormat format;
        const char *name;
        int bytes, channels;
        bool gray, alpha, floating, packed, special;
        TImageFormat swapped, nearest;
    };
    // Block formats and Binary report 0 bytes per pixel, are marked special and name the plain
    // format they convert through. Only formats with an R/B swapped twin name one.
    const Case cases[] = {
        {ifIndex8, "Index8", 1, 1, false, false, false, false, false, ifUnknown, ifUnknown},
        {ifA8Gray8, "A8Gray8", 2, 2, true, true, false, false, false, ifUnknown, ifUnknown},
        {ifGray64, "Gray64", 8, 1, true, false, false, false, false, ifUnknown, ifUnknown},
        {ifA1R5G5B5, "A1R5G5B5", 2, 4, false, true, false, true, false, ifUnknown, ifUnknown},
        {ifX8R8G8B8, "X8R8G8B8", 4, 3, false, false, false, false, false, ifUnknown, ifUnknown},
        {ifA16B16G16R16, "A16B16G16R16", 8, 4, false, true, false, false, false, ifA16R16G16B16, ifUnknown},
        {ifR32F, "R32F", 4, 1, false, false, true, false, false, ifUnknown, ifUnknown},
        {ifA32R32G32B32F, "A32R32G32B32F", 16, 4, false, true, true, false, false, ifA32B32G32R32F, ifUnknown},
        {ifB32G32R32F, "B32G32R32F", 12, 3, false, false, true, false, false, ifR32G32B32F, ifUnknown},
        {ifDXT1, "DXT1", 0, 4, false, true, false, false, true, ifUnknown, ifA8R8G8B8},
        {ifATI1N, "ATI1N", 0, 1, true, false, false, false, true, ifUnknown, ifGray8},
        {ifATI2N, "ATI2N", 0, 2, false, false, false, false, true, ifUnknown, ifA8R8G8B8},
        {ifBinary, "Binary", 0, 1, true, false, false, false, true, ifUnknown, ifGray8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TImageFormatInfo &info = PixelFormatInfo(c.format);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.Name, c.name);
        EXPECT_EQ(info.BytesPerPixel, c.bytes);
        EXPECT_EQ(info.ChannelCount, c.channels);
        EXPECT_EQ(info.HasGrayChannel, c.gray);
        EXPECT_EQ(info.HasAlphaChannel, c.alpha);
        EXPECT_EQ(info.IsFloatingPoint, c.floating);
        EXPECT_EQ(info.UsePixelFormat, c.packed);
        EXPECT_EQ(info.IsSpecial, c.special);
        EXPECT_EQ(info.RBSwapFormat, c.swapped);
        EXPECT_EQ(info.HasRBSwappedTwin, c.swapped != ifUnknown);
        EXPECT_EQ(info.SpecialNearestFormat, c.nearest);
        EXPECT_EQ(info.PaletteEntries, c.format == ifIndex8 ? 256 : 0);
    }
    // Out-of-range values on either side still return a record, but not a known one.
    EXPECT_FALSE(PixelFormatInfo(static_cast<TImageFormat>(99)).IsKnown());
    EXPECT_FALSE(PixelFormatInfo(static_cast<TImageFormat>(-5)).IsKnown());
}

TEST(ImagingPixelFormats, SizesCountWholeBlocksAndWholeBytesPerRow)
{
    struct Case {
        int width, height;
        TImageFormat format;
        uint64_t size;
    };
    // Block formats count whole 4 x 4 blocks: DXT1 at 5 x 5 takes 2 x 2 blocks of 8 bytes, 32, and
    // ATI1N at 7 x 9 takes 2 x 3 blocks, 48. Binary rounds each row up to whole bytes, so 9 pixels
    // take 2. The last two sizes exceed 32 bits.
    const Case cases[] = {
        {5, 5, ifDXT1, 32},
        {4, 4, ifDXT1, 8},
        {5, 5, ifDXT5, 64},
        {1, 1, ifATI2N, 16},
        {7, 9, ifATI1N, 48},
        {9, 2, ifBinary, 4},
        {8, 1, ifBinary, 1},
        {3, 2, ifR8G8B8, 18},
        {2, 2, ifDefault, 16},
        {0, 5, ifGray8, 0},
        {5, 5, ifUnknown, 0},
        {65535, 65535, ifA8R8G8B8, 17179344900},
        {65536, 65536, ifR32G32B32F, 51539607552},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(PixelFormatInfo(c.format).Name + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(ImageDataSize(c.width, c.height, c.format), c.size);
    }
}

TEST(ImagingAllocation, AllocatesZeroFilledPicturesAndRefusesOthers)
{
    TImageData image;
    // ifDefault is stored as A8R8G8B8, and the bits come zero-filled.
    ASSERT_TRUE(AllocateImage(3, 2, ifDefault, image));
    EXPECT_EQ(image.Format, ifA8R8G8B8);
    EXPECT_EQ(image.Size, 24u);
    EXPECT_EQ(image.Bits, std::vector<uint8_t>(24, 0));
    EXPECT_TRUE(image.Palette.empty());
    EXPECT_TRUE(TestImage(image));

    ASSERT_TRUE(AllocateImage(2, 2, ifIndex8, image));
    EXPECT_EQ(image.Palette, std::vector<TColor32>(256, 0));

    struct Refused {
        int64_t width, height;
        TImageFormat format;
    };
    // Zero or negative sizes and unknown formats are refused. Each case starts from a valid 2 x 2
    // picture to show that a refused call still empties the target.
    for (const Refused &r : {Refused{0, 4, ifGray8}, Refused{4, 0, ifGray8}, Refused{-1, 4, ifGray8},
                             Refused{4, 4, ifUnknown}, Refused{4, 4, static_cast<TImageFormat>(77)}}) {
        ASSERT_TRUE(AllocateImage(2, 2, ifGray8, image));
        EXPECT_FALSE(AllocateImage(r.width, r.height, r.format, image));
        EXPECT_TRUE(image.Bits.empty());
        EXPECT_EQ(image.Width, 0);
        EXPECT_FALSE(TestImage(image));
    }
}

TEST(ImagingAllocation, PicturesPastTheLimitRaiseBeforeAnythingIsAllocated)
{
    TImageData image;
    // 65535 x 65535 four-byte pixels: 16 GiB, whose 32-bit size would wrap to a small number.
    try {
        AllocateImage(65535, 65535, ifA8R8G8B8, image);
        FAIL() << "no error";
    } catch (const EImagingError &error) {
        EXPECT_STREQ(error.what(), "Error while creating image data with params: Width=65535 Height=65535 "
                                   "Format=A8R8G8B8.");
    }
    // The throw leaves the target without pixels.
    EXPECT_TRUE(image.Bits.empty());

    // Floats get no more memory than an RGBA bitmap: 12 bytes a pixel pass the byte limit first.
    const uint64_t rgbaPixels = ImagingAllocationLimits().ImageBytes / 4;
    // The width makes width x 8192 about ImageBytes / 4 pixels, which is three times the byte
    // limit at 12 bytes a pixel.
    EXPECT_THROW(AllocateImage(static_cast<int64_t>(rgbaPixels / 8192), 8192, ifR32G32B32F, image), EImagingError);
}

// One- and eight-bit pixels pass the byte limit long after the pixel limit: the pixels decide.
TEST(ImagingAllocation, PicturesOfMorePixelsThanABitmapHoldsAreTooLarge)
{
    // 40 x 25 is exactly the 1000-pixel limit and allowed, while 41 x 25 is 1025 and refused for
    // every format, even Binary at a few bytes a row.
    const testsupport::PictureLimit limit(1000);
    TImageData image;
    EXPECT_TRUE(AllocateImage(40, 25, ifGray8, image));
    for (const TImageFormat format : {ifGray8, ifBinary, ifIndex8, ifA8R8G8B8}) {
        SCOPED_TRACE(PixelFormatInfo(format).Name);
        try {
            AllocateImage(41, 25, format, image);
            FAIL() << "no error";
        } catch (const EImagingError &error) {
            EXPECT_STREQ(error.what(), "Image too large: 41 x 25");
        }
        EXPECT_TRUE(image.Bits.empty());
    }
}

// A load that makes and drops pictures one after another counts only those it still holds.
TEST(ImagingAllocation, ReleasedPicturesGoBackToTheLoadBudget)
{
    // Each 10 x 25 A8R8G8B8 picture takes 1000 bytes; ten of them pass a 2500 budget only because
    // each release returns its bytes.
    ScopedAllocationLimits limits({1000, 2500});
    const TImagingLoadBudget budget;
    TImageData image;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(AllocateImage(10, 25, ifA8R8G8B8, image));
        ReleaseImage(image);
    }
    EXPECT_EQ(budget.Used(), 0u);
    // A copy was never counted: releasing it gives nothing back while its original lives.
    ASSERT_TRUE(AllocateImage(10, 25, ifA8R8G8B8, image));
    TImageData copy = image;
    ReleaseImage(copy);
    EXPECT_EQ(budget.Used(), 1000u);
    // Converting releases the pixels it replaces.
    ASSERT_TRUE(ConvertPixelFormat(image, ifGray8));
    // Gray8 at 10 x 25 is 250 bytes, and the 1000 bytes of the replaced bits are returned.
    EXPECT_EQ(budget.Used(), 250u);
}

TEST(ImagingAllocation, OneLoadStaysWithinItsBudget)
{
    ScopedAllocationLimits limits({1000, 2500});
    TImageData first, second, third;
    {
        TImagingLoadBudget budget;
        // Each 10 x 100 Gray8 picture is 1000 bytes. Two make 2000, so a third 1000 would pass
        // 2500 and throws, while 500 more reach 2500 exactly.
        ASSERT_TRUE(AllocateImage(10, 100, ifGray8, first));
        ASSERT_TRUE(AllocateImage(10, 100, ifGray8, second));
        EXPECT_THROW(AllocateImage(10, 100, ifGray8, third), EImagingError);
        EXPECT_TRUE(AllocateImage(10, 50, ifGray8, third));
        // Even one byte more is refused: the 500 bytes that third already holds still count while
        // the new size is checked.
        EXPECT_THROW(AllocateImage(1, 1, ifGray8, third), EImagingError);
    }
    TImagingLoadBudget nextLoad;
    EXPECT_TRUE(AllocateImage(10, 100, ifGray8, third));
    // The allocation above passed, so the new load does not count first and second. 1100 bytes
    // then stays under 2500, and only the 1000-byte limit on one picture refuses it.
    EXPECT_THROW(AllocateImage(11, 100, ifGray8, third), EImagingError);
}

TEST(ImagingErrors, AMessageRaisedWhileHandlingAnotherCarriesItsCause)
{
    try {
        // With no exception being handled, the message is the text alone.
        RaiseImaging("Outer.");
    } catch (const EImagingError &error) {
        EXPECT_STREQ(error.what(), "Outer.");
    }
    try {
        try {
            throw Exception("Inner cause.");
        } catch (...) {
            // Raised inside a catch, the message gets the handled exception's text appended after
            // " Exception Message: ".
            RaiseImaging("Outer.");
        }
    } catch (const EImagingError &error) {
        EXPECT_STREQ(error.what(), "Outer. Exception Message: Inner cause.");
    }
}

TEST(ImagingImages, DuplicatesAreDeepAndInvalidSourcesGiveNothing)
{
    TImageData source, copy;
    ASSERT_TRUE(AllocateImage(2, 1, ifIndex8, source));
    source.Palette[1] = 0xFF102030;
    // The copy owns its bits and palette, so later changes to source do not reach it.
    ASSERT_TRUE(DuplicateImage(source, copy));
    source.Bits[0] = 9;
    EXPECT_EQ(copy.Bits[0], 0);
    EXPECT_EQ(copy.Palette[1], 0xFF102030u);

    TImageData broken = copy;
    // A Size that no longer matches the bits makes the source invalid; DuplicateImage then returns
    // false and empties the target.
    broken.Size = 3;
    EXPECT_FALSE(DuplicateImage(broken, copy));
    EXPECT_TRUE(copy.Bits.empty());
    ReleaseImage(source);
    // ReleaseImage resets the format to ifUnknown and drops the palette, not only the bits.
    EXPECT_EQ(source.Format, ifUnknown);
    EXPECT_TRUE(source.Palette.empty());
}

TEST(ImagingOptions, KitOptionsHaveTheirDefaultsAndClampWhenSet)
{
    RegisterKitOptions();
    EXPECT_EQ(GetOption(ImagingColorReductionMask), 255);
    EXPECT_EQ(GetOption(ImagingLoadOverrideFormat), 0);
    EXPECT_EQ(GetOption(ImagingSaveOverrideFormat), 0);
    EXPECT_EQ(GetOption(ImagingMipMapFilter), 1);
    EXPECT_EQ(GetOption(ImagingBinaryTreshold), 128);

    struct Case {
        int id;
        int32_t set, read;
    };
    // The colour reduction mask clamps into 0..255 and the mip-map filter into 0..9. The override
    // formats fall back to 0 for 99 and 1000 but keep 40. The binary threshold takes any value,
    // 300 included.
    const Case cases[] = {
        {ImagingColorReductionMask, -4, 0}, {ImagingColorReductionMask, 300, 255}, {ImagingColorReductionMask, 7, 7},
        {ImagingLoadOverrideFormat, 99, 0}, {ImagingLoadOverrideFormat, 40, 40},   {ImagingSaveOverrideFormat, 1000, 0},
        {ImagingMipMapFilter, -1, 0},       {ImagingMipMapFilter, 10, 9},          {ImagingMipMapFilter, 4, 4},
        {ImagingBinaryTreshold, 300, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " := " + std::to_string(c.set));
        EXPECT_TRUE(SetOption(c.id, c.set));
        EXPECT_EQ(GetOption(c.id), c.read);
    }
    // Those changed above go back to their defaults for later tests; the save override already
    // reads 0.
    SetOption(ImagingColorReductionMask, 255);
    SetOption(ImagingLoadOverrideFormat, 0);
    SetOption(ImagingMipMapFilter, 1);
    SetOption(ImagingBinaryTreshold, 128);
}

TEST(ImagingOptions, UnregisteredIdsReadAsInvalidAndRefuseSetting)
{
    // Negative, unregistered and far-out ids all read -2147483647 and refuse a set.
    for (const int id : {-1, 3, 255, 100000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GetOption(id), -2147483647);
        EXPECT_FALSE(SetOption(id, 5));
    }
    EXPECT_FALSE(RegisterFormatOption(-3, nullptr));

    // An id past the table's end grows it; the variable is read and set through the table.
    static int32_t variable = OptionBool(true);
    ASSERT_TRUE(RegisterFormatOption(700, &variable));
    // OptionBool(true) is stored as -1, which is what the read returns.
    EXPECT_EQ(GetOption(700), -1);
    EXPECT_TRUE(SetOption(700, 12));
    EXPECT_EQ(variable, 12);
    RegisterFormatOption(700, nullptr);
}

// A format class with one option of its own.
class OptionedFormat : public TImageFileFormat {
public:
    int32_t value = 7;

protected:
    // Creating the object through CreateFileFormat runs this, pointing id 701 at this object's own
    // value field.
    void DeclareFormat() override { RegisterFormatOption(701, &value); }
};

TEST(ImagingOptions, AFormatObjectsOptionsLeaveTheTableWithIt)
{
    auto first = TImageFileFormat::CreateFileFormat<OptionedFormat>();
    EXPECT_EQ(GetOption(701), 7);
    {
        // A second object registers the same id, and the id then reaches it instead of the first.
        auto second = TImageFileFormat::CreateFileFormat<OptionedFormat>();
        EXPECT_TRUE(SetOption(701, 9));
        EXPECT_EQ(second->value, 9);
        EXPECT_EQ(first->value, 7);
    }
    // The id reaches the object that registered it before again.
    EXPECT_EQ(GetOption(701), 7);
    EXPECT_TRUE(SetOption(701, 11));
    EXPECT_EQ(first->value, 11);
    first.reset();
    // Once the last registering object is gone, 701 reads as InvalidOption and refuses sets.
    EXPECT_EQ(GetOption(701), InvalidOption);
    EXPECT_FALSE(SetOption(701, 12));
}

TEST(ImagingMetadata, ItemsAreKeyedByIdentifierAndIndexAndReplaced)
{
    TMetadata metadata;
    StoreMetadataItem(metadata, "Gamma", 0.45);
    StoreMetadataItem(metadata, "Gamma", 2.2);
    StoreMetadataItem(metadata, "Gamma", std::string("other"), 3);
    metadata.SetMetaItemForSaving("Comment", std::string("to write"));

    // The second Gamma replaced the first, the index 3 item is keyed Gamma/3, and the Comment
    // stored for saving is not among the loaded items.
    ASSERT_EQ(metadata.LoadedItems().size(), 2u);
    EXPECT_EQ(metadata.LoadedItems().begin()->first, "Gamma");
    EXPECT_EQ(std::next(metadata.LoadedItems().begin())->first, "Gamma/3");
    EXPECT_EQ(std::get<double>(metadata.MetaItem("Gamma")->Value), 2.2);
    EXPECT_EQ(metadata.MetaItem("Gamma", 3)->ImageIndex, 3);
    EXPECT_EQ(metadata.MetaItem("Gamma", 1), nullptr);
    EXPECT_EQ(metadata.MetaItem("Comment"), nullptr);
    EXPECT_NE(metadata.MetaItemForSaving("Comment"), nullptr);

    // Clearing drops the loaded items only; the items for saving stay.
    metadata.ClearMetaItems();
    EXPECT_TRUE(metadata.LoadedItems().empty());
    EXPECT_EQ(metadata.ItemsForSaving().size(), 1u);
}

TEST(ImagingMetadata, PhysicalPixelSizeConvertsBetweenUnits)
{
    TMetadata metadata;
    // No size is reported before one is set.
    EXPECT_FALSE(metadata.GetPhysicalPixelSize(TResolutionUnit::ruDpi));
    // 254 by 127 dots per inch are 100 by 50 per centimetre and 10000 by 5000 per metre, at 2.54
    // cm to the inch.
    metadata.SetPhysicalPixelSize(TResolutionUnit::ruDpi, 254, 127);
    struct Case {
        TResolutionUnit unit;
        double x, y;
    };
    for (const Case &c : {Case{TResolutionUnit::ruDpi, 254, 127}, Case{TResolutionUnit::ruDpcm, 100, 50},
                          Case{TResolutionUnit::ruDpm, 10000, 5000}}) {
        const auto size = metadata.GetPhysicalPixelSize(c.unit);
        ASSERT_TRUE(size);
        EXPECT_NEAR(size->first, c.x, 1e-9);
        EXPECT_NEAR(size->second, c.y, 1e-9);
    }
}

} // namespace
