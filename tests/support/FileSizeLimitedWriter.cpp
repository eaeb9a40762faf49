// The program writing a file under a file-size limit, as far as the limit sees it: starting from the system's
// default signal actions, whatever the test that starts it has set, it sets up its signals as the program's
// start does, lowers its limit, writes COUNT bytes to FILE through the program's file writer and prints what
// became of the write.
//
//     file_size_limited_writer FILE LIMIT COUNT

#include "FileSizeLimitSignal.h"
#include "SafeFileWriter.h"
#include "Streams.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: file_size_limited_writer FILE LIMIT COUNT\n");
        return 2;
    }
    std::signal(SIGXFSZ, SIG_DFL);
    KeepRunningAtFileSizeLimit();
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::strtoull(argv[2], nullptr, 10);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    const std::string content(std::strtoull(argv[3], nullptr, 10), 'x');
    try {
        WriteFileAtomically(argv[1], [&content](TStream &file) { file.WriteBuffer(content.data(), content.size()); });
        std::printf("written\n");
    } catch (const std::exception &error) {
        std::printf("%s\n", error.what());
    }
    return 0;
}
