#pragma once

#include "BGRABitmap.h"

#include <memory>
#include <string>

// A picture whose frames follow each other in time, as the sprite control plays it.
class TAnimatedPicture {
public:
    virtual ~TAnimatedPicture() = default;

    virtual int CountFrames() const = 0;
    // The frame due now, composed over the frames before it.
    virtual const TBGRABitmap &ComposedBitmap() = 0;
    // How long the frame due now stays; negative when no other frame follows.
    virtual int TimeUntilNextFrameMs() = 0;
};

// Reads a GIF or PNG file (animated or not) as an animation; raises the reader's error for a damaged file.
std::unique_ptr<TAnimatedPicture> LoadAnimatedPicture(const std::string &fileName);
