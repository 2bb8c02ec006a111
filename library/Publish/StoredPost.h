#pragma once

#include "Publish/PublishPost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// A "post.json" larger than this is no post.
inline constexpr std::uintmax_t maxStoredPostBytes = 16u << 20;

// Whether `name` names a file directly inside a folder: not empty, no
// separator, not "." or "..", no NUL.
bool isPlainFileName(std::string_view name);

// A post read from the bytes of its "post.json". A recorded video that is not
// a plain file name (it could point outside the post's folder) is forgotten.
// Throws JSONDecodeError, and cuts text, as PublishPost::decode does.
PublishPost readStoredPost(std::string_view bytes, bool* cut = nullptr);

// What "post.json" is to hold for `post` over its `present` text (none: no
// file): nothing when that reads as this very post, however laid out; else
// the post's text, keeping the keys this editor does not know from the
// present one. Throws JSONEncodeError as PublishPost::encoded does.
std::optional<std::string> storedPostText(const PublishPost& post, const std::optional<std::string>& present);

} // namespace vexa
