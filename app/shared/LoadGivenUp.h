#pragma once

#include "Exceptions.h"

// A load given up before it ended, for a newer one the user asked for or for the program's end: nothing
// to tell the user about.
class ELoadGivenUp : public Exception {
public:
    using Exception::Exception;
};
