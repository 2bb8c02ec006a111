#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vexa {

// How timer and distance run through the montage: reset at each clip, or
// counted from the ride's start.
enum class MontageMetrics { perClip, sinceRideStart };

inline constexpr std::array<MontageMetrics, 2> allMontageMetrics = {MontageMetrics::perClip,
                                                                    MontageMetrics::sinceRideStart};

inline std::string_view rawValue(MontageMetrics metrics) {
    return metrics == MontageMetrics::perClip ? "perClip" : "sinceRideStart";
}

inline std::string_view title(MontageMetrics metrics) {
    return metrics == MontageMetrics::perClip ? "Reset each clip" : "Since ride start";
}

inline std::optional<MontageMetrics> montageMetrics(std::string_view raw) {
    if (raw == "perClip") return MontageMetrics::perClip;
    if (raw == "sinceRideStart") return MontageMetrics::sinceRideStart;
    return std::nullopt;
}

} // namespace vexa
