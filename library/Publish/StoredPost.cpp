#include "Publish/StoredPost.h"

#include <stdexcept>

namespace vexa {

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string storedPostBytes(const PublishPost& post) {
    std::string bytes = post.encoded();
    if (bytes.size() > maxStoredPostBytes)
        throw std::length_error("it would be larger than the 16 MB a post holds; shorten its links, chapter "
                                "titles or notes");
    return bytes;
}

PublishPost readStoredPost(std::string_view bytes, bool* cut) {
    PublishPost post = PublishPost::decode(bytes, cut);
    if (post.videoFile && !isPlainFileName(*post.videoFile)) post.videoFile.reset();
    return post;
}

} // namespace vexa
