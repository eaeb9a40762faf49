#pragma once

#include "BGRABitmap.h"
#include "FreeImageLibrary.h"
#include "LoadGivenUp.h"

#include <chrono>
#include <optional>
#include <string>

// Decodes a file through FreeImage into a new 32-bit bitmap, top row first. No picture when the
// library is missing (the user is told through `showMessage`). Raises the system's reason for a file
// that cannot be opened, "could not load" for one the library recognises but fails to load, and the
// "cannot be displayed" message for a file the library cannot recognise or convert.
// The library decodes in a program of its own, the decoder beside this one, under a memory limit and
// `timeLimit` of processor time (by default 20 seconds and one more for each MiB of the file); a decoder
// that crashes, runs out of time or cannot be started raises a message naming the file and what happened,
// and this program goes on. On the window's thread the window answers while the decoder works; a newer
// load or the program's end gives the load up, raising ELoadGivenUp.
std::optional<TBGRABitmap> LoadFreeImageBitmap(const std::string &path, const TShowMessage &showMessage,
                                               TFreeImageLibrary &library = FreeImageLibrary(),
                                               std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

// Whether the window waits for a decoder's answer now.
bool FreeImageLoadWaits();
// Gives up the load whose decoder the window waits for, if one does: a newer file was asked for.
void GiveUpWaitingFreeImageLoad();

// Opens a file the format table gives to FreeImage: content that one of the program's own readers knows by
// its signature is read by that reader whatever the file's name says, anything else goes to FreeImage.
std::optional<TBGRABitmap> LoadFreeImageKindFile(const std::string &path, const TShowMessage &showMessage);
