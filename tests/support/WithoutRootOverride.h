#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// Runs `body` on a thread of its own that has given up the root user's right to read, write and enter any
// file or folder, so that permissions refuse it as they refuse every other user (tests run as root in the
// containers). Capabilities belong to one thread, and a program it starts inherits what that thread has;
// for any other user there is nothing to give up.
inline void WithoutRootOverride(const std::function<void()> &body)
{
    std::thread([&body] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
        for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            data[capability / 32].effective &= ~(1u << (capability % 32));
        ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
        body();
    }).join();
}

} // namespace testsupport
