#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Brings this process to the process limit of a busy login (`ulimit -u`): from now on it can start
// `freePlaces` more processes or threads and no more, until RaiseProcessLimit. Processes of the root user
// are bound by no such limit, and tests run as root in the containers: there the process first becomes
// the one process of a user of its own (its real user; it keeps root's rights to files, though a check by
// access(), which goes by the real user, sees them as that user would) and the calling thread gives up the
// rights that pass over the limit. For a death test's child, which ends with the
// test. The result is empty, or what failed; the limit is checked by starting threads up to it.
std::string EnterProcessLimit(int freePlaces);

// Lifts the limit EnterProcessLimit set; empty, or what failed.
std::string RaiseProcessLimit();

// The children of this process, ended ones that were not collected yet among them: such a child keeps its
// place under the limit until it is collected.
std::vector<pid_t> ChildProcesses();
// As ChildProcesses, of another process.
std::vector<pid_t> ChildProcessesOf(pid_t parent);
// True once the child has ended, collected or not.
bool ChildEnded(pid_t pid);
// Ends a death test's child as failed, saying why on standard error: its own EXPECT macros report to nobody.
// Like every end of such a child, it skips the leak check, which needs a thread and so fails at the limit.
[[noreturn]] void EndChildAsFailed(const std::string &why);

// Processes events until every child of this process has ended, at most `milliseconds`; whether they have.
bool WaitForChildrenToEnd(int milliseconds = 5000);

} // namespace testsupport
