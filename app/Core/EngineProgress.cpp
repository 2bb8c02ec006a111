/*
 * Reduces progress to whole percents and posts changes after releasing the lock, so a slow `post_`
 * doesn't block other senders.
 */
#include "app/Core/EngineProgress.h"

#include <algorithm>
#include <cmath>

namespace vexa::app {

void EngineProgress::send(double fraction) {
    if (!std::isfinite(fraction)) return;
    // The cast truncates, so 0.999 gives 99.
    const int pct = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    int seen = 0;
    {
        const std::lock_guard guard(lock_);
        seen = last_;
        last_ = pct;
    }
    if (pct != seen) post_(pct / 100.0);
}

} // namespace vexa::app
