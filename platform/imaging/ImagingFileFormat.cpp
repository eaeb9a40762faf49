/*
 * Implements the shared base of the file-format kit: a process-wide registry of format objects,
 * the load and save roads every format goes through, and lookups by content and by extension. Each
 * load builds its two messages and hands over to LoadThroughRoad, which probes, decodes through
 * the class's override, validates the images and applies the load override option. On failure it
 * rewinds the stream, empties the array and raises the road's message. Each save passes through
 * EncodeChecked, which clamps options, checks the save feature and the images, and fixes the index
 * range before EncodeImages runs. Option registrations are remembered so the destructor can take
 * them back.
 */
#include "ImagingFileFormat.h"

#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingOptions.h"
#include "SafeFileWriter.h"

#include <QString>
#include <algorithm>
#include <cstdio>

namespace Imaging {

namespace {

std::vector<std::unique_ptr<TImageFileFormat>> &Registry()
{
    // A function-local static is built on its first call, so formats registered from other static
    // initialisers still find the vector ready.
    static std::vector<std::unique_ptr<TImageFileFormat>> formats;
    return formats;
}

std::string Lower(const std::string &text)
{
    // Lowering goes through QString, so letters outside A to Z are lowered as well.
    return QString::fromStdString(text).toLower().toStdString();
}

} // namespace

std::string AddressText(const void *address)
{
    char text[32];
    // snprintf never writes past the 32 bytes; longer text would be cut there.
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

TImageFileFormat::TImageFileFormat() = default;

TImageFileFormat::~TImageFileFormat()
{
    for (const auto &[id, variable] : registeredOptions_)
        UnregisterFormatOption(id, variable);
}

bool TImageFileFormat::RegisterFormatOption(int id, int32_t *variable)
{
    // Only a registration the kit accepted is remembered, so the destructor never unregisters an
    // id it did not get.
    if (!Imaging::RegisterFormatOption(id, variable))
        return false;
    registeredOptions_.emplace_back(id, variable);
    return true;
}

void TImageFileFormat::AttachMetadata(TMetadata *metadata)
{
    // Null selects the global store, so Metadata() always has an object to return once
    // CreateFileFormat has run.
    metadata_ = metadata ? metadata : &GlobalMetadata();
}

bool TImageFileFormat::SupportsPixelFormat(const TImageData &image) const
{
    // A class can override ListPixelFormats to change this answer without overriding this method.
    return ListPixelFormats().Contains(image.Format);
}

bool TImageFileFormat::ProbeStream(TStream *stream)
{
    (void)stream;
    // Accepting nothing means DetermineStreamFormat never picks a class that does not override the
    // probe, and every load through its own road fails.
    return false;
}

bool TImageFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    (void)stream;
    (void)images;
    (void)onlyFirstImage;
    // Reached only by a class that declares ffLoad without overriding the decoder; the load road
    // catches this and raises its own failure message instead.
    RaiseImaging(Format("Image Format \"%s\" does not support loading images.", {name_}));
}

bool TImageFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    (void)stream;
    (void)images;
    (void)index;
    RaiseImaging(Format("Image Format \"%s\" does not support saving images.", {name_}));
}

void TImageFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    (void)image;
    (void)info;
}

void TImageFileFormat::SetFormatMasks(const std::string &masks)
{
    masks_.clear();
    extensions_.clear();
    size_t start = 0;
    // Using <= rather than < makes the text after the last comma a mask even when empty: "" gives
    // one empty mask, and "*.png," gives "*.png" and "".
    while (start <= masks.size()) {
        // A missing comma counts as the end of the text.
        const size_t comma = std::min(masks.find(',', start), masks.size());
        const std::string mask = Lower(masks.substr(start, comma - start));
        masks_.push_back(mask);
        const size_t dot = mask.rfind('.');
        const std::string extension = dot == std::string::npos ? "" : mask.substr(dot + 1);
        // Example "*.jpg,*.JPEG,*.*" gives masks "*.jpg", "*.jpeg" and "*.*", but extensions only
        // "jpg" and "jpeg".
        if (!extension.empty() && extension != "*")
            extensions_.push_back(extension);
        start = comma + 1;
    }
}

const TImageData &TImageFileFormat::PrepareImageForSaving(const TImageData &image, TImageData &converted)
{
    const TImageData *current = &image;
    const int32_t override = GetOption(ImagingSaveOverrideFormat);
    // The save override comes first. If the class cannot write the overridden format,
    // ConvertForSaving converts that copy a second time.
    if (override != InvalidOption && override != ifUnknown && override != image.Format) {
        DuplicateImage(image, converted);
        ConvertPixelFormat(converted, static_cast<TImageFormat>(override));
        current = &converted;
    }
    if (SupportsPixelFormat(*current))
        return *current;
    // The copy is made only if the override did not already make one, so ConvertForSaving always
    // works on `converted` and never on the caller's image.
    if (current != &converted)
        DuplicateImage(image, converted);
    ConvertForSaving(converted, PixelFormatInfo(converted.Format));
    return converted;
}

bool TImageFileFormat::DecodeAndCheck(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    // Items left from the previous load would otherwise mix with this one's.
    Metadata().ClearMetaItems();
    images.clear();
    const bool decoded = DecodeImages(stream, images, onlyFirstImage);
    // A decoder that returns true but gives no image, or an invalid one, is treated like one that
    // declines: the array is emptied and false comes back without a message.
    if (!decoded || images.empty() || !std::all_of(images.begin(), images.end(), TestImage)) {
        images.clear();
        return false;
    }
    const int32_t override = GetOption(ImagingLoadOverrideFormat);
    // The load override is applied only after every image has passed the check.
    if (override != InvalidOption && override != ifUnknown)
        for (TImageData &image : images)
            ConvertPixelFormat(image, static_cast<TImageFormat>(override));
    return true;
}

bool TImageFileFormat::LoadFromStream(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    const std::string extension = FirstExtension();
    // This is the address of the stream object, not of its data.
    const std::string address = AddressText(&stream);
    return LoadThroughRoad(
        stream, images, onlyFirstImage,
        Format("Stream %s does not contain valid image in \"%s\" format.", {address, name_}),
        Format("Error while loading images from stream %s (file format: %s).", {address, extension}));
}

bool TImageFileFormat::LoadFromFile(const std::string &fileName, TDynImageDataArray &images, bool onlyFirstImage)
{
    const std::string extension = FirstExtension();
    const std::string notValid = Format("File \"%s\" is not valid image in \"%s\" format.", {fileName, name_});
    const std::string failed =
        Format("Error while loading images from file \"%s\" (file format: %s).", {fileName, extension});
    // The whole file is read at once, so decoders never reach the disk byte by byte.
    TMemoryStream memory;
    try {
        TFileStream file(fileName, TFileMode::fmOpenRead);
        memory.Bytes() = file.ReadAll();
    } catch (...) {
        RaiseImaging(failed);
    }
    return LoadThroughRoad(memory, images, onlyFirstImage, notValid, failed);
}

bool TImageFileFormat::LoadFromMemory(const uint8_t *data, int64_t size, TDynImageDataArray &images,
                                      bool onlyFirstImage)
{
    const std::string extension = FirstExtension();
    const std::string address = AddressText(data);
    // A negative size copies nothing instead of forming a reversed range.
    TMemoryStream memory(std::vector<uint8_t>(data, data + std::max<int64_t>(size, 0)));
    return LoadThroughRoad(
        memory, images, onlyFirstImage,
        Format("Memory %s (%d Bytes) does not contain valid image in \"%s\" format.", {address, size, name_}),
        Format("Error while loading images from memory %s (%d Bytes) (file format: %s).", {address, size, extension}));
}

// Steps 5 and 6 of every load: probe, decode, and on failure the position restored, the array
// emptied and the road's message raised with the cause.
bool TImageFileFormat::LoadThroughRoad(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage,
                                       const std::string &notValidMessage, const std::string &failedMessage)
{
    // The start position is recorded so that any failure, including one in the probe or the
    // decoder, can rewind the stream.
    const int64_t start = stream.Position();
    try {
        // A class without ffLoad declines quietly rather than raising.
        if (!features_.Contains(ffLoad))
            return false;
        if (!ProbeStream(&stream))
            RaiseImaging(notValidMessage);
        // The budget object lives for exactly the decode and ends whether DecodeAndCheck returns
        // or throws.
        TImagingLoadBudget budget;
        return DecodeAndCheck(stream, images, onlyFirstImage);
    } catch (...) {
        stream.SetPosition(start);
        images.clear();
        RaiseImaging(failedMessage);
    }
}

bool TImageFileFormat::EncodeChecked(TStream &stream, TDynImageDataArray &images, int index)
{
    ClampOptions();
    if (!features_.Contains(ffSave))
        RaiseImaging(Format("Image Format \"%s\" does not support saving images.", {name_}));
    if (images.empty() || !std::all_of(images.begin(), images.end(), TestImage))
        return false;
    const int count = static_cast<int>(images.size());
    // Example with 3 images: index -1 in a multi-image format saves 0 to 2. In a single-image
    // format it saves 0, and index 5 also becomes 0.
    if (index < 0 && features_.Contains(ffMultiImage)) {
        firstSaveIndex_ = 0;
        lastSaveIndex_ = count - 1;
    } else {
        if (index < 0 || index >= count)
            index = 0;
        firstSaveIndex_ = lastSaveIndex_ = index;
    }
    // The decoder gets the adjusted index, so it is -1 only for the multi-image case.
    return EncodeImages(stream, images, index);
}

bool TImageFileFormat::SaveToStream(TStream &stream, TDynImageDataArray &images, int index)
{
    const std::string extension = FirstExtension();
    try {
        return EncodeChecked(stream, images, index);
    } catch (...) {
        // Every exception, including the missing-ffSave one, ends in this generic save message.
        RaiseImaging(
            Format("Error while saving images to stream %s (file format: %s).", {AddressText(&stream), extension}));
    }
}

bool TImageFileFormat::SaveToFile(const std::string &fileName, TDynImageDataArray &images, int index)
{
    const std::string extension = FirstExtension();
    try {
        // Encoded in full before the file is touched: a declined or failed save leaves it as it was.
        TMemoryStream encoded;
        // A false result returns before WriteFileAtomically, so no file is created or changed.
        if (!EncodeChecked(encoded, images, index))
            return false;
        WriteFileAtomically(fileName, [&](TStream &file) { file.WriteBuffer(encoded.Memory(), encoded.Size()); });
        return true;
    } catch (...) {
        RaiseImaging(Format("Error while saving images to file \"%s\" (file format: %s).", {fileName, extension}));
    }
}

bool TImageFileFormat::SaveToMemory(std::vector<uint8_t> &memory, TDynImageDataArray &images, int index)
{
    const std::string extension = FirstExtension();
    try {
        TMemoryStream encoded;
        if (!EncodeChecked(encoded, images, index))
            return false;
        // The bytes are moved out of the stream rather than copied; `memory` changes only on
        // success.
        memory = std::move(encoded.Bytes());
        return true;
    } catch (...) {
        // Because `memory` is assigned only after success, the message names the caller's buffer
        // as it was before the call.
        RaiseImaging(Format("Error while saving images to memory %s (%d Bytes) (file format: %s).",
                            {AddressText(memory.data()), static_cast<int64_t>(memory.size()), extension}));
    }
}

void RegisterFileFormat(std::unique_ptr<TImageFileFormat> format)
{
    Registry().push_back(std::move(format));
}

const std::vector<std::unique_ptr<TImageFileFormat>> &FileFormats()
{
    return Registry();
}

void UnregisterFileFormat(const TImageFileFormat *format)
{
    auto &formats = Registry();
    // The registry owns the object, so erasing destroys it; the pointer passed in dangles
    // afterwards.
    std::erase_if(formats, [&](const std::unique_ptr<TImageFileFormat> &f) { return f.get() == format; });
}

std::string DetermineStreamFormat(TStream &stream)
{
    for (const auto &format : Registry()) {
        if (format->ProbeStream(&stream))
            return format->FirstExtension();
    }
    // A format with no extensions whose probe accepts also gives "", which callers cannot tell
    // from "no format accepted".
    return "";
}

TImageFileFormat *FindImageFileFormatByExt(const std::string &extension)
{
    if (extension.empty())
        return nullptr;
    const std::string wanted = Lower(extension);
    const auto &formats = Registry();
    // Searching backwards lets a format registered later take over an extension an earlier one
    // also lists.
    for (auto it = formats.rbegin(); it != formats.rend(); ++it) {
        const auto &extensions = (*it)->Extensions();
        if (std::find(extensions.begin(), extensions.end(), wanted) != extensions.end())
            return it->get();
    }
    return nullptr;
}

bool TSingleImage::LoadFromStream(TStream &stream)
{
    if (stream.Position() >= stream.Size())
        RaiseImaging("Input stream has no data. Check Position property.");
    // The image is released first, so every false return leaves it empty.
    ReleaseImage(Image);
    // The probe picks the first registered acceptor, but the extension is mapped back from the
    // last registered one. A later format sharing that extension is the one that decodes.
    Chosen = FindImageFileFormatByExt(DetermineStreamFormat(stream));
    if (!Chosen)
        return false;
    TDynImageDataArray images;
    if (!Chosen->LoadFromStream(stream, images, true))
        return false;
    // Only the first picture of a multi-image file is kept.
    Image = std::move(images.front());
    return true;
}

} // namespace Imaging
