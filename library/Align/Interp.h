#pragma once

#include <optional>
#include <span>

namespace vexa {

// Interpolation and search over sorted sample lists. Every lookup is a binary
// search with no allocation: these run per rendered frame and per alignment step.
namespace Interp {

// The value at position x of ys over ascending positions xs, linear between
// neighbours and clamped to the end values outside; 0 for empty lists.
double at(std::span<const double> xs, std::span<const double> ys, double x);

// Where the non-decreasing levels xs first reach `level`, answered in ys; on a
// plateau the first entry wins. Absent for empty lists and for a level above
// the last one (beyond a 1e-9 tolerance) or not a number.
std::optional<double> firstReach(std::span<const double> ys, std::span<const double> xs, double level);

} // namespace Interp
} // namespace vexa
