#pragma once

#include <string>

// The folder this program's short-lived files go to: $TMPDIR when it is a full path to a folder this user may
// write into, else /tmp. A missing, unwritable or relative $TMPDIR must not leave the name empty or relative:
// the files would land at the root of the file system or in the working folder.
std::string TemporaryFolder();
