#include "UserPrompts.h"

#include "QtUserPrompts.h"

namespace {
UserPrompts *installedPrompts = nullptr;
}

UserPrompts &Prompts()
{
    static QtUserPrompts realDialogs;
    return installedPrompts ? *installedPrompts : realDialogs;
}

void SetPrompts(UserPrompts *prompts)
{
    installedPrompts = prompts;
}

bool ShowingErrors(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        Prompts().ShowMessage(QString::fromStdString(error.what()));
        return false;
    }
}
