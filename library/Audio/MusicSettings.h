#pragma once

#include "Core/JSONCoding.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// Whether the timeline's cuts follow the song.
enum class BeatSnap { off, beat, bar };
inline constexpr std::array<BeatSnap, 3> allBeatSnaps = {BeatSnap::off, BeatSnap::beat, BeatSnap::bar};

std::string_view rawValue(BeatSnap snap);
std::optional<BeatSnap> beatSnap(std::string_view raw);
std::string_view title(BeatSnap snap);

// Where the song starts and how it is mixed under the montage.
struct MusicSettings {
    double offset = 0;        // song second where playback should start
    double volume = 0.9;      // gain of the song
    double rideVolume = 0.25; // gain of the clips' own sound under the song
    double fadeIn = 0.5;      // seconds
    double fadeOut = 2.0;     // seconds
    BeatSnap snap = BeatSnap::off;

    // Writes all six keys; every missing key reads as its default.
    JSON toJSON() const;
    static MusicSettings fromJSON(const JSON& value, const std::string& path);

    bool operator==(const MusicSettings&) const = default;
};

} // namespace vexa
