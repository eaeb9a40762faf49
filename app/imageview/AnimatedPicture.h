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

// What the raster loader read from one file: the still picture and, for a file that plays, its animation.
// The still picture is shared with the views that show it, so a large picture is held once.
struct TRasterPicture {
    std::shared_ptr<TBGRABitmap> still = std::make_shared<TBGRABitmap>();
    std::unique_ptr<TAnimatedPicture> animation;
};

// Reads a GIF or PNG file (animated or not): the still picture is the first frame composed, and a file that
// holds frames plays. A file of one frame plays the still picture's own pixels. Raises the reader's error for
// a damaged file.
TRasterPicture LoadAnimatedPicture(const std::string &fileName);
