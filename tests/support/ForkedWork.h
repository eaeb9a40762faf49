#pragma once

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Work done by a copy of this test process, as a second running copy of the program would do it. The
// copy is made at once and waits until Start, so that several copies begin together.
class ForkedWork {
public:
    explicit ForkedWork(const std::function<void()> &work)
    {
        int gate[2];
        if (::pipe(gate) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(gate[1]);
            // A byte, not the end of the pipe: copies made later hold its other end too.
            char go;
            if (::read(gate[0], &go, 1) != 1)
                ::_exit(2);
            int status = 0;
            try {
                work();
            } catch (...) {
                status = 1;
            }
            // Without the exit handlers and destructors of the test process it is a copy of.
            ::_exit(status);
        }
        ::close(gate[0]);
        gate_ = gate[1];
        if (pid_ < 0)
            ADD_FAILURE() << "no fork";
    }
    ~ForkedWork()
    {
        Start();
        Succeeded();
    }
    ForkedWork(const ForkedWork &) = delete;
    ForkedWork &operator=(const ForkedWork &) = delete;

    void Start()
    {
        if (gate_ < 0)
            return;
        if (::write(gate_, "g", 1) != 1)
            ADD_FAILURE() << "the work was not started";
        ::close(gate_);
        gate_ = -1;
    }

    // Waits for the work to end: true when it returned without an exception.
    bool Succeeded()
    {
        if (pid_ <= 0)
            return exitStatus_ == 0;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return exitStatus_ == 0;
    }

    // True once the work has ended; never waits.
    bool Ended()
    {
        if (pid_ <= 0)
            return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return true;
    }

private:
    pid_t pid_ = -1;
    int gate_ = -1;
    int exitStatus_ = -1;
};

} // namespace testsupport
