#include "ExifTargets.h"

namespace {

TExifTargets &Targets()
{
    static TExifTargets targets;
    return targets;
}

} // namespace

void AssignExifTargets(const TExifTargets &targets)
{
    Targets() = targets;
}

const TExifTargets &ExifTargets()
{
    return Targets();
}
