#pragma once

#include <string>

namespace vexa::format {

// A decimal with a fixed number of digits after the point, always with "." and
// never grouped, whatever the process locale: the text of "%.Nf" for numbers
// that machines read (CSV, JSON, file names). Non-finite values give "nan",
// "inf" or "-inf".
std::string fixed(double value, int decimals);

// `value`, or 0 where `fixed` with `decimals` would write it as a signed
// zero: a number shown to people never reads "-0.0".
double unsignedZero(double value, int decimals);

} // namespace vexa::format
