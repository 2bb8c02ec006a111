#pragma once

// Qt passes work between threads under futexes ThreadSanitizer cannot see (the
// thread pool's queue, posted events, blocking queued calls), so what one
// thread wrote before a hand-off reads as racing with the thread that takes it
// over. These marks show the hand-off: `handOffRelease(object)` after the last
// write before it leaves, `handOffAcquire(object)` before the first read where
// it arrives, both on an address that stays put in between. Outside a
// ThreadSanitizer build they are nothing.

#if defined(__SANITIZE_THREAD__)
#define VEXA_TSAN_HANDOFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXA_TSAN_HANDOFF 1
#endif
#endif

#ifdef VEXA_TSAN_HANDOFF
#include <sanitizer/tsan_interface.h>
#endif

namespace vexa::app {

inline void handOffRelease([[maybe_unused]] const void* object) {
#ifdef VEXA_TSAN_HANDOFF
    __tsan_release(const_cast<void*>(object));
#endif
}

inline void handOffAcquire([[maybe_unused]] const void* object) {
#ifdef VEXA_TSAN_HANDOFF
    __tsan_acquire(const_cast<void*>(object));
#endif
}

} // namespace vexa::app
