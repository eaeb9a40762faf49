#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

// While it lives no descriptor is left, as on a busy login: the soft limit on open files stands at the lowest
// free descriptor, so the next open fails with EMFILE. Handle no events meanwhile: the sanitizers' own checks of
// memory need descriptors too.
class NoFreeDescriptor {
public:
    NoFreeDescriptor()
    {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &previous_), 0);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(lowestFree, 0);
        ::close(lowestFree);
        rlimit limited = previous_;
        limited.rlim_cur = static_cast<rlim_t>(lowestFree);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    }
    ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &previous_); }
    NoFreeDescriptor(const NoFreeDescriptor &) = delete;
    NoFreeDescriptor &operator=(const NoFreeDescriptor &) = delete;

private:
    rlimit previous_{};
};

} // namespace testsupport
