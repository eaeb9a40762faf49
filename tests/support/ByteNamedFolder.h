#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace testsupport {

// Removes `path` and everything below it, walking the names as the file system holds them, so
// that names which are no UTF-8 are removed too. True when nothing is left.
bool RemoveFolderTree(const QByteArray &path);

// A temporary folder that is removed by its own bytes: tests that make files whose names are no
// UTF-8 use it, as QTemporaryDir cannot remove those.
class TByteNamedTemporaryDir : public QTemporaryDir {
public:
    TByteNamedTemporaryDir();
    ~TByteNamedTemporaryDir();
    TByteNamedTemporaryDir(const TByteNamedTemporaryDir &) = delete;
    TByteNamedTemporaryDir &operator=(const TByteNamedTemporaryDir &) = delete;
};

} // namespace testsupport
