#pragma once

#include "Graphic.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using GraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// One kind of file the GUI's picture opens: its extension (without dot), a description for
// file dialogs and the graphic class that reads it.
struct TPictureFileFormat {
    std::string Extension;
    std::string Description;
    GraphicFactory Create;
};

// Adds a picture file format; a later registration of the same extension (any case) replaces it.
void RegisterPictureFileFormat(const std::string &extension, const std::string &description, GraphicFactory create);
// The format registered for an extension ("gif", ".GIF") or a whole file name; nullptr when none is.
const TPictureFileFormat *FindPictureFileFormat(const std::string &extensionOrFileName);
const std::vector<TPictureFileFormat> &PictureFileFormats();

// A graphic of the class registered for the file's extension, loaded from the file.
// Raises "Unknown picture extension (ext)" when no class is registered for it.
std::unique_ptr<TGraphic> LoadPictureFromFile(const std::string &fileName);
