#pragma once

#include "Core/JSONCoding.h"
#include "platform/image/Geometry.h"
#include "platform/media/Writer.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexa {

using media::VideoCodec;

// "h264" or "hevc".
std::string_view rawValue(VideoCodec codec);
std::optional<VideoCodec> videoCodec(std::string_view raw);

// Margins that widgets keep clear of, as fractions of the frame's height
// (top, bottom) or width (left, right).
using image::Insets;

// Where the platforms' own buttons and captions cover vertical short videos.
inline constexpr Insets verticalSocialInsets{0.11, 0.04, 0.2, 0.13};

JSON insetsJSON(const Insets& insets);
// All four keys are required.
Insets insetsFromJSON(const JSON& value, const std::string& path);

// One output target: frame size, frame-rate cap, codec and bitrates, longest
// length and safe area, for one platform and format.
struct ExportPreset {
    std::string id;
    std::string platform;
    std::string name;
    int64_t width = 0;
    int64_t height = 0;
    double maxFPS = 0;
    VideoCodec codec = VideoCodec::h264;
    int64_t videoBitrate = 0;          // bits per second
    int64_t audioBitrate = 0;          // AAC, bits per second
    std::optional<double> maxDuration; // seconds; none: no limit
    Insets safeInsets;
    std::string notes;

    // The eight presets, in the order every picker lists them.
    static std::span<const ExportPreset> all();
    // "youtube-1080p".
    static const ExportPreset& defaultPreset();
    // The preset whose id is exactly `id`, or none.
    static std::optional<ExportPreset> named(std::string_view id);

    // "YouTube – 1080p 16:9" (an en dash between blanks).
    std::string title() const;
    image::Size size() const { return {static_cast<double>(width), static_cast<double>(height)}; }
    bool isVertical() const { return width < height; }

    bool operator==(const ExportPreset&) const = default;
};

} // namespace vexa
