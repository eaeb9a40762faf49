/*
 * Keeps one process-wide list of picture file formats keyed by lower-case extension, and opens
 * picture files through it. Registering, finding and loading all reduce their argument with
 * NormalizedExtension, so "GIF", ".gif" and "photo.Gif" reach the same entry. Loading builds a
 * graphic with the found format's factory and has it read the file.
 */
#include "PictureFormats.h"

#include "Exceptions.h"

#include <QString>
#include <algorithm>

namespace {

std::vector<TPictureFileFormat> &Formats()
{
    // A function-local static, built on its first call, so registrations made during static
    // initialisation find it ready.
    static std::vector<TPictureFileFormat> formats;
    return formats;
}

std::string NormalizedExtension(const std::string &extensionOrFileName)
{
    const auto dot = extensionOrFileName.rfind('.');
    const auto slash = extensionOrFileName.rfind('/');
    std::string extension = extensionOrFileName;
    // Only a dot after the last slash starts an extension: "a/b.PNG" gives "png", while
    // "dir.v2/readme" has none and is kept whole, lower-cased.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        extension = extensionOrFileName.substr(dot + 1);
    return QString::fromStdString(extension).toLower().toStdString();
}

} // namespace

void RegisterPictureFileFormat(const std::string &extension, const std::string &description, GraphicFactory create)
{
    const std::string key = NormalizedExtension(extension);
    auto &formats = Formats();
    const auto existing =
        std::find_if(formats.begin(), formats.end(), [&](const TPictureFileFormat &f) { return f.Extension == key; });
    TPictureFileFormat format{key, description, std::move(create)};
    if (existing != formats.end())
        *existing = std::move(format);
    else
        formats.push_back(std::move(format));
}

const TPictureFileFormat *FindPictureFileFormat(const std::string &extensionOrFileName)
{
    const std::string key = NormalizedExtension(extensionOrFileName);
    const auto &formats = Formats();
    const auto found =
        std::find_if(formats.begin(), formats.end(), [&](const TPictureFileFormat &f) { return f.Extension == key; });
    // The pointer points into the vector, so a later registration that appends may leave it
    // dangling.
    return found == formats.end() ? nullptr : &*found;
}

const std::vector<TPictureFileFormat> &PictureFileFormats()
{
    return Formats();
}

std::unique_ptr<TGraphic> LoadPictureFromFile(const std::string &fileName)
{
    const TPictureFileFormat *format = FindPictureFileFormat(fileName);
    if (!format)
        throw Exception("Unknown picture extension (" + NormalizedExtension(fileName) + ")");
    auto graphic = format->Create();
    graphic->LoadFromFile(fileName);
    return graphic;
}
