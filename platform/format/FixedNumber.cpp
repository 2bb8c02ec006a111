#include "platform/format/FixedNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vexa::format {

std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    decimals = std::clamp(decimals, 0, 17);
    // 309 integer digits at most for a finite double, plus sign, point and decimals.
    char buffer[340];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

double unsignedZero(double value, int decimals) {
    if (!std::signbit(value) || !std::isfinite(value)) return value;
    return fixed(value, decimals).find_first_not_of("-0.") == std::string::npos ? 0.0 : value;
}

} // namespace vexa::format
