#pragma once

#include "BGRABitmap.h"
#include "Qor.LibRaw.h"

#include <iosfwd>
#include <optional>
#include <string>

// Shows a camera RAW file: the camera's embedded JPEG preview when it has one (decoded by content
// through the format registry), otherwise the sensor data developed by libraw. No picture when the
// library is missing or the file cannot be opened or developed; the reasons go to `debug` as lines
// when it is given. A preview whose JPEG data cannot be decoded raises the load's error. The
// library's handle and pictures are released on every exit.
std::optional<TBGRABitmap> LoadRAW(const std::string &path, const TShowMessage &showMessage, std::ostream *debug,
                                   TLibRaw &library = LibRaw());
