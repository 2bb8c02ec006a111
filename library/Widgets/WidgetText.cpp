/*
 * Turns numbers into the text widgets show: the display forms share one range check and fall back
 * to the placeholder, while cache keys skip it.
 */
#include "Widgets/WidgetText.h"

#include "platform/format/FixedNumber.h"
#include "platform/format/NumberFormat.h"

#include <cmath>

namespace vexa::WidgetText {
namespace {

bool writable(double value) {
    return std::abs(value) < largestWhole; // false for NaN
}

} // namespace

std::string whole(double value) {
    if (!writable(value)) return missing;
    return std::to_string(static_cast<long long>(std::round(value)));
}

std::string grouped(double value) {
    if (!writable(value)) return missing;
    return format::wholeNumber(static_cast<long long>(std::round(value)));
}

std::string fixed(double value, int decimals) {
    if (!writable(value)) return missing;
    return format::fixed(format::unsignedZero(value, decimals), decimals);
}

std::string keyNumber(double value) {
    // Three decimals decide what counts as equal: 0.1231 and 0.1234 share the key 0.123.
    return format::fixed(value, 3);
}

} // namespace vexa::WidgetText
