#pragma once

#include <string>

namespace vexa::format {

// The shortest decimal text that reads back as the same value, with "." and
// whatever the process locale: plain digits for 1e-4 <= |v| < 1e16 ("0.0005",
// "100000", "21"), an exponent outside ("1e-05", "1e+16"). A float gives the
// shortest text of its single-precision value. Non-finite values give "nan",
// "inf" or "-inf".
std::string shortest(double value);
std::string shortest(float value);

} // namespace vexa::format
