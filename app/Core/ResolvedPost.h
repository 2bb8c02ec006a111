#pragma once

#include "Publish/VideoChapter.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::app {

// A post with its templates filled in from its facts: what the editor shows,
// what is copied and what "post.txt" holds. Shared, not copied: a post of a
// thousand long links fills in megabytes.
struct ResolvedPost {
    std::map<std::string, std::string> values; // by field name
    std::string title;                         // "" for a platform without titles
    std::string text;
    std::optional<std::vector<VideoChapter>> chapters; // a YouTube post of the timeline only
};

} // namespace vexa::app
