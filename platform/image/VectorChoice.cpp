/*
 * Joins a processor check made once with two process-wide switches read on every call, so a
 * changed switch counts from later queries on.
 */
#include "platform/image/VectorChoice.h"

#include <atomic>

namespace vexa::image {
namespace {
std::atomic<bool> plainLoops{false};
std::atomic<bool> avx2Only{false};
} // namespace

bool avx2Loops() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = __builtin_cpu_supports("avx2");
    // Relaxed order is enough, as the flag publishes no other data.
    return supported && !plainLoops.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

bool avx512Loops() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    // Asking avx2Loops makes the plain switch win when both are set.
    return supported && avx2Loops() && !avx2Only.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void preferAvx2Loops(bool avx2) {
    avx2Only.store(avx2, std::memory_order_relaxed);
}

void preferPlainLoops(bool plain) {
    plainLoops.store(plain, std::memory_order_relaxed);
}

} // namespace vexa::image
