#pragma once

#include <string>

namespace vexa::format {

// A whole number in the user's current locale, with its grouping separators
// (7424 reads "7,424" in English). Falls back to the plain digits.
std::string wholeNumber(long long value);

// A decimal with exactly `fractionDigits` digits after the separator, grouped
// and written as the locale (an ICU identifier such as "de_DE") writes numbers.
// Falls back to the plain fixed-point text when ICU cannot format it. A value
// that rounds to zero is written without a sign.
std::string decimal(double value, int fractionDigits, const std::string& locale);

} // namespace vexa::format
