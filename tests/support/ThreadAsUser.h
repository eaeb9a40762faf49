#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A user no account on the machine has, with the groups it is in (its own first), for tests of what one user
// may do to another's files: tests run as root, whose rights pass every such check.
struct TTestUser {
    uid_t uid;
    std::vector<gid_t> groups;
};

// Runs `body` on a thread of its own that is `user` (real, effective, saved and file-system ids, and groups)
// and has no rights of root left. Ids belong to each thread for the kernel; the C library's calls change
// them in every thread of the process, so the system calls are made directly.
inline void AsUser(const TTestUser &user, const std::function<void()> &body)
{
    std::thread([&] {
        const gid_t own = user.groups.front();
        ASSERT_EQ(::syscall(SYS_setgroups, user.groups.size(), user.groups.data()), 0);
        ASSERT_EQ(::syscall(SYS_setresgid, own, own, own), 0);
        ASSERT_EQ(::syscall(SYS_setresuid, user.uid, user.uid, user.uid), 0);
        body();
    }).join();
}

} // namespace testsupport
