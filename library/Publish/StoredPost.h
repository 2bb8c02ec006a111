#pragma once

#include "Publish/PublishPost.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// A "post.json" larger than this is no post. What a post's fields and lists
// take is far more (1,000 links of two 10,000-character lines and 2,000
// chapter titles of one, at up to 6 bytes a character: over 200 MB), so a
// post past it is not saved, and the rider told (storedPostBytes).
inline constexpr std::uintmax_t maxStoredPostBytes = 16u << 20;

// The bytes of the post's "post.json"; throws std::length_error, in words the
// rider reads, when they are more than its reader takes.
std::string storedPostBytes(const PublishPost& post);
// The bytes storedPostBytes gives, counted without making them; throws
// JSONEncodeError as it does.
std::size_t storedPostSize(const PublishPost& post);
// At least those bytes, counted from the post's texts alone: a keystroke's
// check reads them, it copies none.
std::size_t storedPostBound(const PublishPost& post);
// Whether those bytes, with the `unknownBytes` its file holds beyond the
// post (readStoredPost), are no more than its reader takes: a post of
// ordinary length is told from its texts' lengths, quickly enough for each
// keystroke.
bool storedPostFits(const PublishPost& post, std::size_t unknownBytes);

// Whether `name` names a file directly inside a folder: not empty, no
// separator, not "." or "..", no NUL.
bool isPlainFileName(std::string_view name);

// A post read from the bytes of its "post.json". A recorded video that is not
// a plain file name (it could point outside the post's folder) is forgotten.
// Throws JSONDecodeError, and cuts text, as PublishPost::decode does. Sets
// `unknownBytes`, when given, to what the keys this editor does not know add
// to the post's bytes when written back.
PublishPost readStoredPost(std::string_view bytes, bool* cut = nullptr, std::size_t* unknownBytes = nullptr);
// The same, read from `file` as it is parsed; a file that cannot be read, or
// is larger than maxStoredPostBytes, throws std::runtime_error naming it.
PublishPost readStoredPostFile(const std::filesystem::path& file, bool* cut = nullptr,
                               std::size_t* unknownBytes = nullptr);

// What "post.json" is to hold for `post` over its `present` text (none: no
// file): nothing when that reads as this very post, however laid out; else
// the post's text, keeping the keys this editor does not know from the
// present one. Throws JSONEncodeError as PublishPost::encoded does, and
// std::length_error as storedPostBytes does.
std::optional<std::string> storedPostText(const PublishPost& post, const std::optional<std::string>& present);

} // namespace vexa
