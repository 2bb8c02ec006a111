/*
 * Converts a text to a double only when all of it is a finite decimal number. The characters are
 * checked first because from_chars by itself would accept "inf" and "nan".
 */
#include "platform/format/DecimalNumber.h"

#include <charconv>
#include <cmath>

namespace vexa::format {

std::optional<double> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return std::nullopt;
    // from_chars takes no leading plus.
    if (text.front() == '+') {
        text.remove_prefix(1);
        // Refuses "+-5", which would otherwise pass as -5 once the plus is gone.
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses leftovers: "1.5.2" stops after "1.5".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace vexa::format
