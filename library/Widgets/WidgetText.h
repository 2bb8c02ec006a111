#pragma once

#include <string>

namespace vexa::WidgetText {

// What a widget shows for a value it does not have.
inline constexpr const char* missing = "--";

// Largest magnitude written as a whole number; beyond it (and for NaN or
// infinity) a widget shows `missing` rather than an undefined conversion.
inline constexpr double largestWhole = 1e15;

// Rounded to a whole number, halves away from zero, plain digits.
std::string whole(double value);
// Rounded like `whole` and written with the user's locale's grouping ("12,500").
std::string grouped(double value);
// Fixed decimals with ".", as "%.Nf" gives, but never a signed zero ("-0.0").
std::string fixed(double value, int decimals);
// A number as part of a cache key.
std::string keyNumber(double value);

} // namespace vexa::WidgetText
