/*
 * Binds libavif at run time and checks that the loaded version is one whose structure offsets are
 * known. Load tries each library name in turn: it reads the version, looks up the matching
 * AvifLayout, and only then binds the remaining entry points. The binding keeps the opened
 * library, so its function pointers stay valid. Field reads go through byte copies at fixed
 * offsets, because the structures are never declared.
 */
#include "AvifLibrary.h"

#include "Exceptions.h"

#include <array>

namespace {

// libavif 0.11 (soname 15).
constexpr AvifLayout Layout_0_11{"0.11.", 56, 8, 40, 48, 4, 8, 24, 28, 32, 36, 28, 32};

// FindAvifLayout scans this in order and takes the first prefix match, so supporting a version
// means adding its layout here.
constexpr std::array<const AvifLayout *, 1> Layouts{&Layout_0_11};

// Ensures AvifRGBImageBuffer can hold the supported avifRGBImage, since SetDefaults writes the
// whole structure into it.
static_assert(Layout_0_11.rgbImageSize <= sizeof(AvifRGBImageBuffer::bytes));

uint32_t LoadU32(const void *structure, size_t offset)
{
    uint32_t value = 0;
    // memcpy reads the field without assuming its alignment or breaking type aliasing on the
    // opaque structure.
    std::memcpy(&value, static_cast<const uint8_t *>(structure) + offset, sizeof value);
    return value;
}

} // namespace

const AvifLayout *FindAvifLayout(std::string_view version)
{
    // Each prefix ends with a dot, so "0.11.1" matches "0.11." but "0.110.0" does not.
    for (const AvifLayout *layout : Layouts)
        if (version.starts_with(layout->versionPrefix))
            return layout;
    return nullptr;
}

const std::vector<std::string> &AvifLibrary::DefaultNames()
{
    static const std::vector<std::string> names{"libavif.so.9", "libavif.so.15"};
    return names;
}

std::unique_ptr<AvifLibrary> AvifLibrary::Load(const std::vector<std::string> &names)
{
    std::string refusedVersion;
    for (const auto &name : names) {
        auto library = DynamicLibrary::Open(name);
        if (!library)
            continue;
        auto binding = std::make_unique<AvifLibrary>();
        // A library without avifVersion is passed over, like one that does not open.
        if (!library->Bind(binding->VersionText, "avifVersion"))
            continue;
        binding->version_ = binding->VersionText();
        binding->layout_ = FindAvifLayout(binding->version_);
        if (!binding->layout_) {
            // Keeps the last unsupported version seen, so the final error names it instead of
            // calling the library missing.
            refusedVersion = binding->version_;
            continue;
        }
        // A missing entry point in a library of a supported version raises at once, without trying
        // the remaining names.
        auto require = [&library](auto *&target, const char *entryPoint) {
            if (!library->Bind(target, entryPoint))
                throw Exception("libavif (" + library->Name() + ") lacks " + entryPoint);
        };
        require(binding->ResultToString, "avifResultToString");
        require(binding->ImageCreate, "avifImageCreate");
        require(binding->ImageCreateEmpty, "avifImageCreateEmpty");
        require(binding->ImageDestroy, "avifImageDestroy");
        require(binding->RGBImageSetDefaults, "avifRGBImageSetDefaults");
        require(binding->ImageRGBToYUV, "avifImageRGBToYUV");
        require(binding->ImageYUVToRGB, "avifImageYUVToRGB");
        require(binding->EncoderCreate, "avifEncoderCreate");
        require(binding->EncoderDestroy, "avifEncoderDestroy");
        require(binding->EncoderWrite, "avifEncoderWrite");
        require(binding->EncoderAddImageGrid, "avifEncoderAddImageGrid");
        require(binding->EncoderFinish, "avifEncoderFinish");
        require(binding->RWDataFree, "avifRWDataFree");
        require(binding->DecoderCreate, "avifDecoderCreate");
        require(binding->DecoderDestroy, "avifDecoderDestroy");
        require(binding->DecoderReadMemory, "avifDecoderReadMemory");
        // Moved in last, so the returned binding owns the handle its function pointers come from.
        binding->library_ = std::move(library);
        return binding;
    }
    if (!refusedVersion.empty())
        throw Exception("libavif version " + refusedVersion + " is not supported");
    throw Exception("libavif not found");
}

const AvifLibrary &AvifLibrary::Instance()
{
    // A throwing initialisation leaves the static unset, so a later call tries again.
    static const std::unique_ptr<AvifLibrary> instance = Load(DefaultNames());
    return *instance;
}

uint32_t AvifLibrary::ImageWidth(const Image *image)
{
    return LoadU32(image, 0);
}

uint32_t AvifLibrary::ImageHeight(const Image *image)
{
    return LoadU32(image, 4);
}
