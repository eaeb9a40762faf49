/*
 * Helpers for tests: whole files read and written as bytes, with failures thrown as
 * std::runtime_error, and programs run through QProcess with bounded waits, where -1 stands for
 * every kind of failure.
 */
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

// For "clips/a.bin" this gives FEROLUX_TEST_DATA followed by "/clips/a.bin".
std::string DataPath(const std::string &relative) { return std::string(FEROLUX_TEST_DATA) + "/" + relative; }

std::vector<uint8_t> ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The state is checked after the write, so a file that could not be opened fails here too.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int RunProgram(const QString &program, const QStringList &arguments, QByteArray *output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return -1;
    // Closing stdin lets a program that reads it see end of input instead of waiting out the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // After a timeout the process is killed and waited for, so it has ended before QProcess
        // goes away.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool HaveProgram(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

} // namespace testsupport
