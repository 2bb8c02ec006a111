#pragma once

#include "Publish/VideoChapter.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa::app {

// A post with its templates filled in from its facts: what the editor shows,
// what is copied and what "post.txt" holds. Shared, not copied: a post of a
// thousand long links fills in megabytes.
struct ResolvedPost : std::enable_shared_from_this<ResolvedPost> {
    std::map<std::string, std::string> values; // by field name
    std::string title;                         // "" for a platform without titles
    std::string text;
    std::optional<std::vector<VideoChapter>> chapters; // a YouTube post of the timeline only

    // The title or the text, kept by the post while it is shared; else a copy.
    std::shared_ptr<const std::string> shared(const std::string ResolvedPost::*part) const {
        if (auto self = weak_from_this().lock()) return {std::move(self), &(this->*part)};
        return std::make_shared<const std::string>(this->*part);
    }
};

} // namespace vexa::app
