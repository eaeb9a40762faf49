#pragma once

#include "Streams.h"

#include <memory>
#include <string>

// Pictures embedded in the program as Qt resources, named by their path inside the
// resource tree ("icons/open.png"; a leading ":/" is accepted too).
class TBGRAResourceManager {
public:
    // A stream over the resource's bytes; raises EFOpenError when the program holds no such resource.
    static std::unique_ptr<TStream> OpenResourceStream(const std::string &name);
};
