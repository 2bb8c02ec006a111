#pragma once

#include "Core/TextCap.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexa {

using BookmarkData = std::vector<uint8_t>;

// A saved reference to a media file. On this platform a bookmark is an opaque
// blob naming the file's absolute path; it resolves only while that file
// exists, and callers fall back to the path they stored beside it.
struct Bookmark {
    // The most bytes a bookmark takes: its path's UTF-8 bytes and a short header.
    static constexpr std::size_t longest = 4 * longestPath + 64;

    static BookmarkData make(const std::filesystem::path& file);
    // Nothing when the blob is not a bookmark or its file is gone.
    static std::optional<std::filesystem::path> resolve(std::span<const uint8_t> bookmark);
    // The bookmark's file when it resolves, else the file at `path`.
    static std::filesystem::path location(const std::string& path,
                                          const std::optional<BookmarkData>& bookmark);
};

} // namespace vexa
