#pragma once

#include "BGRABitmap.h"
#include "Exceptions.h"
#include "FreeImageLibrary.h"

#include <string>

// What a file FreeImage gives no picture of raises: "The file "PATH" cannot be displayed because REASON."
Exception FreeImageFailure(const std::string &path, const std::string &reason);

// The format to load a file as when FreeImage's content check does not know it, chosen by the
// file's extension; raises the "cannot be displayed" message for any extension without a fall-back.
FREE_IMAGE_FORMAT FreeImageFormatByExtension(const std::string &path);

// Decodes a file through the loaded library into a new 32-bit bitmap, top row first, in this process.
// Raises "could not load" for a file the library recognises but fails to load, and the "cannot be
// displayed" message for a file the library cannot recognise or convert. The library's plugins trust
// the files they read, so only the decoder program calls this, never the viewer itself.
TBGRABitmap DecodeWithFreeImage(const std::string &path, TFreeImageLibrary &library);
