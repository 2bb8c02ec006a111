#pragma once

#include "Publish/PublishPost.h"

#include <cstdint>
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

} // namespace vexa
