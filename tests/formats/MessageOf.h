#pragma once

#include "Exceptions.h"

#include <functional>
#include <string>

// The message of the program's exception the action raises, or "(no exception)".
inline std::string MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.what();
    }
    return "(no exception)";
}
