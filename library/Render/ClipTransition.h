#pragma once

#include "Core/JSONCoding.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

enum class TransitionKind { cut, dissolve, dipToBlack, flash, whip, zoom };

inline constexpr std::array<TransitionKind, 6> allTransitionKinds = {
    TransitionKind::cut,   TransitionKind::dissolve, TransitionKind::dipToBlack,
    TransitionKind::flash, TransitionKind::whip,     TransitionKind::zoom};

// Stored texts: "cut", "dissolve", "dip-to-black", "flash", "whip", "zoom".
std::string_view rawValue(TransitionKind kind);
std::optional<TransitionKind> transitionKind(std::string_view raw);
// Lower-cased, "_" and blanks as "-", then one of the kind's words ("crossfade", "dip", "swipe", ...).
std::optional<TransitionKind> transitionKindForCLIName(std::string_view name);
std::string_view title(TransitionKind kind);
std::string_view symbol(TransitionKind kind);
std::string_view help(TransitionKind kind);
double defaultDuration(TransitionKind kind);

// How strongly the outgoing and the incoming clip's overlays show at a progress 0...1.
struct OverlayOpacity {
    double out = 1;
    double in = 0;
    bool operator==(const OverlayOpacity&) const = default;
};
OverlayOpacity overlayOpacity(TransitionKind kind, double progress);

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

    // A cut always has length 0; any other kind takes the given length (its
    // default when none or not finite) brought into 0.2...2.0 s.
    static ClipTransition make(TransitionKind kind, std::optional<double> duration = std::nullopt);

    bool isCut() const { return kind == TransitionKind::cut; }
    // "Cut", or the title and the length: "Dissolve 0.8 s".
    std::string summary() const;

    // "kind" or "kind:length" with a command-line kind word and seconds ("dissolve:1.2s").
    static std::optional<ClipTransition> parse(std::string_view text);

    JSON toJSON() const;
    static ClipTransition fromJSON(const JSON& value, const std::string& path);

    bool operator==(const ClipTransition&) const = default;
};

// Clamps a length into the transition bounds: 0.2 at or below the lower bound
// (a NaN included), 2.0 above the upper.
double clampTransitionDuration(double seconds);

} // namespace vexa
