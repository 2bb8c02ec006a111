#pragma once

#include "Core/Bookmark.h"
#include "Core/JSONCoding.h"

#include <filesystem>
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

    // The bookmark's file when it resolves, else the file at `path`.
    std::filesystem::path url() const { return Bookmark::location(path, bookmark); }

    // "path" is required; the other keys read as their defaults when missing.
    JSON toJSON() const;
    static LogoOverlay fromJSON(const JSON& value, const std::string& path);

    bool operator==(const LogoOverlay&) const = default;
};

std::string_view rawValue(LogoOverlay::Position position);
std::optional<LogoOverlay::Position> logoPosition(std::string_view raw);

} // namespace vexa
