/*
 * Writes a file's path as bytes behind a fixed header line and reads it back. Reading gives a path
 * only when the header matches, the path is absolute and the file exists; location otherwise falls
 * back to the plain path.
 */
#include "Core/Bookmark.h"

#include <string_view>
#include <system_error>

namespace vexa {
namespace {
constexpr std::string_view magic = "vexa-bookmark/1\n";
} // namespace

BookmarkData Bookmark::make(const std::filesystem::path& file) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    // If the absolute path cannot be worked out, the path goes in as given; a relative one is then
    // turned down by resolve, which wants a leading slash.
    const std::string text = std::string(magic) + (error ? file : absolute).lexically_normal().string();
    return BookmarkData(text.begin(), text.end());
}

std::optional<std::filesystem::path> Bookmark::resolve(std::span<const uint8_t> bookmark) {
    const std::string_view text(reinterpret_cast<const char*>(bookmark.data()), bookmark.size());
    if (!text.starts_with(magic)) return std::nullopt;
    const std::string_view path = text.substr(magic.size());
    if (path.empty() || path.find('\0') != std::string_view::npos || path.front() != '/') return std::nullopt;
    std::filesystem::path file{std::string(path)};
    std::error_code error;
    if (!std::filesystem::exists(file, error) || error) return std::nullopt;
    return file;
}

std::filesystem::path Bookmark::location(const std::string& path,
                                         const std::optional<BookmarkData>& bookmark) {
    if (bookmark)
        if (auto resolved = resolve(*bookmark)) return *resolved;
    return std::filesystem::path(path);
}

} // namespace vexa
