#pragma once

#include <optional>
#include <string_view>

namespace vexa {

// How two compared rides play: in real time, or held at the same route position.
enum class CompareMode { race, positionLocked };

inline std::string_view rawValue(CompareMode mode) {
    return mode == CompareMode::race ? "race" : "positionLocked";
}

inline std::optional<CompareMode> compareMode(std::string_view raw) {
    if (raw == "race") return CompareMode::race;
    if (raw == "positionLocked") return CompareMode::positionLocked;
    return std::nullopt;
}

} // namespace vexa
