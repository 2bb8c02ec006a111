#include "Publish/StoredPost.h"

namespace vexa {

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

PublishPost readStoredPost(std::string_view bytes, bool* cut) {
    PublishPost post = PublishPost::decode(bytes, cut);
    if (post.videoFile && !isPlainFileName(*post.videoFile)) post.videoFile.reset();
    return post;
}

} // namespace vexa
