// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#if defined(__SANITIZE_THREAD__)
#define SCRIVLET_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SCRIVLET_THREAD_SANITIZER 1
#endif
#endif

#ifdef SCRIVLET_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace scrivlet {

// Work handed to another thread through Qt (a thread pool's queue, a queued call) is ordered by
// Qt's own locks, which ThreadSanitizer cannot see when Qt is not built with it: it would take
// every such hand-off for a race. The two ends of a hand-off are marked on one address, best one
// that belongs to it alone and that the taking side knows before reading anything it was given,
// so that work handed over later is not ordered by it. Nothing in other builds.
class ThreadHandOff {
public:
    // Before handing `token` over: everything this thread wrote so far is seen by the thread
    // that takes it.
    static void give([[maybe_unused]] const void* token)
    {
#ifdef SCRIVLET_THREAD_SANITIZER
        __tsan_release(const_cast<void*>(token));
#endif
    }

    // First thing on the thread that got `token`.
    static void take([[maybe_unused]] const void* token)
    {
#ifdef SCRIVLET_THREAD_SANITIZER
        __tsan_acquire(const_cast<void*>(token));
#endif
    }
};

} // namespace scrivlet
