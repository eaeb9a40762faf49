#pragma once

#include "Streams.h"

#include <functional>
#include <string>

// Every file the program saves goes through here: the content is written to a
// temporary file beside the target and renamed over it only once complete, so a
// failing writer, a full disk or a crash never destroys the existing file.
// A symbolic link is followed (the link stays, its target is replaced) and the
// existing file's permissions are kept. A target that is a pipe or a device is refused
// and stays what it is. The temporary file is removed on failure, and the writer's
// exception reaches the caller.
void WriteFileAtomically(const std::string &fileName, const std::function<void(TStream &)> &write);
