#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// Gives up or takes back, for the calling thread, the root user's right to read, write and enter any file or
// folder. It stays among the thread's permitted rights, so it can be taken back.
inline void SetRootOverride(bool effective)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
    for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (capability % 32);
        auto &rights = data[capability / 32];
        rights.effective = effective ? rights.effective | (rights.permitted & bit) : rights.effective & ~bit;
    }
    ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
}

// The same as WithoutRootOverride for the thread that makes it, until it ends: for code that must run on its
// own thread, such as the windows'.
class WithoutRootOverrideHere {
public:
    WithoutRootOverrideHere() { SetRootOverride(false); }
    ~WithoutRootOverrideHere() { SetRootOverride(true); }
    WithoutRootOverrideHere(const WithoutRootOverrideHere &) = delete;
    WithoutRootOverrideHere &operator=(const WithoutRootOverrideHere &) = delete;
};

// Runs `body` on a thread of its own that has given up the root user's right to read, write and enter any
// file or folder, so that permissions refuse it as they refuse every other user (tests run as root in the
// containers). Capabilities belong to one thread, and a program it starts inherits what that thread has;
// for any other user there is nothing to give up.
inline void WithoutRootOverride(const std::function<void()> &body)
{
    std::thread([&body] {
        SetRootOverride(false);
        body();
    }).join();
}

} // namespace testsupport
