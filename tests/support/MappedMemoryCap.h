#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace testsupport {

// Caps the memory the process may still map at `room` more bytes while it lives; blocks the size of a picture
// beyond that are refused. Work that keeps a whole copy of a picture larger than the room fails under it.
class MappedMemoryCap {
public:
    explicit MappedMemoryCap(long room)
    {
        getrlimit(RLIMIT_DATA, &saved_);
        std::ifstream status("/proc/self/status");
        long used = -1;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmData:", 0) == 0)
                used = std::stol(line.substr(7)) * 1024;
        EXPECT_GT(used, 0);
        const rlimit capped{static_cast<rlim_t>(used + room), saved_.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_DATA, &capped), 0);
    }
    ~MappedMemoryCap() { setrlimit(RLIMIT_DATA, &saved_); }
    MappedMemoryCap(const MappedMemoryCap &) = delete;
    MappedMemoryCap &operator=(const MappedMemoryCap &) = delete;

private:
    rlimit saved_{};
};

} // namespace testsupport
