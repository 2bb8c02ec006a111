/*
 * Holds the fixed table of export targets and turns codecs and safe-area margins into text or JSON
 * and back. The list, the default and the search by id all read one table through presets(), which
 * is built on first use and never changes. rawValue and videoCodec mirror each other, as do the
 * two insets functions, so a change to one needs the same change to its partner.
 */
#include "Render/ExportPreset.h"

#include <array>

namespace vexa {
namespace {
const std::array<ExportPreset, 8>& presets() {
    // Rows are filled by position: id, platform, name, width, height, frame-rate cap, codec, video
    // and audio bitrate, longest length in seconds, margins, notes. Being static, the table
    // outlives the spans and references handed out to callers.
    static const std::array<ExportPreset, 8> table = {{
        {"youtube-4k", "YouTube", "4K 16:9", 3840, 2160, 60, VideoCodec::hevc, 45'000'000, 320'000,
         std::nullopt, Insets{},
         "Best quality. HEVC keeps the file manageable; YouTube gives 4K uploads its better VP9/AV1 encode."},
        {"youtube-1080p", "YouTube", "1080p 16:9", 1920, 1080, 60, VideoCodec::h264, 16'000'000, 320'000,
         std::nullopt, Insets{}, "Fast export, universally compatible."},
        {"youtube-shorts", "YouTube", "Shorts 9:16", 1080, 1920, 60, VideoCodec::h264, 12'000'000, 256'000,
         180, verticalSocialInsets, "Up to 3 minutes. Widgets kept out of the UI overlay zones."},
        {"facebook-1080p", "Facebook", "1080p 16:9", 1920, 1080, 60, VideoCodec::h264, 12'000'000, 256'000,
         std::nullopt, Insets{}, "Feed / page video."},
        {"facebook-reel", "Facebook", "Reel 9:16", 1080, 1920, 30, VideoCodec::h264, 10'000'000, 256'000, 90,
         verticalSocialInsets, "Reels are 30 fps; exporting at 30 avoids Facebook's frame-rate conversion."},
        {"instagram-reel", "Instagram", "Reel 9:16", 1080, 1920, 30, VideoCodec::h264, 10'000'000, 256'000,
         180, verticalSocialInsets, "Up to 3 minutes, 30 fps."},
        {"instagram-feed", "Instagram", "Feed 4:5", 1080, 1350, 30, VideoCodec::h264, 10'000'000, 256'000,
         std::nullopt, Insets{}, "Tallest feed format; takes the most screen space in the feed."},
        {"instagram-square", "Instagram", "Square 1:1", 1080, 1080, 30, VideoCodec::h264, 10'000'000, 256'000,
         std::nullopt, Insets{}, "Classic square post."},
    }};
    return table;
}
} // namespace

std::string_view rawValue(VideoCodec codec) {
    return codec == VideoCodec::hevc ? "hevc" : "h264";
}

// The match is exact, so "HEVC" in capitals gives none.
std::optional<VideoCodec> videoCodec(std::string_view raw) {
    if (raw == "h264") return VideoCodec::h264;
    if (raw == "hevc") return VideoCodec::hevc;
    return std::nullopt;
}

JSON insetsJSON(const Insets& insets) {
    return {{"top", insets.top}, {"left", insets.left}, {"bottom", insets.bottom}, {"right", insets.right}};
}

Insets insetsFromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("top", readNumber), object.required("left", readNumber),
            object.required("bottom", readNumber), object.required("right", readNumber)};
}

std::span<const ExportPreset> ExportPreset::all() {
    return presets();
}

const ExportPreset& ExportPreset::defaultPreset() {
    // Chosen by position: index 1 is youtube-1080p, so a row put in before it would change the
    // default.
    return presets()[1];
}

std::optional<ExportPreset> ExportPreset::named(std::string_view id) {
    for (const auto& preset : presets())
        if (preset.id == id) return preset;
    return std::nullopt;
}

std::string ExportPreset::title() const {
    return platform + " \u2013 " + name;
}

} // namespace vexa
