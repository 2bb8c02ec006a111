/*
 * Converts the snap choice to and from text and the song settings to and from JSON. The snap is
 * stored by its raw name, not its number, and beatSnap reads that name back.
 */
#include "Audio/MusicSettings.h"

#include <array>

namespace vexa {
namespace {
// Both tables are indexed by the enum's value, so their order must follow BeatSnap's.
constexpr std::array<std::string_view, 3> snapNames = {"off", "beat", "bar"};
constexpr std::array<std::string_view, 3> snapTitles = {"Off", "Every beat", "Every bar"};
} // namespace

std::string_view rawValue(BeatSnap snap) {
    return snapNames[static_cast<size_t>(snap)];
}
std::string_view title(BeatSnap snap) {
    return snapTitles[static_cast<size_t>(snap)];
}

// The match is exact, case included; an unknown name gives no value.
std::optional<BeatSnap> beatSnap(std::string_view raw) {
    for (size_t i = 0; i < snapNames.size(); ++i)
        if (snapNames[i] == raw) return static_cast<BeatSnap>(i);
    return std::nullopt;
}

JSON MusicSettings::toJSON() const {
    return {{"offset", offset}, {"volume", volume},   {"rideVolume", rideVolume},
            {"fadeIn", fadeIn}, {"fadeOut", fadeOut}, {"snap", rawValue(snap)}};
}

MusicSettings MusicSettings::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    // Starts from the defaults, which stay wherever a key is missing. Numbers are not
    // range-checked here; MusicBed::startOffset clamps the offset when it is used.
    MusicSettings settings;
    object.replace("offset", settings.offset, readNumber);
    object.replace("volume", settings.volume, readNumber);
    object.replace("rideVolume", settings.rideVolume, readNumber);
    object.replace("fadeIn", settings.fadeIn, readNumber);
    object.replace("fadeOut", settings.fadeOut, readNumber);
    object.replace("snap", settings.snap, enumReader(beatSnap));
    return settings;
}

} // namespace vexa
