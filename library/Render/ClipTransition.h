#pragma once

#include "Core/JSONCoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

enum class TransitionKind { cut, dissolve, dipToBlack, flash, whip, zoom };

// Stored texts: "cut", "dissolve", "dip-to-black", "flash", "whip", "zoom".
std::string_view rawValue(TransitionKind kind);
std::optional<TransitionKind> transitionKind(std::string_view raw);
std::string_view title(TransitionKind kind);
double defaultDuration(TransitionKind kind);

// Bounds of every transition's length, in seconds.
struct TransitionDurationRange {
    static constexpr double lower = 0.2;
    static constexpr double upper = 2.0;
};

// The transition at a cut of the montage.
struct ClipTransition {
    TransitionKind kind = TransitionKind::cut;
    double duration = 0; // seconds

    static const ClipTransition cut;

    // A cut always has length 0; any other kind takes the given length (or its
    // default) brought into 0.2...2.0 s.
    static ClipTransition make(TransitionKind kind, std::optional<double> duration = std::nullopt);

    bool isCut() const { return kind == TransitionKind::cut; }

    JSON toJSON() const;
    static ClipTransition fromJSON(const JSON& value, const std::string& path);

    bool operator==(const ClipTransition&) const = default;
};

// Clamps a length into the transition bounds: 0.2 at or below the lower bound
// (a NaN included), 2.0 above the upper.
double clampTransitionDuration(double seconds);

} // namespace vexa
