#pragma once

#include "Core/Bookmark.h"
#include "Core/JSONCoding.h"
#include "platform/image/Image.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The logo drawn over every exported video: which file, where, how large and
// how opaque.
struct LogoOverlay {
    enum class Position { topLeft, topRight, bottomLeft, bottomRight, center };

    std::string path;
    std::optional<BookmarkData> bookmark;
    Position position = Position::topLeft;
    double size = 0.18;   // longer side as a fraction of the frame's shorter side
    double opacity = 1.0; // 0...1

    // Drawn sizes are held to this range.
    static constexpr double minSize = 0.05;
    static constexpr double maxSize = 0.6;

    // The file name of `path`.
    std::string name() const { return std::filesystem::path(path).filename().string(); }
    // The bookmark's file when it resolves, else the file at `path`.
    std::filesystem::path url() const { return Bookmark::location(path, bookmark); }
    // The picture at `url`, upright, through the logo cache; absent when it
    // cannot be read as a picture. Any thread.
    std::shared_ptr<const image::Image> sourceImage() const;

    // "path" is required; the other keys read as their defaults when missing.
    JSON toJSON() const;
    static LogoOverlay fromJSON(const JSON& value, const std::string& path);

    bool operator==(const LogoOverlay&) const = default;
};

std::string_view rawValue(LogoOverlay::Position position);
std::optional<LogoOverlay::Position> logoPosition(std::string_view raw);
std::string_view title(LogoOverlay::Position position);
// "top-left", "tl", "topleft", "centre", "middle"...; case-insensitive, "_" read as "-".
std::optional<LogoOverlay::Position> logoPositionFromCLIName(std::string_view name);

} // namespace vexa
