#pragma once

#include "CheckedSize.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Path of a file under tests/data.
std::string DataPath(const std::string &relative);

std::vector<uint8_t> ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);

// Runs a program (no shell) and returns its exit status; output goes to `output` when given.
int RunProgram(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
               int timeoutMs = 60000);

// True when an outside program used as a test oracle is on PATH.
bool HaveProgram(const QString &program);

// Sets the process-wide picture limit for the life of the object.
class PictureLimit {
public:
    explicit PictureLimit(uint64_t pixels) : saved_(CheckedSize::MaxPixelCount())
    {
        CheckedSize::SetMaxPixelCount(pixels);
    }
    ~PictureLimit() { CheckedSize::SetMaxPixelCount(saved_); }
    PictureLimit(const PictureLimit &) = delete;
    PictureLimit &operator=(const PictureLimit &) = delete;

private:
    uint64_t saved_;
};

} // namespace testsupport
