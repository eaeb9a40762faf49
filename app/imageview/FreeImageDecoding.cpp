#include "FreeImageDecoding.h"

#include "CheckedSize.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <utility>

namespace {

Exception CannotBeDisplayed(const std::string &path)
{
    return FreeImageFailure(path, "does not recognise the file type");
}

Exception CouldNotBeLoaded(const std::string &path)
{
    return FreeImageFailure(path, "FreeImage could not load it");
}

// Owns one picture of the library and gives it back to the library.
class TFreeImagePicture {
public:
    TFreeImagePicture(TFreeImageLibrary &library, FIBITMAP *dib) : library_(library), dib_(dib) {}
    ~TFreeImagePicture()
    {
        if (dib_ != nullptr)
            library_.FreeImage_Unload(dib_);
    }
    TFreeImagePicture(const TFreeImagePicture &) = delete;
    TFreeImagePicture &operator=(const TFreeImagePicture &) = delete;

    FIBITMAP *Get() const { return dib_; }
    // Replaces the held picture by one made from it; false (keeping nothing) when the library made none.
    bool ReplaceBy(FIBITMAP *made)
    {
        library_.FreeImage_Unload(dib_);
        dib_ = made;
        return dib_ != nullptr;
    }

private:
    TFreeImageLibrary &library_;
    FIBITMAP *dib_;
};

bool IsFloatingPointColour(FREE_IMAGE_TYPE type)
{
    return type == FIT_RGBF || type == FIT_RGBAF;
}

bool IsSingleSample(FREE_IMAGE_TYPE type)
{
    return type == FIT_UINT16 || type == FIT_INT16 || type == FIT_UINT32 || type == FIT_INT32 || type == FIT_FLOAT ||
           type == FIT_DOUBLE || type == FIT_COMPLEX;
}

// Brings any picture to the standard 32-bit type that the pixel copy reads. Palette pictures (their
// transparency included), other depths and 16-bit colour go through the library's 32-bit
// conversion; single-sample pictures are first scaled to 8-bit grey and floating point colour is
// tone mapped. False when the library cannot convert the picture.
bool ConvertTo32BitStandard(TFreeImageLibrary &library, TFreeImagePicture &picture)
{
    const FREE_IMAGE_TYPE type = library.FreeImage_GetImageType(picture.Get());
    if (type == FIT_BITMAP && library.FreeImage_GetBPP(picture.Get()) == 32)
        return true;
    if (IsFloatingPointColour(type) &&
        !picture.ReplaceBy(library.FreeImage_ToneMapping(picture.Get(), FITMO_DRAGO03, 0, 0)))
        return false;
    if (IsSingleSample(type) && !picture.ReplaceBy(library.FreeImage_ConvertToStandardType(picture.Get(), 1)))
        return false;
    return picture.ReplaceBy(library.FreeImage_ConvertTo32Bits(picture.Get()));
}

// The library's rows start at the bottom; each pixel is blue, green, red, alpha.
TBGRABitmap CopyPixels(TFreeImageLibrary &library, FIBITMAP *dib)
{
    const unsigned width = library.FreeImage_GetWidth(dib);
    const unsigned height = library.FreeImage_GetHeight(dib);
    const unsigned pitch = library.FreeImage_GetPitch(dib);
    const uint8_t *bits = library.FreeImage_GetBits(dib);
    TBGRABitmap bitmap(static_cast<int>(width), static_cast<int>(height));
    for (unsigned y = 0; y < height; ++y) {
        const uint8_t *source = bits + static_cast<size_t>(height - 1 - y) * pitch;
        TBGRAPixel *target = bitmap.ScanLine(static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x, source += 4)
            target[x] = BGRA(source[2], source[1], source[0], source[3]);
    }
    return bitmap;
}

void RequirePictureSize(TFreeImageLibrary &library, FIBITMAP *dib)
{
    CheckedSize::RequireImageSize(library.FreeImage_GetWidth(dib), library.FreeImage_GetHeight(dib));
}

// Width and height of a type 0 WBMP file: a type and a fixed header field, then the two sides, each a
// multi-byte integer of seven bits a byte, most significant first, the top bit saying "more follows".
std::optional<std::pair<uint64_t, uint64_t>> WbmpHeaderSize(const std::string &path)
{
    TFileStream file(path, TFileMode::fmOpenRead);
    uint8_t header[32] = {};
    const int64_t length = file.Read(header, sizeof header);
    int64_t at = 0;
    const auto multiByte = [&]() -> std::optional<uint64_t> {
        uint64_t value = 0;
        for (int bytes = 0; at < length && bytes < 5; ++bytes) {
            const uint8_t byte = header[at++];
            value = value << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0)
                return value;
        }
        return std::nullopt;
    };
    const std::optional<uint64_t> type = multiByte();
    if (type != 0u || at >= length)
        return std::nullopt;
    ++at; // the fixed header field
    const std::optional<uint64_t> width = multiByte();
    const std::optional<uint64_t> height = multiByte();
    if (!width || !height)
        return std::nullopt;
    return std::pair(*width, *height);
}

// The library allocates the whole picture a header declares before it reads a pixel, so a picture past
// the one limit is refused from its header alone: the library's own where its plugin reads headers
// alone, else ours for WBMP, whose plugin holds every declared pixel however few the file has.
void RequireSizeFromHeader(TFreeImageLibrary &library, FREE_IMAGE_FORMAT format, const std::string &path)
{
    if (library.FreeImage_FIFSupportsNoPixels(format)) {
        const TFreeImagePicture header(library, library.FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
        if (header.Get() != nullptr)
            RequirePictureSize(library, header.Get());
    } else if (format == FIF_WBMP) {
        if (const auto size = WbmpHeaderSize(path))
            CheckedSize::RequireImageSize(static_cast<int64_t>(size->first), static_cast<int64_t>(size->second));
    }
}

} // namespace

Exception FreeImageFailure(const std::string &path, const std::string &reason)
{
    return Exception("The file \"" + path + "\" cannot be displayed because " + reason + ".");
}

FREE_IMAGE_FORMAT FreeImageFormatByExtension(const std::string &path)
{
    static const std::pair<const char *, FREE_IMAGE_FORMAT> fallBacks[] = {
        {".TGA", FIF_TARGA}, {".TARGA", FIF_TARGA}, {".MNG", FIF_MNG},
        {".PCD", FIF_PCD},   {".WBMP", FIF_WBMP},   {".CUT", FIF_CUT},
    };
    const QString extension = QString::fromStdString(std::filesystem::path(path).extension().string()).toUpper();
    for (const auto &[name, format] : fallBacks)
        if (extension == QLatin1String(name))
            return format;
    throw CannotBeDisplayed(path);
}

TBGRABitmap DecodeWithFreeImage(const std::string &path, TFreeImageLibrary &library)
{
    FREE_IMAGE_FORMAT format = library.FreeImage_GetFileType(path.c_str(), 16);
    const bool recognised = format != FIF_UNKNOWN;
    if (!recognised)
        format = FreeImageFormatByExtension(path);
    RequireSizeFromHeader(library, format, path);
    TFreeImagePicture picture(library, library.FreeImage_Load(format, path.c_str(), 0));
    if (picture.Get() == nullptr)
        throw recognised ? CouldNotBeLoaded(path) : CannotBeDisplayed(path);
    // Other plugins load at the file's own depth; the 32-bit copy is what must not be made too large.
    RequirePictureSize(library, picture.Get());
    if (!ConvertTo32BitStandard(library, picture))
        throw CannotBeDisplayed(path);
    return CopyPixels(library, picture.Get());
}
