// ferolux2-freeimage FILE PARENT SECONDS: decodes FILE through FreeImage for the viewer, which starts it for
// every file the format table gives the library, naming itself as PARENT (its process number) and the
// processor time the decoding may take. The library's plugins trust the files they read; here a file that
// makes one crash, loop or take all memory ends this program, and the viewer says so and goes on. The
// answer (FreeImageAnswer.h) goes to the standard output as it was at the start.
#include "CheckedSize.h"
#include "FreeImageAnswer.h"
#include "FreeImageDecoding.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <sys/prctl.h>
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

// A decoder left behind by a viewer that was killed, or whose terminal closed, would run on adopted by
// another process, a file that makes the library loop burning a processor for good. The signal comes when
// the thread that started this program ends, which in the viewer is the window's own.
bool EndWithTheViewer(pid_t viewer)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // The viewer may have gone before the signal was asked for.
    return ::getppid() == viewer;
}

// The viewer gives up on the decoder once it has worked this long; a viewer stopped meanwhile (a terminal's
// Ctrl+Z, a frozen session) cannot end it, and a decoder in a group of its own is not stopped along with it.
void LimitProcessorTime(rlim_t seconds)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_CPU, &limit) != 0)
        return;
    // At the soft limit the system ends it with SIGXCPU, which tells the viewer why; the system's own count of
    // the time used may differ from what the viewer reads by a tick. SIGKILL a second later is for a decoder
    // that outlived SIGXCPU, and the signal's core file would only keep the picture on the disk.
    limit.rlim_max = std::min(limit.rlim_max, seconds + 1);
    limit.rlim_cur = std::min(limit.rlim_max, seconds);
    ::setrlimit(RLIMIT_CPU, &limit);
    const rlimit noCoreFile{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCoreFile);
}

// Short of memory, the system's killer takes the largest process the desktop holds, which while a large
// picture is shown is the viewer itself; the decoder offers itself first.
void OfferToTheMemoryKiller()
{
    std::ofstream("/proc/self/oom_score_adj") << 1000;
}

template <typename Number> bool ParseNumber(const char *text, Number &number)
{
    const char *end = text + std::char_traits<char>::length(text);
    const auto [stop, error] = std::from_chars(text, end, number);
    return error == std::errc() && stop == end && number > 0;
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
    pid_t viewer = 0;
    rlim_t seconds = 0;
    if (argc != 4 || !ParseNumber(argv[2], viewer) || !ParseNumber(argv[3], seconds)) {
        std::cerr << "usage: ferolux2-freeimage FILE PARENT SECONDS\n";
        return 2;
    }
    if (!EndWithTheViewer(viewer))
        return 1;
    LimitProcessorTime(seconds);
    OfferToTheMemoryKiller();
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
