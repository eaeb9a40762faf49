#include "AnimatedPicture.h"

std::unique_ptr<TAnimatedPicture> LoadAnimatedPicture(const std::string &)
{
    return nullptr;
}
