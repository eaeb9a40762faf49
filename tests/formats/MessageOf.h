#pragma once

#include "Exceptions.h"

#include <functional>
#include <string>

// The message of the exception the action raises (the program's own or the XML layer's), or "(no exception)".
inline std::string MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no exception)";
}
