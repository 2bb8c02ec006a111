/*
 * Finds posts by remembered place, then checks that place against the list passed in.
 */
#include "app/Core/PostIndex.h"

namespace vexa::app {

void PostIndex::rebuild(const std::vector<PublishPost>& posts) {
    places_.clear();
    // With ids A, B, A, try_emplace keeps A at 0.
    for (std::size_t place = 0; place < posts.size(); ++place)
        places_.try_emplace(posts[place].id, place);
}

const PublishPost* PostIndex::find(const std::vector<PublishPost>& posts, const UUID& id) const {
    const auto found = places_.find(id);
    if (found == places_.end() || found->second >= posts.size()) return nullptr;
    ++visits_;
    const PublishPost& post = posts[found->second];
    // A stale place may hold another post.
    return post.id == id ? &post : nullptr;
}

} // namespace vexa::app
