#include "platform/format/ShortestNumber.h"

#include <charconv>
#include <cmath>

namespace vexa::format {
namespace {

template <typename Number> std::string shortestText(Number value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const Number magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= Number(1e-4) && magnitude < Number(1e16));
    // Plain digits of a value below 1e16 need at most 17 integer digits, or
    // "0." and 4 zeros before at most 17 significant digits.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string shortest(double value) {
    return shortestText(value);
}

std::string shortest(float value) {
    return shortestText(value);
}

} // namespace vexa::format
