// ferolux2-freeimage FILE: decodes FILE through FreeImage for the viewer, which starts it for every file
// the format table gives the library. The library's plugins trust the files they read; here a file that
// makes one crash, loop or take all memory ends this program, and the viewer says so and goes on. The
// answer (FreeImageAnswer.h) goes to the standard output as it was at the start.
#include "CheckedSize.h"
#include "FreeImageAnswer.h"
#include "FreeImageDecoding.h"

#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The largest picture the viewer takes at FreeImage's widest pixels (four floats) beside its 32-bit copy,
// and a GiB for the library's own buffers; more only takes memory the rest of the desktop needs.
constexpr uint64_t MemoryRoom = CheckedSize::DefaultMaxPixelCount * (16 + 4) + (uint64_t{1} << 30);

// Counted from the data the process holds now, so that what a sanitizer has reserved counts as held.
void LimitMemory()
{
    std::ifstream status("/proc/self/status");
    uint64_t held = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmData:", 0) == 0)
            held = std::stoull(line.substr(7)) * 1024;
    rlimit limit{};
    if (held == 0 || ::getrlimit(RLIMIT_DATA, &limit) != 0)
        return;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > held + MemoryRoom)
        limit.rlim_cur = held + MemoryRoom;
    ::setrlimit(RLIMIT_DATA, &limit);
}

// The output carries the answer alone: what the library or its helpers print goes nowhere.
int TakeAnswerChannel()
{
    const int answer = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answer < 0 || nowhere < 0)
        return -1;
    ::dup2(nowhere, STDOUT_FILENO);
    ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
    return answer;
}

int Answer(bool written)
{
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: ferolux2-freeimage FILE\n";
        return 2;
    }
    const std::string path = argv[1];
    const int answer = TakeAnswerChannel();
    if (answer < 0)
        return 1;
    LimitMemory();
    TFreeImageLibrary &library = FreeImageLibrary();
    std::string missing;
    if (!library.Load([&](const std::string &message) { missing = message; }))
        return Answer(WriteFreeImageFailure(answer, missing));
    try {
        return Answer(WriteFreeImagePicture(answer, DecodeWithFreeImage(path, library)));
    } catch (const std::bad_alloc &) {
        return Answer(WriteFreeImageFailure(
            answer, FreeImageFailure(path, "FreeImage needs more memory than it may take").what()));
    } catch (const std::exception &error) {
        return Answer(WriteFreeImageFailure(answer, error.what()));
    }
}
