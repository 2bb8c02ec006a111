#pragma once

#include <string>

namespace vexa::format {

// A whole number in the user's current locale, with its grouping separators
// (7424 reads "7,424" in English). Falls back to the plain digits.
std::string wholeNumber(long long value);

} // namespace vexa::format
