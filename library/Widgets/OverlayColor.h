#pragma once

#include "Core/JSONCoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// An sRGB colour with alpha, each component 0...1.
struct OverlayColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    static constexpr OverlayColor orange() { return {1.0, 0.478, 0.102, 1.0}; }
    static constexpr OverlayColor cyan() { return {0.133, 0.827, 0.933, 1.0}; }
    static constexpr OverlayColor white() { return {1.0, 1.0, 1.0, 1.0}; }

    // Six hexadecimal digits, an optional leading "#", spaces and tabs around
    // them trimmed. Read the way an unsigned integer parser reads them, so a
    // sign is allowed: "+" before five digits, "-" only before a zero.
    static std::optional<OverlayColor> fromHex(std::string_view text);

    // The same colour with `alpha` in place of its own.
    OverlayColor alpha(double alpha) const { return {r, g, b, alpha}; }

    // All four keys are required.
    JSON toJSON() const { return {{"r", r}, {"g", g}, {"b", b}, {"a", a}}; }
    static OverlayColor fromJSON(const JSON& value, const std::string& path) {
        JSONObjectReader object(value, path);
        return {object.required("r", readNumber), object.required("g", readNumber),
                object.required("b", readNumber), object.required("a", readNumber)};
    }

    bool operator==(const OverlayColor&) const = default;
};

} // namespace vexa
