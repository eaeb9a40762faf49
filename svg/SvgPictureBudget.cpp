/*
 * Holds one process-wide pixel limit and, for each thread, a stack of active picture decodings
 * linked through their saved predecessors. Constructing a TSVGPictureDecoding makes its budget and
 * element depth the thread's current state. Its destructor gives back what it charged and restores
 * the previous state, so decodings must end in the reverse order of starting, which scoped objects
 * give. Readers deep inside a decode reach the innermost decoding through the static accessors.
 */
#include "SvgPictureBudget.h"

#include "CheckedSize.h"

#include <atomic>

namespace {

std::atomic<uint64_t> budgetLimit{CheckedSize::DefaultMaxPixelCount};

struct DecodingState {
    std::shared_ptr<TSVGPictureBudget> budget;
    int elementDepth = 0;
    int nesting = 0;
    TSVGPictureDecoding *innermost = nullptr;
};

// Thread-local, so a decoding on one thread never sees the budget or nesting of another thread.
thread_local DecodingState decoding;

} // namespace

uint64_t TSVGPictureBudget::Limit()
{
    return budgetLimit.load(std::memory_order_relaxed);
}

void TSVGPictureBudget::SetLimit(uint64_t pixels)
{
    budgetLimit.store(pixels, std::memory_order_relaxed);
}

bool TSVGPictureBudget::Take(uint64_t pixels)
{
    if (!Fits(pixels))
        return false;
    used_ += pixels;
    return true;
}

void TSVGPictureBudget::Give(uint64_t pixels)
{
    // Clamps at 0, so giving back more than is recorded cannot wrap the unsigned count.
    used_ = pixels < used_ ? used_ - pixels : 0;
}

TSVGPictureDecoding::TSVGPictureDecoding(std::shared_ptr<TSVGPictureBudget> budget, int elementDepth)
    : savedBudget_(std::move(decoding.budget)), savedDepth_(decoding.elementDepth), savedDecoding_(decoding.innermost),
      budget_(budget)
{
    decoding.budget = std::move(budget);
    decoding.elementDepth = elementDepth;
    decoding.innermost = this;
    ++decoding.nesting;
}

TSVGPictureDecoding::~TSVGPictureDecoding()
{
    if (budget_)
        budget_->Give(charged_);
    decoding.budget = std::move(savedBudget_);
    decoding.elementDepth = savedDepth_;
    decoding.innermost = savedDecoding_;
    --decoding.nesting;
}

bool TSVGPictureDecoding::Charge(uint64_t pixels)
{
    // The pixels given are the total for this picture, so only the excess over what is already
    // charged is taken. For example, with 100 charged, asking 150 takes 50, and asking 80 takes
    // nothing and returns true.
    if (!budget_ || pixels <= charged_)
        return true;
    if (!budget_->Take(pixels - charged_))
        return false;
    charged_ = pixels;
    return true;
}

bool TSVGPictureDecoding::ChargeCurrent(uint64_t pixels)
{
    // With no decoding on this thread, no budget applies.
    return !decoding.innermost || decoding.innermost->Charge(pixels);
}

std::shared_ptr<TSVGPictureBudget> TSVGPictureDecoding::CurrentBudget()
{
    return decoding.budget;
}

int TSVGPictureDecoding::ElementDepthOffset()
{
    return decoding.elementDepth;
}

int TSVGPictureDecoding::PictureNesting()
{
    return decoding.nesting;
}
