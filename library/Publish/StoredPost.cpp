#include "Publish/StoredPost.h"

#include "Core/CountCap.h"
#include "Core/KnownKeys.h"

#include <stdexcept>

namespace vexa {

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

namespace {

// A post its reader would refuse is never written.
std::string checkedPostBytes(std::string bytes) {
    if (bytes.size() > maxStoredPostBytes)
        throw std::length_error("it would be larger than the 16 MB a post holds; shorten its links, chapter "
                                "titles or notes");
    return bytes;
}

PublishPost storedPost(const JSON& json, bool* cut) {
    PublishPost post = PublishPost::fromJSON(json, cut);
    if (post.videoFile && !isPlainFileName(*post.videoFile)) post.videoFile.reset();
    return post;
}

} // namespace

std::string storedPostBytes(const PublishPost& post) {
    return checkedPostBytes(post.encoded());
}

PublishPost readStoredPost(std::string_view bytes, bool* cut) {
    return storedPost(parseJSON(bytes, mostPostFileEntries), cut);
}

std::optional<std::string> storedPostText(const PublishPost& post,
                                          const std::optional<std::string>& present) {
    // Read as the editor shows it: a text cut to its field is the post unchanged.
    bool cut = false;
    const auto read = [&cut](const JSON& json) { return storedPost(json, &cut); };
    const std::optional<JSON> json = rewrite(present, post, post.toJSON(), read, mostPostFileEntries);
    if (!json) return std::nullopt;
    return checkedPostBytes(encodePretty(*json));
}

} // namespace vexa
