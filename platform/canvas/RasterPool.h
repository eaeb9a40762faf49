// Where a drawing of many shapes runs, so that Qt's raster engine fills its shapes on that thread.
#pragma once

#include <functional>

// Runs `drawing` on a thread of QThreadPool::globalInstance() and waits for it; on such a thread
// already, runs it at once, and so it does when the pool starts no thread for it (at the limit of
// threads). Exceptions reach the caller.
//
// Qt's raster engine splits every fill of about a hundred spans or more among the threads of the
// global pool, unless the painting thread is one of them. A shape of a few dozen rows is such a
// fill, and waking the pool for it costs far more than blending it: an icon sheet of 500 small
// stroked shapes took five times as long on the caller's thread as inside a pool thread, and a
// pool of one thread still took three times as long. Large fills lose their split, but blending
// is a small part of their cost next to rasterising, which Qt does on one thread anyway.
void RunWithInlineFills(const std::function<void()> &drawing);
