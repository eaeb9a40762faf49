#include "parser_libraw.h"

#include "CheckedSize.h"
#include "Exceptions.h"
#include "Streams.h"
#include "UniversalDrawer.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <system_error>

namespace {

void DebugLine(std::ostream *debug, const std::string &line)
{
    if (debug != nullptr)
        *debug << line << std::endl;
}

std::string RawFailure(const std::string &reason)
{
    return "The camera RAW data could not be decoded: " + reason;
}

// The reason goes to the debug lines as it stands and to the user in the load's error.
[[noreturn]] void Fail(const std::string &reason, std::ostream *debug)
{
    DebugLine(debug, reason);
    throw Exception(RawFailure(reason));
}

// One libraw handle with a file opened on it, closed when it is replaced or dropped.
class TRawFile {
public:
    explicit TRawFile(TLibRaw &library) : library_(library) {}
    ~TRawFile() { Close(); }
    TRawFile(const TRawFile &) = delete;
    TRawFile &operator=(const TRawFile &) = delete;

    // Opens the file on a fresh handle; the library's result code.
    int Open(const std::string &path)
    {
        Close();
        handle_ = library_.libraw_init(0);
        if (handle_ == nullptr)
            return UnspecifiedError;
        library_.libraw_set_no_auto_bright(handle_, 0);
        return library_.libraw_open_file(handle_, path.c_str());
    }
    libraw_data_t *Get() const { return handle_; }

private:
    static constexpr int UnspecifiedError = -1;

    void Close()
    {
        if (handle_ != nullptr)
            library_.libraw_close(handle_);
        handle_ = nullptr;
    }

    TLibRaw &library_;
    libraw_data_t *handle_ = nullptr;
};

struct TProcessedImageRelease {
    TLibRaw *library;
    void operator()(libraw_processed_image_t *picture) const { library->libraw_dcraw_clear_mem(picture); }
};
using TProcessedImage = std::unique_ptr<libraw_processed_image_t, TProcessedImageRelease>;

// The unpacked preview when it is JPEG data; nothing for a bitmap or one the library cannot make.
TProcessedImage MakeJpegPreview(TLibRaw &library, libraw_data_t *handle, std::ostream *debug)
{
    int error = 0;
    TProcessedImage preview(library.libraw_dcraw_make_mem_thumb(handle, &error), {&library});
    if (error != 0)
        DebugLine(debug, "Make memory image: " + std::to_string(error));
    if (preview != nullptr && preview->type != LIBRAW_IMAGE_JPEG)
        preview.reset();
    return preview;
}

TBGRABitmap DecodeJpegPreview(const libraw_processed_image_t &preview)
{
    TMemoryStream stream(std::vector<uint8_t>(preview.data, preview.data + preview.data_size));
    TBGRABitmap bitmap;
    TUniversalDrawer::LoadFromStream(bitmap, stream);
    return bitmap;
}

uint8_t SampleAt(const uint8_t *samples, size_t index, int bytesPerSample)
{
    if (bytesPerSample == 1)
        return samples[index];
    uint16_t wide;
    std::memcpy(&wide, samples + index * 2, sizeof wide);
    return ColorChannel16To8(wide);
}

// Copies the developed rows (top first, samples in the picture's own count and width) into a
// bitmap; fails for a layout the bitmap cannot take or data shorter than the layout needs.
TBGRABitmap CopyDevelopedPicture(const libraw_processed_image_t &picture, std::ostream *debug)
{
    const int colours = picture.colors;
    const int bytesPerSample = picture.bits / 8;
    if ((colours != 1 && colours != 3) || (picture.bits != 8 && picture.bits != 16))
        Fail("Developed picture with " + std::to_string(colours) + " colours of " + std::to_string(picture.bits) +
                 " bits is not supported",
             debug);
    const uint64_t needed =
        CheckedSize::Multiply(picture.width, picture.height, colours * bytesPerSample, uint64_t{UINT32_MAX});
    if (needed > picture.data_size)
        Fail("Developed picture holds " + std::to_string(picture.data_size) + " bytes of " + std::to_string(needed),
             debug);
    TBGRABitmap bitmap(picture.width, picture.height);
    size_t sample = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        TBGRAPixel *row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, sample += colours) {
            const uint8_t red = SampleAt(picture.data, sample, bytesPerSample);
            row[x] = colours == 1 ? BGRA(red, red, red)
                                  : BGRA(red, SampleAt(picture.data, sample + 1, bytesPerSample),
                                         SampleAt(picture.data, sample + 2, bytesPerSample));
        }
    }
    return bitmap;
}

// The library's codes are negative; a picture it could not make can report the system's error number.
std::string ErrorText(TLibRaw &library, int code)
{
    return code > 0 ? std::generic_category().message(code) : library.libraw_strerror(code);
}

// Fails with the library's own text for a code other than 0.
void Require(TLibRaw &library, int code, std::ostream *debug)
{
    if (code != 0)
        Fail(ErrorText(library, code), debug);
}

TBGRABitmap Develop(TLibRaw &library, libraw_data_t *handle, std::ostream *debug)
{
    Require(library, library.libraw_unpack(handle), debug);
    Require(library, library.libraw_dcraw_process(handle), debug);
    int error = 0;
    const TProcessedImage picture(library.libraw_dcraw_make_mem_image(handle, &error), {&library});
    if (error != 0 || picture == nullptr) {
        DebugLine(debug, "Make memory image: " + std::to_string(error));
        throw Exception(RawFailure(error != 0 ? ErrorText(library, error) : "no developed picture"));
    }
    return CopyDevelopedPicture(*picture, debug);
}

} // namespace

std::optional<TBGRABitmap> LoadRAW(const std::string &path, const TShowMessage &showMessage, std::ostream *debug,
                                   TLibRaw &library)
{
    if (!LoadLibRaw(showMessage, library))
        return std::nullopt;
    TRawFile file(library);
    const int code = file.Open(path);
    DebugLine(debug, "Load RAW file: " + path);
    Require(library, code, debug);
    // A camera's own preview is far quicker to show than developing the sensor data.
    if (library.libraw_unpack_thumb(file.Get()) == 0) {
        if (const TProcessedImage preview = MakeJpegPreview(library, file.Get(), debug))
            return DecodeJpegPreview(*preview);
    } else {
        // A failed preview read can leave the handle without its file, so developing starts afresh.
        Require(library, file.Open(path), debug);
    }
    return Develop(library, file.Get(), debug);
}
