#pragma once

#include "BGRABitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What the FreeImage decoder program sends back through its output: a header of three 32-bit
// little-endian words (what follows, then two numbers), then either the picture's pixels as the
// bitmap holds them (the numbers its width and height) or the message of its failure (the first
// number its length).

// Each writes the whole answer to `descriptor`; false when it could not.
bool WriteFreeImagePicture(int descriptor, const TBGRABitmap &bitmap);
bool WriteFreeImageFailure(int descriptor, const std::string &message);

// Gathers an answer as its bytes arrive, the pixels straight into the picture it announces, whose
// size is checked against the picture limit (raising its message) before the picture is made.
class TFreeImageAnswer {
public:
    // Where the next bytes go; empty once the answer is whole or broken.
    std::span<uint8_t> Room();
    // `count` bytes have been written at the start of Room().
    void Received(size_t count);

    bool Whole() const { return headerReceived_ == sizeof header_ && !broken_ && bodyReceived_ == bodySize_; }
    // The header announced neither a picture nor a message of a sensible length.
    bool Broken() const { return broken_; }
    // Once whole: the picture, or nothing when the decoder sent its failure instead.
    std::optional<TBGRABitmap> &Picture() { return picture_; }
    const std::string &Failure() const { return failure_; }

private:
    void ReadHeader();

    uint8_t header_[12] = {};
    size_t headerReceived_ = 0;
    bool broken_ = false;
    std::optional<TBGRABitmap> picture_;
    std::string failure_;
    size_t bodySize_ = 0;
    size_t bodyReceived_ = 0;
};
