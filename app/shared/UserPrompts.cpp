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
