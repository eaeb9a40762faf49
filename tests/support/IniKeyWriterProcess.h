#pragma once

#include <QString>

#include <sys/types.h>

namespace testsupport {

// Another running copy of the program storing numbered keys in a settings file (the ini_key_writer
// program). It is started at once, a program of its own rather than a copy of the test process, whose
// threads may hold locks a copy would wait on forever; it begins its writes on Start, so that several
// copies begin together.
class IniKeyWriterProcess {
public:
    enum class Objects { One, OnePerKey };
    IniKeyWriterProcess(const QString &file, const QString &section, const QString &prefix, int count, Objects objects);
    ~IniKeyWriterProcess();
    IniKeyWriterProcess(const IniKeyWriterProcess &) = delete;
    IniKeyWriterProcess &operator=(const IniKeyWriterProcess &) = delete;

    void Start();
    // Waits for the copy to end: true when it stored every key.
    bool Succeeded();
    // True once the copy has ended; never waits.
    bool Ended();

private:
    void TakeStatus(int status);

    pid_t pid_ = -1;
    int gate_ = -1;
    int exitStatus_ = -1;
};

} // namespace testsupport
