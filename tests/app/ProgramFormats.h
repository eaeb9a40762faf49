#pragma once
// The format registries filled as the program fills them at start-up. The order matters: the imaging
// kit's picture entries come first and the program's own take over the extensions both know, and each
// registration runs once per process, so a test that registered only some of them first would leave
// that order wrong for every test after it.
#include "RegisterFormats.h"
#include "RegisterImagingFormats.h"
#include "RegisterLayeredFormats.h"

inline void RegisterFormatsAsTheProgramDoes()
{
    RegisterImagingFormats();
    RegisterImageFormats();
    RegisterLayeredFormats();
}
