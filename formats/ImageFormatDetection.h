#pragma once

#include "BGRAImageFormat.h"
#include "Streams.h"

#include <string>

// The extension of a file name with its dot ("photo.2023.JPG" gives ".JPG"), or empty when
// the name part has no dot.
std::string FileNameExtension(const std::string &fileName);

// Maps an extension ("png", ".PNG") or a whole file name to its format; ifUnknown when no
// format claims it.
TBGRAImageFormat ImageFormatFromExtension(const std::string &extensionOrFileName);

// The usual extension of a format, without its dot; "?" for ifUnknown.
std::string ExtensionOfImageFormat(TBGRAImageFormat format);

// Decides the format from the stream's first bytes; the suggested extension (with or without
// dot, or a whole file name) only weighs one point. The stream may be null. The position is
// put back, except when the leading bytes cannot be read or the OpenRaster reader's check
// raises - that exception reaches the caller.
TBGRAImageFormat GuessImageFormat(TStream *stream, const std::string &suggestedExtension = "");

// Detection on a file's content with its extension as hint; ifUnknown when it cannot be opened.
TBGRAImageFormat GuessImageFormat(const std::string &fileName);
