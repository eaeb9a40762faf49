/*
 * Tests DeliverReportingErrors, which runs an event's handler and returns its result. When the
 * handler throws anything, it returns false and shows one box with the error's text under a fixed
 * heading. A FakePrompts living in the test's scope records those boxes without being passed in.
 * One subclass fails again from inside the first box, to check that no second box opens while one
 * is shown.
 */
#include "GuardedApplication.h"
#include "FakePrompts.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

// While the first failure's box is shown, an event delivered from its own loop fails too.
class PromptsFailingWhileShown : public FakePrompts {
public:
    void ShowMessage(const QString &text) override
    {
        FakePrompts::ShowMessage(text);
        // Only the first box delivers the nested event, so the later box in the second test cannot
        // start yet another failure.
        if (messages.size() == 1)
            nestedResult = DeliverReportingErrors([]() -> bool { throw std::runtime_error("second"); });
    }
    bool nestedResult = true;
};

TEST(GuardedApplication, AFailureThatReachesTheEventLoopIsShownAndTheProgramGoesOn)
{
    const struct {
        const char *name;
        std::function<bool()> deliver;
        bool result;
        std::vector<QString> shown;
    } cases[] = {
        {"handled", [] { return true; }, true, {}},
        {"not handled", [] { return false; }, false, {}},
        {"error",
         []() -> bool { throw std::runtime_error("Unable to open file \"/x\""); },
         false,
         {"An operation failed and was not completed:\nUnable to open file \"/x\""}},
        {"no memory",
         []() -> bool { throw std::bad_alloc(); },
         false,
         {"An operation failed and was not completed:\nNot enough memory"}},
        {"not an exception class",
         []() -> bool { throw 7; },
         false,
         {"An operation failed and was not completed:\nUnknown error"}},
    };
    for (const auto &c : cases) {
        // A fresh FakePrompts for each case, so each case's list of shown boxes starts empty.
        FakePrompts prompts;
        EXPECT_EQ(DeliverReportingErrors(c.deliver), c.result) << c.name;
        EXPECT_EQ(prompts.messages, c.shown) << c.name;
    }
}

TEST(GuardedApplication, AFailureWhileAnotherIsShownOpensNoSecondBox)
{
    PromptsFailingWhileShown prompts;
    EXPECT_FALSE(DeliverReportingErrors([]() -> bool { throw std::runtime_error("first"); }));
    EXPECT_FALSE(prompts.nestedResult);
    EXPECT_EQ(prompts.messages, std::vector<QString>{"An operation failed and was not completed:\nfirst"});
    // Once that box is closed the next failure is shown again.
    EXPECT_FALSE(DeliverReportingErrors([]() -> bool { throw std::runtime_error("third"); }));
    // One more box, not two, because the nested failure was never shown.
    EXPECT_EQ(prompts.messages.size(), 2u);
}

} // namespace
