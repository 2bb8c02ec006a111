#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// A random (version 4) identity; its text form is the standard 36-character
// upper-case hexadecimal form.
struct UUID {
    std::array<uint8_t, 16> bytes{};

    static UUID random();
    // Accepts either case; anything but the 8-4-4-4-12 form gives nothing.
    static std::optional<UUID> parse(std::string_view text);

    std::string text() const;

    bool operator==(const UUID&) const = default;
    auto operator<=>(const UUID&) const = default;
};

} // namespace vexa
