#pragma once

#include <optional>

namespace vexa {

// Rounded to the nearest whole number, halves away from zero; none for a
// value that is not finite or lies beyond ±1e15, where no post has a use for
// it and the conversion to an integer would be undefined.
std::optional<long long> wholeNumber(double value);

} // namespace vexa
