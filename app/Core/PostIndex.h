#pragma once

#include "Core/UUID.h"
#include "Publish/PublishPost.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vexa::app {

// Where each post lies in the posts' list, by its id: a post is found at the
// same cost at any count of posts. Made again each time the list is replaced;
// a change in place keeps every post's id and place.
class PostIndex {
  public:
    void rebuild(const std::vector<PublishPost>& posts);
    // The first post of that id in `posts`, the list last indexed; none without one.
    const PublishPost* find(const std::vector<PublishPost>& posts, const UUID& id) const;
    // How many posts the lookups have looked at.
    uint64_t visits() const { return visits_; }

  private:
    std::map<UUID, std::size_t> places_;
    mutable uint64_t visits_ = 0;
};

} // namespace vexa::app
