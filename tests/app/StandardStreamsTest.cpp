/*
 * Checks, each in a forked child so that closing descriptors cannot disturb the test runner, that
 * OpenStandardStreams fills closed descriptors 0 to 2, so a later open gets a number above 2, and
 * leaves descriptors that are already open with their flags unchanged.
 */
#include "StandardStreams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a child process and answers its exit status.
template <typename Body> int InChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = -1;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedDescriptorsAreNotHandedToLaterFiles)
{
    const int status = InChild([] {
        ::close(0);
        ::close(1);
        ::close(2);
        OpenStandardStreams();
        const int file = ::open("/dev/zero", O_RDONLY);
        return file > 2 && ::fcntl(1, F_GETFD) != -1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(StandardStreams, OpenDescriptorsStayAsTheyAre)
{
    const int status = InChild([] {
        const int before = ::fcntl(1, F_GETFL);
        OpenStandardStreams();
        const int file = ::open("/dev/zero", O_RDONLY);
        return file > 2 && ::fcntl(1, F_GETFL) == before ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
