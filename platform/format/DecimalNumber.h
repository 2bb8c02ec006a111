#pragma once

#include <optional>
#include <string_view>

namespace vexa::format {

// Reads a whole text as a plain decimal number: optional sign, digits, fraction,
// exponent. Anything else (blanks, "inf", "nan", hexadecimal, values beyond the
// double range) gives no value, so a reader never lets a non-finite number in.
std::optional<double> parseDecimal(std::string_view text);

} // namespace vexa::format
