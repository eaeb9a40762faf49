#pragma once

#include <cstdint>
#include <memory>

// The pixels that the pictures of image elements may hold together: one budget per top-level
// document, shared with the documents decoded for its SVG pictures. Without it a small file of
// many images, each naming a huge picture, would hold gigabytes at once.
class TSVGPictureBudget {
public:
    // The default is the single-picture limit: all pictures of a drawing together are no larger
    // than one picture may be.
    static uint64_t Limit();
    // Process-wide; the fuzz target lowers it.
    static void SetLimit(uint64_t pixels);

    uint64_t Used() const { return used_; }
    bool Fits(uint64_t pixels) const { return pixels <= Limit() && used_ <= Limit() - pixels; }
    // False, taking nothing, when the pixels do not fit.
    bool Take(uint64_t pixels);
    void Give(uint64_t pixels);

private:
    uint64_t used_ = 0;
};

// While an image element decodes its picture, the thread's decoding state: the budget that
// documents made for the picture draw from, and how deep the chain of elements already is, so
// that a document inside a picture counts its nesting on from the image that holds it. The
// registry makes readers without arguments, hence state per thread rather than parameters.
class TSVGPictureDecoding {
public:
    // SVG pictures inside SVG pictures stop here; deeper ones draw nothing.
    static constexpr int MaxPictureNesting = 8;

    TSVGPictureDecoding(std::shared_ptr<TSVGPictureBudget> budget, int elementDepth);
    ~TSVGPictureDecoding();
    TSVGPictureDecoding(const TSVGPictureDecoding &) = delete;
    TSVGPictureDecoding &operator=(const TSVGPictureDecoding &) = delete;

    // Null outside any decoding.
    static std::shared_ptr<TSVGPictureBudget> CurrentBudget();
    // Element levels of the documents around the one being read; 0 outside any decoding.
    static int ElementDepthOffset();
    // Pictures being decoded on this thread, one inside the other.
    static int PictureNesting();

    // Charges the budget for the picture being decoded, up to `pixels` in all, before its pixels
    // are allocated; false, charging nothing more, when they do not fit. What was charged is given
    // back when the decoding ends.
    bool Charge(uint64_t pixels);
    // The same for the innermost decoding on this thread: a reader about to allocate its picture
    // calls it with the size it really allocates. True outside any decoding.
    static bool ChargeCurrent(uint64_t pixels);

private:
    std::shared_ptr<TSVGPictureBudget> savedBudget_;
    int savedDepth_;
    TSVGPictureDecoding *savedDecoding_;
    std::shared_ptr<TSVGPictureBudget> budget_;
    uint64_t charged_ = 0;
};
