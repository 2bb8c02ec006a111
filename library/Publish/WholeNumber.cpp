/*
 * Checks the range before rounding, so the cast cannot overflow.
 */
#include "Publish/WholeNumber.h"

#include <cmath>

namespace vexa {

std::optional<long long> wholeNumber(double value) {
    // Written as a negation so that NaN, which fails the comparison, is refused too.
    if (!(std::abs(value) <= 1e15)) return std::nullopt;
    return static_cast<long long>(std::round(value));
}

} // namespace vexa
