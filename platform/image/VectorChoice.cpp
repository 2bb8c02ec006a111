#include "platform/image/VectorChoice.h"

#include <atomic>

namespace vexa::image {
namespace {
std::atomic<bool> plainLoops{false};
} // namespace

bool avx2Loops() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && !plainLoops.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void preferPlainLoops(bool plain) {
    plainLoops.store(plain, std::memory_order_relaxed);
}

} // namespace vexa::image
