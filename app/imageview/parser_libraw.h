#pragma once

#include "BGRABitmap.h"
#include "Qor.LibRaw.h"

#include <iosfwd>
#include <optional>
#include <string>

// Shows a camera RAW file: the camera's embedded JPEG preview when it has one (decoded by content
// through the format registry), otherwise the sensor data developed by libraw. No picture when the
// library is missing ("LibRaw not found" goes to `showMessage`). A file that cannot be opened or
// developed raises an Exception carrying the library's reason, which also goes to `debug` as a line
// when it is given; a preview whose JPEG data cannot be decoded raises the load's error. The
// library's handle and pictures are released on every exit.
std::optional<TBGRABitmap> LoadRAW(const std::string &path, const TShowMessage &showMessage, std::ostream *debug,
                                   TLibRaw &library = LibRaw());
