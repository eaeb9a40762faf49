/*
 * Checks the DDS reader and writer of the registered TDDSFileFormat. Headers built with the Header
 * helper are followed by libsquish blocks or patterned bytes, loaded from memory through Load, and
 * the surfaces, pixel formats, loaded flags and metadata are compared with what was built. Block
 * surfaces are also checked against libsquish's own decoding after conversion to A8R8G8B8. The
 * DdsOracleTest fixture makes files with ImageMagick and the nvcompress tools in a temporary
 * directory and compares decodes. It also writes files through Saved, which sets the writer's
 * options and then restores them. The Loaded* getters and metadata describe only the most recent
 * load, so each check runs right after the Load it refers to.
 */
#include "ImageOracle.h"
#include "ImagingConversion.h"
#include "ImagingDds.h"
#include "ImagingFileFormat.h"
#include "ImagingOptions.h"
#include "KitLoading.h"
#include "LittleEndianBytes.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <squish.h>

#include <optional>

using namespace Imaging;
using testing::HasSubstr;

namespace {

// Packs four characters into a little-endian value, so Code("DXT1") lands in the file as the bytes
// D, X, T, 1 in that order. The last byte is widened to uint32_t before its shift because a
// promoted int shifted by 24 would overflow for bytes of 128 or more.
constexpr uint32_t Code(const char (&code)[5])
{
    return static_cast<uint8_t>(code[0]) | static_cast<uint8_t>(code[1]) << 8 | static_cast<uint8_t>(code[2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// The header fields a hand-built file states; the defaults make a plain 32-bit texture.
struct Header {
    uint32_t flags = 0x81007, height = 4, width = 4, pitchOrLinearSize = 0, depth = 0, mipMapCount = 0;
    uint32_t pixelFlags = 0x41, fourCC = 0, bitCount = 32;
    uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF, alpha = 0xFF000000;
    uint32_t caps = 0x1000, caps2 = 0;
    // When set, Bytes appends a 20-byte extension: this format number, then 3, 0, an array size of
    // 1 (which DdsArraySize reads back) and 0.
    std::optional<uint32_t> dxgi;

    // Switches to a four-character code and clears the bit count and every mask, so no mask rule
    // can match alongside the code.
    Header &Blocks(uint32_t code)
    {
        pixelFlags = 0x4;
        fourCC = code;
        bitCount = red = green = blue = alpha = 0;
        return *this;
    }
    Header &Size(uint32_t w, uint32_t h)
    {
        width = w;
        height = h;
        return *this;
    }
    // Sets the count and also ORs in the flag and caps bits that go with a chain of levels;
    // callers that want other flags change them after this call.
    Header &Levels(uint32_t count)
    {
        mipMapCount = count;
        flags |= 0x20000;
        caps |= 0x400008;
        return *this;
    }

    // Lays out 128 bytes. The magic, the size 124 and six fields fill 32 bytes, and resize(76)
    // zero-fills the reserved words. The 13 words after that (pixel format size 32, its seven
    // fields, caps, caps2 and three zeros) end at byte 128.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        for (const uint32_t v : {Code("DDS "), 124u, flags, height, width, pitchOrLinearSize, depth, mipMapCount})
            PutU32(out, v);
        out.resize(76);
        for (const uint32_t v : {32u, pixelFlags, fourCC, bitCount, red, green, blue, alpha, caps, caps2, 0u, 0u, 0u})
            PutU32(out, v);
        if (dxgi)
            for (const uint32_t v : {*dxgi, 3u, 0u, 1u, 0u})
                PutU32(out, v);
        return out;
    }
};

// A picture with a gradient in every channel, as libsquish takes it (R, G, B, A bytes).
std::vector<uint8_t> GradientRgba(int width, int height, int seed)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const int v :
                 {x * 255 / width, y * 255 / height, (x + y + seed) * 37 % 256, 255 - (x * 5 + seed) % 200})
                rgba.push_back(static_cast<uint8_t>(v));
    return rgba;
}

std::vector<uint8_t> SquishBlocks(int width, int height, int flags, int seed)
{
    // libsquish's storage size is whole blocks; an 8 x 8 DXT1 picture is four blocks of 8 bytes,
    // 32 bytes, a count the layout test relies on.
    std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(width, height, flags)));
    squish::CompressImage(GradientRgba(width, height, seed).data(), width, height, blocks.data(), flags);
    return blocks;
}

// The surfaces' pixels in the order of a plain texture's levels: libsquish blocks of each level.
std::vector<uint8_t> SquishChain(int width, int height, int levels, int flags)
{
    std::vector<uint8_t> out;
    // Each level halves both sides but never goes below 1 and uses its level number as seed; 256 x
    // 256 with 9 levels runs from 256 down to 1 x 1.
    for (int level = 0; level < levels; ++level) {
        const std::vector<uint8_t> blocks =
            SquishBlocks(std::max(1, width >> level), std::max(1, height >> level), flags, level);
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    return out;
}

// Takes the first vector by value, so temporaries can be passed and the appended copy is returned.
std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TDDSFileFormat &Dds()
{
    // One shared instance serves every test, so its state after a load is what the following
    // checks read.
    return testsupport::RegisteredFormat<TDDSFileFormat>();
}

struct Loaded {
    bool accepted = false;
    TDynImageDataArray images;
    std::string message;
};

// A refused file makes LoadFromMemory return false and leaves message empty; only a thrown
// EImagingError fills message, which lets tests tell a refusal from an error.
Loaded Load(const std::vector<uint8_t> &bytes, bool onlyFirstImage = false)
{
    Loaded loaded;
    try {
        loaded.accepted =
            Dds().LoadFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()), loaded.images, onlyFirstImage);
    } catch (const EImagingError &error) {
        loaded.message = error.what();
    }
    return loaded;
}

const TMetadataItem *LoadedItem(const std::string &id)
{
    return Dds().Metadata().MetaItem(id);
}

// Converting a copy lets block and packed surfaces be compared as bytes in B, G, R, A order
// without touching the loaded image.
TImageData Decoded(const TImageData &image)
{
    TImageData copy = image;
    ConvertPixelFormat(copy, ifA8R8G8B8);
    return copy;
}

// Largest channel difference between two A8R8G8B8 pictures of one size.
int MaxDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    // A size mismatch fails the test, but the loop still compares only the common prefix and never
    // reads past the shorter picture.
    EXPECT_EQ(a.size(), b.size());
    int most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

// libsquish's decoding of a DXT1, DXT3 or DXT5 surface, in A8R8G8B8 byte order.
std::vector<uint8_t> SquishDecoded(const TImageData &blocks)
{
    // Any format other than DXT1 or DXT3 is decoded as DXT5, so callers pass only those three.
    const int flags = blocks.Format == ifDXT1 ? squish::kDxt1 : blocks.Format == ifDXT3 ? squish::kDxt3 : squish::kDxt5;
    std::vector<uint8_t> rgba(static_cast<size_t>(blocks.Width) * blocks.Height * 4);
    squish::DecompressImage(rgba.data(), blocks.Width, blocks.Height, blocks.Bits.data(), flags);
    // libsquish writes R, G, B, A; swapping bytes 0 and 2 of each pixel gives B, G, R, A, the
    // memory order of A8R8G8B8.
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

// The oracle files are written at depth 8, so narrowing each channel to one byte keeps its value.
std::vector<uint8_t> OracleBgra(const OraclePicture &picture)
{
    std::vector<uint8_t> out;
    for (const TFPColor &c : picture.pixels)
        for (const uint16_t v : {c.blue, c.green, c.red, c.alpha})
            out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(DdsReader, HandBuiltTexturesGiveTheirSurfaces)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        size_t images;
        bool cubeMap, volume;
        int32_t mipMaps, depth;
        std::vector<std::tuple<int, int, int>> sizes; // image index, width, height
    };
    Header dxt1 = Header().Blocks(Code("DXT1")).Size(256, 256).Levels(9);
    Header cube = Header().Blocks(Code("DXT5")).Size(16, 16).Levels(3);
    // caps2 marks a cube map with all six faces, which the case's 18 images and LoadedDepth of 6
    // expect.
    cube.caps2 = 0xFE00;
    // Volume with 3 levels: level 0 holds 4 slices of 8 x 8, level 1 holds 2 of 4 x 4 and level 2
    // holds 1 of 2 x 2. That makes 7 surfaces of 4-byte pixels, (256 + 32 + 4) x 4 bytes, so
    // images 3, 4 and 5, and 6 are the last 8 x 8 slice, the 4 x 4 slices and the 2 x 2 slice.
    Header volume = Header().Size(8, 8).Levels(3);
    volume.flags |= 0x800000;
    volume.depth = 4;
    volume.caps2 = 0x200000;
    std::vector<uint8_t> cubeFaces;
    // Faces are stored one after another, each with its whole 16, 8, 4 chain, so image 4 is face 1
    // at 8 x 8 and image 17 is the last face's 4 x 4.
    for (int face = 0; face < 6; ++face)
        cubeFaces = Joined(cubeFaces, SquishChain(16, 16, 3, squish::kDxt5));
    const Case cases[] = {
        {"256 x 256 DXT1 with 9 levels",
         Joined(dxt1.Bytes(), SquishChain(256, 256, 9, squish::kDxt1)),
         9,
         false,
         false,
         9,
         1,
         {{0, 256, 256}, {1, 128, 128}, {8, 1, 1}}},
        {"cube map of six faces and 3 levels",
         Joined(cube.Bytes(), cubeFaces),
         18,
         true,
         false,
         3,
         6,
         {{0, 16, 16}, {4, 8, 8}, {5, 4, 4}, {17, 4, 4}}},
        {"volume of depth 4 and 3 levels",
         Joined(volume.Bytes(), std::vector<uint8_t>((8 * 8 * 4 + 4 * 4 * 2 + 2 * 2) * 4, 7)),
         7,
         false,
         true,
         3,
         4,
         {{3, 8, 8}, {4, 4, 4}, {5, 4, 4}, {6, 2, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded all = Load(c.bytes);
        ASSERT_TRUE(all.accepted) << all.message;
        ASSERT_EQ(all.images.size(), c.images);
        EXPECT_EQ(Dds().LoadedCubeMap(), OptionBool(c.cubeMap));
        EXPECT_EQ(Dds().LoadedVolume(), OptionBool(c.volume));
        EXPECT_EQ(Dds().LoadedMipMapCount(), c.mipMaps);
        EXPECT_EQ(Dds().LoadedDepth(), c.depth);
        ASSERT_NE(LoadedItem("DdsMipMapCount"), nullptr);
        EXPECT_EQ(std::get<int64_t>(LoadedItem("DdsMipMapCount")->Value), c.mipMaps);
        for (const auto &[index, width, height] : c.sizes) {
            EXPECT_EQ(all.images[static_cast<size_t>(index)].Width, width) << "image " << index;
            EXPECT_EQ(all.images[static_cast<size_t>(index)].Height, height) << "image " << index;
        }
        // Asking for the first image returns only the main surface, yet depth and DdsMipMapCount
        // are still set from the header.
        const Loaded first = Load(c.bytes, true);
        ASSERT_EQ(first.images.size(), 1u);
        EXPECT_EQ(first.images[0].Bits, all.images[0].Bits);
        EXPECT_EQ(Dds().LoadedDepth(), c.depth);
        EXPECT_NE(LoadedItem("DdsMipMapCount"), nullptr);
        for (size_t i = 0; i < all.images.size(); ++i) {
            // Only block surfaces go to libsquish; the volume's plain bytes have nothing to
            // decode. A difference of 1 allows for rounding.
            if (all.images[i].Format == ifDXT1 || all.images[i].Format == ifDXT5) {
                EXPECT_LE(MaxDifference(Decoded(all.images[i]).Bits, SquishDecoded(all.images[i])), 1) << "image " << i;
            }
        }
    }
    // The viewer's road shows the main surface.
    const testsupport::KitLoad shown = testsupport::LoadThroughKit(cases[0].bytes);
    EXPECT_EQ(shown.format, "dds");
    EXPECT_EQ(shown.image.Width, 256);
}

TEST(DdsReader, PixelFormatRulesChooseTheFormat)
{
    struct Case {
        const char *name;
        Header header;
        std::vector<uint8_t> pixel; // the first pixel's bytes as stored
        TImageFormat format;        // ifUnknown: the file is refused
        std::vector<uint8_t> shown; // B, G, R, A after conversion
    };
    // These masks put red in the lowest byte, so the stored 10, 20, 30, 40 are R, G, B, A and show
    // as B 30, G 20, R 10.
    Header swapped;
    swapped.red = 0xFF;
    swapped.blue = 0xFF0000;
    Header dx10Rgba = Header().Blocks(Code("DX10"));
    dx10Rgba.dxgi = 28;
    Header dx10Bc6 = dx10Rgba;
    dx10Bc6.dxgi = 95;
    // The stored bytes 0x00, 0xF8 read little-endian as 0xF800, the whole red field, so the pixel
    // shows as B 0, G 0, R 255, and alpha is 255 because there is no alpha mask.
    Header rgb565;
    rgb565.pixelFlags = 0x40;
    rgb565.bitCount = 16;
    rgb565.red = 0xF800;
    rgb565.green = 0x07E0;
    rgb565.blue = 0x1F;
    rgb565.alpha = 0;
    // The stored 0x0F, 0x80 form 0x800F: the blue nibble F becomes 255 and the alpha nibble 8
    // becomes 8 x 17 = 136.
    Header argb4444 = rgb565;
    argb4444.pixelFlags = 0x41;
    argb4444.red = 0x0F00;
    argb4444.green = 0x00F0;
    argb4444.blue = 0x000F;
    argb4444.alpha = 0xF000;
    Header luminance;
    luminance.pixelFlags = 0x20000;
    luminance.bitCount = 8;
    // The default masks stay, but the expected output shows the bytes read as R, G, B, A rather
    // than by those masks.
    Header bumpDuDv;
    bumpDuDv.pixelFlags = 0x80000;
    bumpDuDv.bitCount = 32;
    // A flag of a later rule does not help once an earlier rule's flag is present.
    Header rgbEightBitsWithLuminance = luminance;
    rgbEightBitsWithLuminance.pixelFlags = 0x20040;
    Header noRule;
    noRule.pixelFlags = 0x2;
    const Case cases[] = {
        {"32-bit RGB with alpha", Header(), {10, 20, 30, 40}, ifA8R8G8B8, {10, 20, 30, 40}},
        {"blue mask 0x00FF0000 exchanges red and blue", swapped, {10, 20, 30, 40}, ifA8R8G8B8, {30, 20, 10, 40}},
        {"DX10 28 is R8G8B8A8", dx10Rgba, {10, 20, 30, 40}, ifA8R8G8B8, {30, 20, 10, 40}},
        {"R5G6B5 by its masks", rgb565, {0x00, 0xF8}, ifR5G6B5, {0, 0, 255, 255}},
        {"A4R4G4B4 by its masks", argb4444, {0x0F, 0x80}, ifA4R4G4B4, {255, 0, 0, 136}},
        {"8-bit luminance", luminance, {77}, ifGray8, {77, 77, 77, 255}},
        {"bump du/dv with alpha mask", bumpDuDv, {10, 20, 30, 40}, ifA8R8G8B8, {30, 20, 10, 40}},
        {"RGB rule decides alone", rgbEightBitsWithLuminance, {77}, ifUnknown, {}},
        {"DX10 95 (BC6H) refused", dx10Bc6, {}, ifUnknown, {}},
        {"DXT2 refused", Header().Blocks(Code("DXT2")), {}, ifUnknown, {}},
        {"no rule's flag", noRule, {}, ifUnknown, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Header header = c.header;
        // One pixel per file lets the stored bytes of that pixel decide the shown values.
        header.Size(1, 1);
        std::vector<uint8_t> bytes = Joined(header.Bytes(), c.pixel);
        // Sixteen zero bytes after the pixel leave room for a whole block, 8 bytes in DXT1 and 16
        // in DXT5.
        bytes.resize(bytes.size() + 16);
        const Loaded loaded = Load(bytes);
        // A refused pixel format ends with false, no images and no message, unlike the size errors
        // checked in DdsHostile.
        if (c.format == ifUnknown) {
            EXPECT_FALSE(loaded.accepted);
            EXPECT_EQ(loaded.message, "");
            EXPECT_TRUE(loaded.images.empty());
            continue;
        }
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_EQ(loaded.images[0].Format, c.format);
        EXPECT_EQ(std::vector<uint8_t>(Decoded(loaded.images[0]).Bits), c.shown);
    }
    // The DX10 extension's numbers are kept; the core names the refused file.
    Header dx10 = dx10Rgba;
    // Called only to fill the metadata, which then holds the extension's format 28 and array size
    // 1.
    Load(Joined(dx10.Size(1, 1).Bytes(), {1, 2, 3, 4}));
    ASSERT_NE(LoadedItem("DdsDxgiFormat"), nullptr);
    EXPECT_EQ(std::get<int64_t>(LoadedItem("DdsDxgiFormat")->Value), 28);
    EXPECT_EQ(std::get<int64_t>(LoadedItem("DdsArraySize")->Value), 1);
    // The kit still names the format dds although loading the BC6H data fails.
    const testsupport::KitLoad refused = testsupport::LoadThroughKit(Joined(dx10Bc6.Bytes(), std::vector<uint8_t>(64)));
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.format, "dds");
    // Without the texture bit of the caps the content is not DDS.
    Header noCaps;
    noCaps.caps = 0;
    EXPECT_NE(testsupport::LoadThroughKit(Joined(noCaps.Bytes(), std::vector<uint8_t>(64))).format, "dds");
}

// The bytes of a 24-bit 5 x 5 texture's three levels (5 x 5, 2 x 2, 1 x 1), rows padded to 4 bytes
// or packed; pixel values count up through the surfaces, which are kept unpadded in `surfaces`.
std::vector<uint8_t> TwentyFourBitChain(bool padFirst, bool padLater, std::vector<std::vector<uint8_t>> &surfaces)
{
    std::vector<uint8_t> out;
    surfaces.clear();
    // Values count from 1 to 90 across the chain, so no byte wraps and surface bytes never equal
    // the padding 0xEE.
    uint8_t value = 1;
    for (const int side : {5, 2, 1}) {
        std::vector<uint8_t> surface;
        const bool padded = surfaces.empty() ? padFirst : padLater;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side * 3; ++x) {
                surface.push_back(value);
                out.push_back(value++);
            }
            // Rows of side * 3 bytes are padded up to a multiple of 4: 15 bytes get 1, 6 get 2, 3
            // get 1. A fully padded chain is 80 + 16 + 4 = 100 bytes, against 90 packed.
            for (int pad = (4 - side * 3 % 4) % 4; padded && pad > 0; --pad)
                out.push_back(0xEE);
        }
        surfaces.push_back(surface);
    }
    return out;
}

TEST(DdsReader, SurfaceLayoutsOfPitchAndByteSizeFiles)
{
    Header rgb24 = Header().Size(5, 5).Levels(3);
    // Replaces the default linear-size flag with the pitch flag, so pitchOrLinearSize is read as
    // the row pitch that each Layout sets.
    rgb24.flags = (rgb24.flags & ~0x80000u) | 0x8;
    rgb24.pixelFlags = 0x40;
    rgb24.bitCount = 24;
    rgb24.alpha = 0;
    // Later levels have rows padded to 4 bytes, unless the file is too short for that and holds packed rows.
    struct Layout {
        bool padFirst, padLater;
        uint32_t pitch;
    };
    // Pitch 16 is a 15-byte row padded to 4; pitch 0 states no pitch. With pitch 15 the first
    // level is packed, and later levels are padded (95 bytes in all) or packed (90), which the
    // reader tells apart by the file's length.
    for (const Layout layout : {Layout{true, true, 0}, Layout{true, true, 16}, Layout{false, false, 0},
                                Layout{false, true, 15}, Layout{false, false, 15}}) {
        SCOPED_TRACE(std::to_string(layout.padFirst) + std::to_string(layout.padLater) + " pitch " +
                     std::to_string(layout.pitch));
        std::vector<std::vector<uint8_t>> surfaces;
        const std::vector<uint8_t> data = TwentyFourBitChain(layout.padFirst, layout.padLater, surfaces);
        rgb24.pitchOrLinearSize = layout.pitch;
        const Loaded loaded = Load(Joined(rgb24.Bytes(), data));
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        ASSERT_EQ(loaded.images.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(loaded.images[i].Bits, surfaces[i]) << "surface " << i;
    }

    // Block-compressed rows in pitch mode are rows of blocks.
    Header pitchDxt1 = Header().Blocks(Code("DXT1")).Size(8, 8);
    // In pitch mode an 8 x 8 DXT1 surface has two blocks of 8 bytes per row of blocks, so a pitch
    // of 16 covers one row of blocks and the surface is 32 bytes.
    pitchDxt1.flags = 0x100F;
    pitchDxt1.pitchOrLinearSize = 16;
    const std::vector<uint8_t> blocks = SquishBlocks(8, 8, squish::kDxt1, 3);
    const Loaded dxt1 = Load(Joined(pitchDxt1.Bytes(), blocks));
    ASSERT_TRUE(dxt1.accepted);
    EXPECT_EQ(dxt1.images[0].Bits, blocks);

    // A linear size above the surface's size is skipped past: the next level starts after it.
    Header linear = Header().Blocks(Code("DXT1")).Size(8, 8).Levels(2);
    // Level 0 is 32 bytes, so the stated 37 makes the reader skip the 5 bytes 1 to 5 and start
    // level 1's single 8-byte block right after them.
    linear.pitchOrLinearSize = 32 + 5;
    const std::vector<uint8_t> level1 = SquishBlocks(4, 4, squish::kDxt1, 9);
    const Loaded skipped = Load(Joined(Joined(linear.Bytes(), Joined(blocks, {1, 2, 3, 4, 5})), level1));
    ASSERT_EQ(skipped.images.size(), 2u);
    EXPECT_EQ(skipped.images[0].Bits, blocks);
    EXPECT_EQ(skipped.images[1].Bits, level1);
}

// Headers that announce more than any file holds end with a message or zero-filled pictures.
TEST(DdsHostile, AnnouncedSizesStayBounded)
{
    struct Case {
        const char *name;
        Header header;
        size_t dataBytes;
        size_t images; // 0: the load ends with a message
    };
    // Puts a header into pitch mode with the given pitch, with the same flags as pitchDxt1 above.
    const auto pitchMode = [](Header header, uint32_t pitch) {
        header.flags = 0x100F;
        header.pitchOrLinearSize = pitch;
        return header;
    };
    // The reader stops at 1 x 1, so 2^32 - 1 announced levels give the 9 levels of 256 x 256.
    Header manyLevels = Header().Blocks(Code("DXT1")).Size(256, 256).Levels(0xFFFFFFFF);
    // 2^31 slices of one 4-byte pixel announce 8 GiB, so the full load ends with the memory
    // message.
    Header deepVolume = Header().Size(1, 1);
    deepVolume.flags |= 0x800000;
    deepVolume.depth = 0x80000000;
    deepVolume.caps2 = 0x200000;
    // The announced size dwarfs the 100 bytes given; the single 16 x 16 surface is mostly zero.
    Header hugeLinearSize = Header().Size(16, 16);
    hugeLinearSize.pitchOrLinearSize = 0xFFFFFFFF;
    const Case cases[] = {
        {"level count 2^32 - 1", manyLevels, 1000, 9},
        {"depth 2^31", deepVolume, 100, 0},
        {"linear size 4 GB", hugeLinearSize, 100, 1},
        {"pitch 1", pitchMode(Header().Size(16, 16), 1), 100, 1},
        {"truncated block stream", Header().Blocks(Code("DXT5")).Size(64, 64), 1000, 1},
        {"pitch 2^32 - 1, height 16384", pitchMode(Header().Size(4, 16384), 0xFFFFFFFF), 100, 1},
        {"DXT1 pitch 2^32 - 1, height 16384", pitchMode(Header().Blocks(Code("DXT1")).Size(4, 16384), 0xFFFFFFFF), 100,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.header.Bytes();
        for (size_t i = 0; i < c.dataBytes; ++i)
            bytes.push_back(static_cast<uint8_t>(i | 1));
        const Loaded all = Load(bytes);
        if (c.images == 0) {
            EXPECT_THAT(all.message, HasSubstr("do not fit in the memory of one load"));
        } else {
            ASSERT_TRUE(all.accepted) << all.message;
            EXPECT_EQ(all.images.size(), c.images);
            // Whatever lies past the data is zero.
            const TImageData &last = all.images.back();
            EXPECT_EQ(last.Bits.back(), 0);
        }
        // Every case, including the deep volume that fails in full, loads when only the first
        // image is asked for.
        const Loaded first = Load(bytes, true);
        ASSERT_TRUE(first.accepted) << first.message;
        EXPECT_EQ(first.images.size(), 1u);
    }
}

class DdsOracleTest : public testing::Test {
protected:
    // GTEST_SKIP ends SetUp and skips the test when a tool is missing. Otherwise three PNGs are
    // made: a 64 x 32 opaque gradient, a 64 x 32 translucent one, and 20 x 12, whose levels 10 x 6
    // and 5 x 3 have sides that are not multiples of 4.
    void SetUp() override
    {
        for (const char *program : {"convert", "nvcompress", "nvdecompress", "nvddsinfo"})
            if (!testsupport::HaveProgram(program))
                GTEST_SKIP() << program << " is missing";
        Shell("convert -size 64x32 gradient:'#ff2010'-'#1040f0' -depth 8 opaque.png && "
              "convert -size 64x32 gradient:'rgba(255,0,0,0.2)'-'rgba(0,40,255,0.9)' -depth 8 alpha.png && "
              "convert -size 20x12 gradient:orange-navy -depth 8 odd.png");
    }
    // Runs the command in the test directory. A non-zero exit fails with the command and its
    // output; the ASSERT ends only this helper.
    void Shell(const std::string &command) const
    {
        QByteArray output;
        ASSERT_EQ(testsupport::RunProgram(
                      "sh", {"-c", QString::fromStdString("cd '" + dir_.Path("") + "' && " + command)}, &output),
                  0)
            << command << "\n"
            << output.toStdString();
    }
    // ImageMagick's decode of the first surface.
    std::vector<uint8_t> ImageMagickFirst(const std::string &name) const
    {
        // The [0] suffix makes convert read only the first image of the file.
        Shell("convert '" + name + "[0]' -depth 8 " + name + ".pam");
        return OracleBgra(ReadNetpbm(dir_.Path(name + ".pam")));
    }
    std::string Info(const std::string &name) const
    {
        QByteArray output;
        // The exit status is not checked; callers only search the output for substrings.
        testsupport::RunProgram("nvddsinfo", {QString::fromStdString(dir_.Path(name))}, &output);
        return output.toStdString();
    }
    OracleDir dir_;
};

TEST_F(DdsOracleTest, FilesOfImageMagickAndNvidiaToolsDecodeAsTheirDecoders)
{
    struct Case {
        const char *name;
        const char *command;
        TImageFormat format;
        size_t images;
        bool imageMagickReads;
    };
    // A 64 x 32 chain down to 1 x 1 has 7 levels; mipmaps=3 gives the main level plus 3, -nomips
    // gives 1, and 20 x 12 gives 5 (20 x 12, 10 x 6, 5 x 3, 2 x 1, 1 x 1).
    const Case cases[] = {
        {"im-dxt1.dds", "convert opaque.png -define dds:compression=dxt1 im-dxt1.dds", ifDXT1, 7, true},
        {"im-dxt5.dds", "convert alpha.png -define dds:compression=dxt5 im-dxt5.dds", ifDXT5, 7, true},
        {"im-dxt1-3.dds", "convert opaque.png -define dds:compression=dxt1 -define dds:mipmaps=3 im-dxt1-3.dds", ifDXT1,
         4, true},
        {"im-none.dds", "convert opaque.png -define dds:compression=none im-none.dds", ifR8G8B8, 7, true},
        {"im-alpha.dds", "convert alpha.png -define dds:compression=none -define dds:mipmaps=2 im-alpha.dds",
         ifA8R8G8B8, 3, true},
        {"im-odd.dds", "convert odd.png -define dds:compression=none im-odd.dds", ifR8G8B8, 1, true},
        {"nv-bc1.dds", "nvcompress -bc1 opaque.png nv-bc1.dds", ifDXT1, 7, true},
        {"nv-bc2.dds", "nvcompress -bc2 alpha.png nv-bc2.dds", ifDXT3, 7, true},
        {"nv-bc3.dds", "nvcompress -bc3 -nomips alpha.png nv-bc3.dds", ifDXT5, 1, true},
        {"nv-bc4.dds", "nvcompress -bc4 opaque.png nv-bc4.dds", ifATI1N, 7, false},
        {"nv-bc5.dds", "nvcompress -bc5 -nomips alpha.png nv-bc5.dds", ifATI2N, 1, false},
        {"nv-odd.dds", "nvcompress -bc3 odd.png nv-odd.dds", ifDXT5, 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shell(std::string(c.command) + " >/dev/null");
        const Loaded loaded = Load(testsupport::ReadFileBytes(dir_.Path(c.name)));
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        ASSERT_EQ(loaded.images.size(), c.images);
        EXPECT_EQ(loaded.images[0].Format, c.format);
        // None of these files is a cube map or volume, so the level count equals the image count;
        // DdsMipMapCount exists only when there is more than one level.
        EXPECT_EQ(Dds().LoadedMipMapCount(), static_cast<int32_t>(c.images));
        EXPECT_EQ(LoadedItem("DdsMipMapCount") != nullptr, c.images > 1);
        EXPECT_EQ(Dds().LoadedCubeMap(), 0);
        for (size_t i = 0; i < loaded.images.size(); ++i) {
            const TImageData &image = loaded.images[i];
            if (image.Format == ifDXT1 || image.Format == ifDXT3 || image.Format == ifDXT5) {
                EXPECT_LE(MaxDifference(Decoded(image).Bits, SquishDecoded(image)), 1) << "surface " << i;
            }
        }
        const std::vector<uint8_t> first = Decoded(loaded.images[0]).Bits;
        if (c.imageMagickReads) {
            EXPECT_LE(MaxDifference(first, ImageMagickFirst(c.name)), 1);
        } else {
            // nvdecompress writes the top level as Targa: BC4 as grey, BC5 as red and green.
            Shell(std::string("nvdecompress ") + c.name + " >/dev/null");
            // Swaps the last three characters, dds, for tga, the name the decompressor's output is
            // read under.
            const std::string tga = std::string(c.name).replace(std::string(c.name).size() - 3, 3, "tga");
            Shell("convert " + tga + " -depth 8 " + tga + ".pam");
            EXPECT_LE(MaxDifference(first, OracleBgra(ReadNetpbm(dir_.Path(tga + ".pam")))), 1);
        }
    }
}

struct SaveOptions {
    bool cubeMap = false, volume = false;
    int32_t mipMaps = 1, depth = 1;
};

// Options 18 to 21 get cubeMap, volume, mipMaps and depth. Their previous values are kept and set
// back after saving, even if saving fails, because EXPECT does not return, so later tests see the
// options unchanged.
std::vector<uint8_t> Saved(TDynImageDataArray images, const SaveOptions &options)
{
    TDDSFileFormat &dds = Dds();
    const int32_t ids[] = {18, 19, 20, 21};
    int32_t saved[4];
    for (int i = 0; i < 4; ++i)
        saved[i] = GetOption(ids[i]);
    SetOption(18, OptionBool(options.cubeMap));
    SetOption(19, OptionBool(options.volume));
    SetOption(20, options.mipMaps);
    SetOption(21, options.depth);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(dds.SaveToMemory(bytes, images));
    for (int i = 0; i < 4; ++i)
        SetOption(ids[i], saved[i]);
    return bytes;
}

TImageData Gradient(int width, int height, TImageFormat format, int seed)
{
    TImageData image;
    AllocateImage(width, height, ifA8R8G8B8, image);
    std::vector<uint8_t> rgba = GradientRgba(width, height, seed);
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            image.Bits[i + c] = rgba[i + (c == 3 ? 3 : 2 - c)];
    ConvertPixelFormat(image, format);
    return image;
}

TEST_F(DdsOracleTest, WrittenFilesReadAsWritten)
{
    struct Case {
        const char *name;
        TImageFormat format;
        SaveOptions options;
        std::vector<std::pair<int, int>> sizes; // the images handed to the writer
        const char *info;                       // what nvddsinfo reports, in part
        size_t images;                          // read back
        bool imageMagickReads;
    };
    // The cube case hands six faces of two levels, face after face; the volume case hands 4 slices
    // of 8 x 8 and then 2 of 4 x 4.
    const Case cases[] = {
        {"plain DXT1 with levels", ifDXT1, {}, {{16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}, "Mipmap count: 5", 5, true},
        {"cube map of A16B16G16R16F",
         ifA16B16G16R16F,
         {true, false, 2, 6},
         {{8, 8}, {4, 4}, {8, 8}, {4, 4}, {8, 8}, {4, 4}, {8, 8}, {4, 4}, {8, 8}, {4, 4}, {8, 8}, {4, 4}},
         "Caps 2: 0x0000FE00",
         12,
         false},
        {"volume of grey",
         ifGray8,
         {false, true, 2, 4},
         {{8, 8}, {8, 8}, {8, 8}, {8, 8}, {4, 4}, {4, 4}},
         "Depth: 4",
         6,
         false},
        {"packed R5G6B5", ifR5G6B5, {}, {{12, 10}}, "Green mask: 0x000007E0", 1, false},
        {"X8R8G8B8 with levels", ifX8R8G8B8, {}, {{12, 10}, {6, 5}}, "Bit count: 32", 2, true},
        {"DXT5 levels resized from the main picture",
         ifDXT5,
         {},
         {{16, 8}, {16, 8}, {16, 8}},
         "FourCC: 'DXT5'",
         3,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDynImageDataArray images;
        for (const auto &[width, height] : c.sizes)
            images.push_back(Gradient(width, height, c.format, static_cast<int>(images.size())));
        const std::vector<uint8_t> bytes = Saved(images, c.options);
        const std::string name = dir_.Save("written.dds", bytes);
        EXPECT_THAT(Info("written.dds"), HasSubstr(c.info));
        EXPECT_THAT(Info("written.dds"), HasSubstr("Width: " + std::to_string(c.sizes[0].first)));

        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        ASSERT_EQ(loaded.images.size(), c.images);
        EXPECT_EQ(Dds().LoadedCubeMap(), OptionBool(c.options.cubeMap));
        EXPECT_EQ(Dds().LoadedVolume(), OptionBool(c.options.volume));
        for (size_t i = 0; i < loaded.images.size(); ++i) {
            const TImageData &image = loaded.images[i];
            EXPECT_EQ(image.Format, c.format);
            // Where the writer resized a level, its width differs from the picture handed in, so
            // only the libsquish comparison applies to it.
            const bool resized = image.Width != images[i].Width;
            if (!resized) {
                EXPECT_EQ(image.Bits, images[i].Bits) << "surface " << i;
            }
            if (c.format == ifDXT1 || c.format == ifDXT5) {
                EXPECT_LE(MaxDifference(SquishDecoded(image), Decoded(image).Bits), 1) << "surface " << i;
            }
        }
        if (c.imageMagickReads) {
            EXPECT_LE(MaxDifference(Decoded(loaded.images[0]).Bits, ImageMagickFirst("written.dds")), 1);
        }
    }
}

// A 4 x 4 cube map asked for 10 levels has 3; its surfaces are read back where they were written.
TEST(DdsWriter, CubeMapLevelsStopAtOneByOne)
{
    TDynImageDataArray images;
    for (int face = 0; face < 6; ++face)
        for (const int side : {4, 2, 1})
            images.push_back(Gradient(side, side, ifA8R8G8B8, face));
    // Ten levels are asked for, but a 4 x 4 face stops at 1 x 1 after 3, and the 18 surfaces come
    // back in the order written.
    const Loaded loaded = Load(Saved(images, {true, false, 10, 6}));
    ASSERT_TRUE(loaded.accepted) << loaded.message;
    ASSERT_EQ(loaded.images.size(), 18u);
    EXPECT_EQ(Dds().LoadedMipMapCount(), 3);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(loaded.images[i].Bits, images[i].Bits) << "surface " << i;
}

TEST(DdsWriter, PicturesTheClassCannotWriteAreConvertedFirst)
{
    struct Case {
        TImageFormat from, written;
    };
    const Case cases[] = {
        {ifIndex8, ifA8R8G8B8},
        {ifA16R16G16B16F, ifA16B16G16R16F},
        {ifR32G32B32F, ifA32B32G32R32F},
        {ifA16Gray16, ifA8Gray8},
        {ifGray32, ifGray16},
        {ifR16G16B16, ifA16B16G16R16},
        {ifX5R1G1B1, ifX8R8G8B8},
        {ifBinary, ifGray8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(PixelFormatInfo(c.from).Name);
        // A 5 x 3 picture in each from format is saved with default options and must read back in
        // the paired written format.
        const Loaded loaded = Load(Saved({Gradient(5, 3, c.from, 0)}, {}));
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_EQ(loaded.images[0].Format, c.written);
    }
}

} // namespace
