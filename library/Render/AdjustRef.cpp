#include "Render/AdjustRef.h"

#include <algorithm>
#include <cmath>

namespace vexa {

void AdjustRef::setSplit(std::optional<double> split) {
    // A divider at no finite place is no divider.
    if (split && !std::isfinite(*split)) split.reset();
    if (split) split = std::clamp(*split, 0.0, 1.0);
    std::lock_guard lock(mutex_);
    split_ = split;
}

} // namespace vexa
