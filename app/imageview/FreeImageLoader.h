#pragma once

#include "BGRABitmap.h"
#include "FreeImageLibrary.h"

#include <optional>
#include <string>

// The format to load a file as when FreeImage's content check does not know it, chosen by the
// file's extension; raises the "cannot be displayed" message for any extension without a fall-back.
FREE_IMAGE_FORMAT FreeImageFormatByExtension(const std::string &path);

// Decodes a file through FreeImage into a new 32-bit bitmap, top row first. No picture when the
// library is missing (the user is told through `showMessage`). Raises the system's reason for a file
// that cannot be opened, "could not load" for one the library recognises but fails to load, and the
// "cannot be displayed" message for a file the library cannot recognise or convert.
std::optional<TBGRABitmap> LoadFreeImageBitmap(const std::string &path, const TShowMessage &showMessage,
                                               TFreeImageLibrary &library = FreeImageLibrary());
